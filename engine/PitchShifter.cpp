#include "engine/PitchShifter.h"

#include "engine/PhaseMath.h"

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

using PhaseMath::wrapPhase;
} // namespace

PitchShifter::PitchShifter() : fft (SharedFftCache::getFft (fftOrder))
{
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) ((1.0 - std::cos (twoPi * i / frameSize)) * 0.5);

    reset();
}

void PitchShifter::reset()
{
    inputRing.fill (0.0f);
    outputRing.fill (0.0f);
    analysisPhase.fill (0.0f);
    synthesisPhase.fill (0.0f);
    previousMagnitude.fill (0.0f);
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
    // Steadily bypassed (the common case of an unshifted tap): processSample would only delay
    // the input, zero the output ring behind its read position and count hops. Do just that.
    const auto steadilyBypassed = bypassed && std::abs (semitones) <= engageSemitones && received >= startupSamples
                                  && outputStarted && bypassMix >= 1.0f;
    if (! steadilyBypassed)
    {
        for (int n = 0; n < numSamples; ++n)
            samples[n] = processSample (samples[n], semitones);
        return;
    }

    // Sample n is written at ring slot w + n and the output is slot w + n + 1, not yet written
    // in this block: chunk by chunk, every read of the chunk comes before its writes.
    constexpr int chunk = 64;
    std::array<float, chunk> input {};
    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto count = std::min (chunk, numSamples - start);
        for (int j = 0; j < count; ++j)
        {
            input[(size_t) j] = samples[start + j];
            samples[start + j] = inputRing[(size_t) ((inputWrite + 1 + j) & inputMask)];
        }
        for (int j = 0; j < count; ++j)
            inputRing[(size_t) ((inputWrite + j) & inputMask)] = input[(size_t) j];
        inputWrite = (inputWrite + count) & inputMask;
    }

    for (int n = 0; n < numSamples;)
    {
        const auto count = std::min (numSamples - n, outputRingSize - outputRead);
        std::fill_n (outputRing.begin() + outputRead, count, 0.0f);
        outputRead = (outputRead + count) & outputMask;
        n += count;
    }

    const auto counted = hopCounter + numSamples;
    if (counted >= hopSize)
    {
        framesSinceGap = 0;
        outputWrite = (outputWrite + (counted / hopSize) * hopSize) & outputMask;
    }
    hopCounter = counted % hopSize;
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
    // The ring from the oldest sample on, in its two contiguous parts.
    const auto firstPart = frameSize - inputWrite;
    for (int i = 0; i < firstPart; ++i)
        fftFrame[(size_t) i] = inputRing[(size_t) (inputWrite + i)] * window[(size_t) i];
    for (int i = firstPart; i < frameSize; ++i)
        fftFrame[(size_t) i] = inputRing[(size_t) (i - firstPart)] * window[(size_t) i];
    fft->forward (fftFrame.data(), fftBuffer.data());

    analyse();
    const auto resetPhases = detectTransient();
    shiftBins (ratio);
    buildPhases (ratio, resetPhases);
    synthesise();

    const auto untilWrap = std::min (frameSize, outputRingSize - outputWrite);
    for (int i = 0; i < untilWrap; ++i)
        outputRing[(size_t) (outputWrite + i)] += overlapAddGain * fftFrame[(size_t) i];
    for (int i = untilWrap; i < frameSize; ++i)
        outputRing[(size_t) (outputWrite + i - outputRingSize)] += overlapAddGain * fftFrame[(size_t) i];
}

void PitchShifter::analyse()
{
    for (int k = 0; k < numBins; ++k)
    {
        const auto re = fftBuffer[(size_t) (2 * k)];
        const auto im = fftBuffer[(size_t) (2 * k + 1)];
        const auto phase = PhaseMath::fastAtan2 (im, re);

        // The expected advance k * pi/2 per hop, less whole turns. In float: the phases are
        // within a few turns, and the frequency is a float of up to a thousand bins anyway.
        const auto deviation = PhaseMath::wrapPhase (phase - analysisPhase[(size_t) k] - (float) (k & 3) * PhaseMath::halfPi);

        analysisPhase[(size_t) k] = phase;
        magnitude[(size_t) k] = std::sqrt (re * re + im * im);
        trueFrequency[(size_t) k] = (float) k + deviation * (1.0f / PhaseMath::halfPi);
    }
}

