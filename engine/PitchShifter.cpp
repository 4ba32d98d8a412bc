#include "engine/PitchShifter.h"

#include "engine/PhaseMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int inputMask = PitchShifter::frameSize - 1;
constexpr int outputMask = PitchShifter::outputRingSize - 1;
constexpr int lastBin = PitchShifter::numBins - 1;

// Samples after a reset at which the first shifted sample can be read.
constexpr int startupSamples = PitchShifter::frameSize + PitchShifter::hopSize;

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double halfPi = juce::MathConstants<double>::halfPi;

// 2/3 undoes the sum (1.5) of the squared Hann windows at 75 % overlap.
constexpr float overlapAddGain = 2.0f / 3.0f;

constexpr float bypassFadeStep = 1.0f / (float) PitchShifter::bypassFadeSamples;
constexpr float transientFluxFactor = 2.0f;
constexpr float transientFluxFloor = 1.0e-6f;
constexpr int transientResetFrames = 2;
constexpr float peakFloor = 1.0e-10f;

// Farther from every bin than any peak can be: the distance to a missing peak.
constexpr int noPeakDistance = 1 << 20;

// A steady bypass moves the delayed input through a scratch array of this many samples at a time.
constexpr int delayChunk = PitchShifter::frameSize / 2;
static_assert (delayChunk < PitchShifter::bypassLatencySamples, "a chunk is read before its slots are written again");

using PhaseMath::wrapPhase;

const float* hannWindow()
{
    static const auto window = [] {
        std::array<float, PitchShifter::frameSize> w {};
        for (int i = 0; i < PitchShifter::frameSize; ++i)
            w[(size_t) i] = (float) ((1.0 - std::cos (twoPi * i / PitchShifter::frameSize)) * 0.5);
        return w;
    }();
    return window.data();
}

// Copies between a ring of ringSize floats and a plain array, from ring slot `start` on, in the
// ring's two contiguous parts (count <= ringSize).
void writeToRing (float* ring, int ringSize, int start, const float* source, int count)
{
    const auto first = std::min (count, ringSize - start);
    std::copy_n (source, first, ring + start);
    std::copy_n (source + first, count - first, ring);
}

void readFromRing (const float* ring, int ringSize, int start, float* destination, int count)
{
    const auto first = std::min (count, ringSize - start);
    std::copy_n (ring + start, first, destination);
    std::copy_n (ring, count - first, destination + first);
}

// Reads count floats and leaves zeros in their place.
void takeFromRing (float* ring, int ringSize, int start, float* destination, int count)
{
    const auto first = std::min (count, ringSize - start);
    std::copy_n (ring + start, first, destination);
    std::fill_n (ring + start, first, 0.0f);
    std::copy_n (ring, count - first, destination + first);
    std::fill_n (ring, count - first, 0.0f);
}

// The sum in four interleaved running sums (the compiler keeps a float sum in order, one add at a
// time): the same to float rounding.
float sumOf (const float* values, int count)
{
    auto sums = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= count; i += 4)
        sums = _mm_add_ps (sums, _mm_loadu_ps (values + i));

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, sums);
    auto sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i)
        sum += values[i];
    return sum;
}

// out[i] = mask[i] != 0 ? ifSet[i] : otherwise[i], with every mask either all bits set or none
// (the compiler makes a branch of it).
void select (const std::int32_t* mask, const float* ifSet, const float* otherwise, float* out, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const auto m = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (mask + i)));
        _mm_storeu_ps (out + i, _mm_or_ps (_mm_and_ps (m, _mm_loadu_ps (ifSet + i)), _mm_andnot_ps (m, _mm_loadu_ps (otherwise + i))));
    }
    for (; i < count; ++i)
        out[i] = mask[i] != 0 ? ifSet[i] : otherwise[i];
}

// The lanes of v moved up (to higher indices) or down by `lanes`, zeros shifted in.
template <int lanes>
__m128 shiftUp (__m128 v)
{
    return _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4 * lanes));
}

template <int lanes>
__m128 shiftDown (__m128 v)
{
    return _mm_castsi128_ps (_mm_srli_si128 (_mm_castps_si128 (v), 4 * lanes));
}