bool PitchShifter::detectTransient()
{
    auto flux = 0.0f;
    for (int k = 0; k < numBins; ++k)
        flux += std::max (0.0f, magnitude[(size_t) k] - previousMagnitude[(size_t) k]);
    previousMagnitude = magnitude;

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
    shiftedMagnitude.fill (0.0f);
    shiftedFrequency.fill (0.0f);

    for (int k = 0; k < numBins; ++k)
    {
        const auto target = PhaseMath::roundNonNegative ((double) k * ratio);
        if (target <= lastBin && magnitude[(size_t) k] > shiftedMagnitude[(size_t) target])
        {
            shiftedMagnitude[(size_t) target] = magnitude[(size_t) k];
            shiftedFrequency[(size_t) target] = ratio * trueFrequency[(size_t) k];
        }
    }
}

void PitchShifter::buildPhases (float ratio, bool resetPhases)
{
    const auto advanced = [this] (int bin) {
        return (float) wrapPhase ((double) synthesisPhase[(size_t) bin] + (double) shiftedFrequency[(size_t) bin] * halfPi);
    };

    // The analysed bin each output bin takes its phase from.
    for (int k = 0; k < numBins; ++k)
        sourceBins[(size_t) k] = std::clamp (PhaseMath::roundNonNegative ((double) k / ratio), 0, lastBin);

    if (resetPhases)
    {
        for (int k = 0; k < numBins; ++k)
            newPhase[(size_t) k] = analysisPhase[(size_t) sourceBins[(size_t) k]];

        synthesisPhase = newPhase;
        return;
    }

    // The peaks of the shifted magnitudes: above the floor, above the bin below (bin 0 has none)
    // and not below the bin above (the last bin has none, so it is no peak).
    for (int k = 0; k < lastBin; ++k)
    {
        const auto m = shiftedMagnitude[(size_t) k];
        const auto risesFromBelow = (k == 0) | (shiftedMagnitude[(size_t) (k == 0 ? 0 : k - 1)] < m);
        isPeak[(size_t) k] = risesFromBelow & (m >= shiftedMagnitude[(size_t) (k + 1)]) & (m > peakFloor);
    }
    isPeak[lastBin] = false;

    // The nearest peak at or below every bin, and at or above it (-1: none).
    int below = -1;
    for (int k = 0; k < numBins; ++k)
    {
        below = isPeak[(size_t) k] ? k : below;
        peakBelow[(size_t) k] = below;
    }
    int above = -1;
    for (int k = lastBin; k >= 0; --k)
    {
        above = isPeak[(size_t) k] ? k : above;
        peakAbove[(size_t) k] = above;
    }

    if (below < 0)
    {
        for (int k = 0; k < numBins; ++k)
            newPhase[(size_t) k] = advanced (k);

        synthesisPhase = newPhase;
        return;
    }

    for (int k = 0; k < numBins; ++k)
        if (isPeak[(size_t) k])
            newPhase[(size_t) k] = advanced (k);

    // Identity phase locking: every other bin keeps its analysed phase offset from its nearest
    // peak (the lower one on a tie).
    for (int k = 0; k < numBins; ++k)
    {
        if (isPeak[(size_t) k])
            continue;

        const auto lower = peakBelow[(size_t) k], upper = peakAbove[(size_t) k];
        const auto peak = lower < 0 || (upper >= 0 && upper - k < k - lower) ? upper : lower;
        const auto offset = (double) analysisPhase[(size_t) sourceBins[(size_t) k]] - (double) analysisPhase[(size_t) sourceBins[(size_t) peak]];
        newPhase[(size_t) k] = (float) wrapPhase ((double) newPhase[(size_t) peak] + offset);
    }

    synthesisPhase = newPhase;
}

void PitchShifter::synthesise()
{
    for (int k = 0; k < numBins; ++k)
    {
        float sine, cosine;
        PhaseMath::fastSinCos (newPhase[(size_t) k], sine, cosine);
        fftBuffer[(size_t) (2 * k)] = shiftedMagnitude[(size_t) k] * cosine;
        fftBuffer[(size_t) (2 * k + 1)] = shiftedMagnitude[(size_t) k] * sine;
    }
    fft->inverse (fftBuffer.data(), fftFrame.data());

    // The inverse transform does not scale: 1 / frameSize makes it the true inverse.
    constexpr auto inverseScale = 1.0f / (float) frameSize;
    for (int i = 0; i < frameSize; ++i)
        fftFrame[(size_t) i] *= window[(size_t) i] * inverseScale;
}