// The nearest peak of every bin, the lower one on a tie, over count bins (a multiple of 4)
// flagged in isPeak (all bits set at a peak), four bins at a time; false without any peak.
// Indices run as floats (exact): a running maximum of index + noPeakDistance over the peaks
// below, 0 without one, from the bottom up into peakBelow, then one of noPeakDistance - index
// over the peaks above from the top down, where each bin picks the nearer.
bool findNearestPeaks (const std::int32_t* isPeak, int count, float* peakBelow, std::int32_t* nearestPeak)
{
    const auto far = _mm_set1_ps ((float) noPeakDistance);
    const auto four = _mm_set1_ps (4.0f);
    const auto firstIndices = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);

    auto below = _mm_setzero_ps();
    auto indices = firstIndices;
    for (int k = 0; k < count; k += 4)
    {
        const auto peaks = _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (isPeak + k)));
        auto v = _mm_and_ps (peaks, _mm_add_ps (indices, far));
        v = _mm_max_ps (v, shiftUp<1> (v));
        v = _mm_max_ps (v, shiftUp<2> (v));
        below = _mm_max_ps (v, _mm_shuffle_ps (below, below, _MM_SHUFFLE (3, 3, 3, 3)));
        _mm_store_ps (peakBelow + k, below);
        indices = _mm_add_ps (indices, four);
    }
    if (_mm_cvtss_f32 (_mm_shuffle_ps (below, below, _MM_SHUFFLE (3, 3, 3, 3))) <= 0.0f)
        return false;

    auto above = _mm_setzero_ps();
    for (int k = count - 4; k >= 0; k -= 4)
    {
        indices = _mm_sub_ps (indices, four);
        const auto peaks = _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (isPeak + k)));
        auto v = _mm_and_ps (peaks, _mm_sub_ps (far, indices));
        v = _mm_max_ps (v, shiftDown<1> (v));
        v = _mm_max_ps (v, shiftDown<2> (v));
        above = _mm_max_ps (v, _mm_shuffle_ps (above, above, _MM_SHUFFLE (0, 0, 0, 0)));

        const auto upper = _mm_sub_ps (far, above); // noPeakDistance without a peak above
        const auto lower = _mm_sub_ps (_mm_load_ps (peakBelow + k), far); // -noPeakDistance without one below
        const auto upperNearer = _mm_cmplt_ps (_mm_sub_ps (upper, indices), _mm_sub_ps (indices, lower));
        const auto nearest = _mm_or_ps (_mm_and_ps (upperNearer, upper), _mm_andnot_ps (upperNearer, lower));
        _mm_store_si128 (reinterpret_cast<__m128i*> (nearestPeak + k), _mm_cvttps_epi32 (nearest));
    }
    return true;
}
} // namespace

PitchShifter::PitchShifter()
    : fft (SharedFftCache::getFft (fftOrder)), window (hannWindow()), ownScratch (std::make_unique<Scratch>()), scratch (ownScratch.get())
{
    reset();
}

void PitchShifter::prepare (Scratch* shared)
{
    if (shared != nullptr)
        ownScratch.reset();
    else if (ownScratch == nullptr)
        ownScratch = std::make_unique<Scratch>();
    scratch = shared != nullptr ? shared : ownScratch.get();
    reset();
}

void PitchShifter::reset()
{
    inputRing.fill (0.0f);
    outputRing.fill (0.0f);
    analysisPhase.fill (0.0f);
    synthesisPhase.fill (0.0f);
    magnitude.fill (0.0f);
    fluxHistory.fill (0.0f);

    inputWrite = 0;
    received = 0;
    outputRead = 0;
    outputWrite = 0;
    hopCounter = 0;
    fluxHistoryIndex = 0;
    transientFrames = 0;
    framesSinceGap = framesToRefill;
    outputStarted = false;
    bypassed = true;
    bypassMix = 1.0f;
}

float PitchShifter::processSample (float input, float semitones)
{
    inputRing[(size_t) inputWrite] = input;
    inputWrite = (inputWrite + 1) & inputMask;
    if (received < startupSamples)
        ++received;

    // The oldest sample in the ring: the input of frameSize - 1 calls ago.
    const auto delayed = received >= frameSize ? inputRing[(size_t) inputWrite] : 0.0f;

    const auto amount = std::abs (semitones);
    if (bypassed && amount > engageSemitones)
        bypassed = false;
    else if (! bypassed && amount < releaseSemitones)
        bypassed = true;

    // Hops fall on every 512th sample since the reset; from the 2048th on each one is a frame.
    // The write position moves on at every hop even while bypassed, and the read position at
    // every sample once started, so both stay in step for when shifting resumes.
    if (++hopCounter >= hopSize)
    {
        hopCounter = 0;

        if (received >= frameSize)
        {
            if (bypassed)
            {
                framesSinceGap = 0;
            }
            else
            {
                // What the ring holds from before the gap is never heard: the output keeps to
                // the delayed input until framesToRefill new frames overlap.
                if (framesSinceGap == 0)
                    outputRing.fill (0.0f);

                processFrame (std::pow (2.0f, semitones / 12.0f));
                framesSinceGap = std::min (framesSinceGap + 1, framesToRefill);
            }

            outputWrite = (outputWrite + hopSize) & outputMask;
        }
    }

    if (! outputStarted && received >= startupSamples)
        outputStarted = true;

    const auto shifted = outputStarted ? readOutput() : 0.0f;

    // After frames were skipped the shifted signal has a gap until four new frames overlap again:
    // keep to the delayed input until then, so the fade always lands on a complete signal.
    const auto shiftedReady = ! bypassed && framesSinceGap >= framesToRefill;
    bypassMix = shiftedReady ? std::max (0.0f, bypassMix - bypassFadeStep)
                             : std::min (1.0f, bypassMix + bypassFadeStep);

    if (bypassMix <= 0.0f)
        return shifted;

    if (bypassMix >= 1.0f)
        return delayed;

    return bypassMix * delayed + (1.0f - bypassMix) * shifted;
}

void PitchShifter::processBlock (float* samples, int numSamples, float semitones)
{
    // Once started, a block that neither engages, releases nor fades runs in whole pieces: a
    // steady bypass (the common case of an unshifted tap) only delays, steady shifting only
    // moves samples through the rings between frames. processSample would give the same.
    const auto amount = std::abs (semitones);
    if (outputStarted && bypassed && amount <= engageSemitones && bypassMix >= 1.0f)
        delayBlock (samples, numSamples);
    else if (outputStarted && ! bypassed && amount >= releaseSemitones && bypassMix <= 0.0f && framesSinceGap >= framesToRefill)
        shiftBlock (samples, numSamples, std::pow (2.0f, semitones / 12.0f));
    else
        for (int n = 0; n < numSamples; ++n)
            samples[n] = processSample (samples[n], semitones);
}

void PitchShifter::delayBlock (float* samples, int numSamples)
{
    // Sample n goes to ring slot w + n and comes out of slot w + n + 1 (written frameSize - 1
    // samples before), read before this block writes it.
    auto* incoming = scratch->fftFrame.data();
    for (int start = 0; start < numSamples; start += delayChunk)
    {
        const auto count = std::min (delayChunk, numSamples - start);
        std::copy_n (samples + start, count, incoming);
        readFromRing (inputRing.data(), frameSize, (inputWrite + 1) & inputMask, samples + start, count);
        writeToRing (inputRing.data(), frameSize, inputWrite, incoming, count);
        inputWrite = (inputWrite + count) & inputMask;
    }

    outputRead = (outputRead + numSamples) & outputMask;

    const auto counted = hopCounter + numSamples;
    if (counted >= hopSize)
    {
        framesSinceGap = 0;
        outputWrite = (outputWrite + (counted / hopSize) * hopSize) & outputMask;
    }
    hopCounter = counted % hopSize;
}

void PitchShifter::shiftBlock (float* samples, int numSamples, float ratio)
{
    // Up to each hop: the input into its ring, the output out of its ring. A frame adds ahead of
    // the read position (from hopSize past it on), so the hop's sample reads the same before or
    // after its frame.
    for (int start = 0; start < numSamples;)
    {
        const auto count = std::min (numSamples - start, hopSize - hopCounter);
        writeToRing (inputRing.data(), frameSize, inputWrite, samples + start, count);
        inputWrite = (inputWrite + count) & inputMask;
        takeFromRing (outputRing.data(), outputRingSize, outputRead, samples + start, count);
        outputRead = (outputRead + count) & outputMask;

        hopCounter += count;
        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            processFrame (ratio);
            outputWrite = (outputWrite + hopSize) & outputMask;
        }
        start += count;
    }
}

float PitchShifter::readOutput()
{
    const auto value = outputRing[(size_t) outputRead];
    outputRing[(size_t) outputRead] = 0.0f;
    outputRead = (outputRead + 1) & outputMask;
    return value;
}

void PitchShifter::processFrame (float ratio)
{
    if (ratio != mappedRatio)
        mapBins (ratio);

    auto& s = *scratch;
    // The ring from the oldest sample on, in its two contiguous parts.
    const auto firstPart = frameSize - inputWrite;
    for (int i = 0; i < firstPart; ++i)
        s.fftFrame[(size_t) i] = inputRing[(size_t) (inputWrite + i)] * window[i];
    for (int i = firstPart; i < frameSize; ++i)
        s.fftFrame[(size_t) i] = inputRing[(size_t) (i - firstPart)] * window[i];
    fft->forward (s.fftFrame.data(), s.fftBuffer.data());

    const auto resetPhases = detectTransient (analyse());
    shiftBins (ratio);
    buildPhases (resetPhases);
    synthesise();
}

void PitchShifter::mapBins (float ratio)
{
    mappedRatio = ratio;
    for (int k = 0; k < numBins; ++k)
    {
        // Rounded halves away from zero; both are clamped before rounding, where they round the same.
        const auto target = (double) k * ratio;
        targetBins[(size_t) k] = target + 0.5 < (double) numBins ? PhaseMath::roundNonNegative (target) : numBins;
        sourceBins[(size_t) k] = PhaseMath::roundNonNegative (std::min ((double) k / ratio, (double) lastBin));
    }
}

float PitchShifter::analyse()
{
    auto& s = *scratch;
    for (int k = 0; k < numBins; ++k)
    {
        const auto re = s.fftBuffer[(size_t) (2 * k)];
        const auto im = s.fftBuffer[(size_t) (2 * k + 1)];
        const auto phase = PhaseMath::fastAtan2 (im, re);

        // The expected advance k * pi/2 per hop, less whole turns. In float: the phases are
        // within a few turns, and the frequency is a float of up to a thousand bins anyway.
        const auto deviation = PhaseMath::wrapPhase (phase - analysisPhase[(size_t) k] - (float) (k & 3) * PhaseMath::halfPi);
        analysisPhase[(size_t) k] = phase;
        s.trueFrequency[(size_t) k] = (float) k + deviation * (1.0f / PhaseMath::halfPi);

        const auto m = std::sqrt (re * re + im * im);
        s.magnitudeRise[(size_t) k] = std::max (0.0f, m - magnitude[(size_t) k]);
        magnitude[(size_t) k] = m;
    }

    // The spectral flux: how much the magnitudes rose since the last frame.
    return sumOf (s.magnitudeRise.data(), numBins);
}

bool PitchShifter::detectTransient (float flux)
{
    fluxHistory[(size_t) fluxHistoryIndex] = flux;
    fluxHistoryIndex = (fluxHistoryIndex + 1) % fluxHistorySize;

    auto sorted = fluxHistory;
    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[fluxHistorySize / 2];

    if (flux > transientFluxFactor * median + transientFluxFloor)
        transientFrames = transientResetFrames;

    const auto framesLeft = transientFrames;
    if (framesLeft > 0)
        transientFrames = framesLeft - 1;

    return framesLeft >= 1;
}

void PitchShifter::shiftBins (float ratio)
{
    auto& s = *scratch;
    s.shiftedMagnitude.fill (0.0f);
    s.shiftedFrequency.fill (0.0f);

    // The loudest analysed bin of those that land on a bin wins it (the first on a tie).
    for (int k = 0; k < numBins; ++k)
    {
        const auto target = (size_t) targetBins[(size_t) k];
        const auto m = magnitude[(size_t) k];
        const auto louder = m > s.shiftedMagnitude[target];
        s.shiftedMagnitude[target] = louder ? m : s.shiftedMagnitude[target];
        s.shiftedFrequency[target] = louder ? ratio * s.trueFrequency[(size_t) k] : s.shiftedFrequency[target];
    }
}

void PitchShifter::buildPhases (bool resetPhases)
{
    auto& s = *scratch;
    for (int k = 0; k < numBins; ++k)
        s.sourcePhase[(size_t) k] = analysisPhase[(size_t) sourceBins[(size_t) k]];

    if (resetPhases)
    {
        synthesisPhase = s.sourcePhase;
        return;
    }

    // Every bin advanced by its frequency over a hop; peaks keep it (and every bin, without peaks).
    for (int k = 0; k < numBins; ++k)
        s.advancedPhase[(size_t) k] = (float) wrapPhase ((double) synthesisPhase[(size_t) k] + (double) s.shiftedFrequency[(size_t) k] * halfPi);

    // The peaks of the shifted magnitudes: above the floor, above the bin below (bin 0 has none)
    // and not below the bin above (the last bin has none, so it is no peak).
    s.isPeak[0] = -(std::int32_t) ((s.shiftedMagnitude[0] >= s.shiftedMagnitude[1]) & (s.shiftedMagnitude[0] > peakFloor));
    for (int k = 1; k < lastBin; ++k)
    {
        const auto m = s.shiftedMagnitude[(size_t) k];
        s.isPeak[(size_t) k] = -(std::int32_t) ((s.shiftedMagnitude[(size_t) k - 1] < m) & (m >= s.shiftedMagnitude[(size_t) k + 1]) & (m > peakFloor));
    }

    if (! findNearestPeaks (s.isPeak.data(), Scratch::scannedBins, s.peakBelow.data(), s.nearestPeak.data()))
    {
        synthesisPhase = s.advancedPhase;
        return;
    }

    // Identity phase locking: every other bin keeps its analysed phase offset from its nearest
    // peak. The peak's offset, advanced less analysed phase, is exact in double, and so is the
    // sum with the bin's analysed phase up to one rounding.
    for (int k = 0; k < numBins; ++k)
        s.peakOffset[(size_t) k] = (double) s.advancedPhase[(size_t) k] - (double) s.sourcePhase[(size_t) k];

    // In place: only the peaks' offsets are read, and a peak is its own nearest peak.
    for (int k = 0; k < numBins; ++k)
        s.peakOffset[(size_t) k] = s.peakOffset[(size_t) s.nearestPeak[(size_t) k]];

    // Two passes, so that both vectorise: the locked phases, then the peaks' own.
    for (int k = 0; k < numBins; ++k)
        s.lockedPhase[(size_t) k] = (float) wrapPhase (s.peakOffset[(size_t) k] + (double) s.sourcePhase[(size_t) k]);
    select (s.isPeak.data(), s.advancedPhase.data(), s.lockedPhase.data(), synthesisPhase.data(), numBins);
}

void PitchShifter::synthesise()
{
    auto& s = *scratch;
    for (int k = 0; k < numBins; ++k)
    {
        float sine, cosine;
        PhaseMath::fastSinCos (synthesisPhase[(size_t) k], sine, cosine);
        s.fftBuffer[(size_t) (2 * k)] = s.shiftedMagnitude[(size_t) k] * cosine;
        s.fftBuffer[(size_t) (2 * k + 1)] = s.shiftedMagnitude[(size_t) k] * sine;
    }
    fft->inverse (s.fftBuffer.data(), s.fftFrame.data());

    // Windowed again and added into the output ring, in its two contiguous parts. The inverse
    // transform does not scale: 1 / frameSize makes it the true inverse.
    constexpr auto inverseScale = 1.0f / (float) frameSize;
    const auto untilWrap = std::min (frameSize, outputRingSize - outputWrite);
    auto* out = outputRing.data() + outputWrite;
    for (int i = 0; i < untilWrap; ++i)
        out[i] += overlapAddGain * (s.fftFrame[(size_t) i] * (window[i] * inverseScale));
    for (int i = untilWrap; i < frameSize; ++i)
        outputRing[(size_t) (i - untilWrap)] += overlapAddGain * (s.fftFrame[(size_t) i] * (window[i] * inverseScale));
}
