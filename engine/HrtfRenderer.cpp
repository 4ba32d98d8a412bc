#include "engine/HrtfRenderer.h"

#include "engine/HrtfProfiles.h"
#include "resources/EmbeddedResources.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>
#include <emmintrin.h>

namespace
{
struct NormalisationDirection
{
    float azimuthDeg;
    float elevationDeg;
};

// Front, back, left, right, up and down: their twelve HRIRs get a mean energy of 1.
constexpr NormalisationDirection normalisationDirections[] = {
    { 0.0f, 0.0f }, { 180.0f, 0.0f }, { 90.0f, 0.0f }, { -90.0f, 0.0f }, { 0.0f, 45.0f }, { 0.0f, -45.0f },
};

constexpr double minimumNormalisationRms = 1.0e-8;

// libmysofa reports no delay when a data set keeps the interaural delay inside its HRIRs.
constexpr float noReportedDelay = 0.001f;

// An HRIR's onset is its first sample that reaches this fraction of its peak.
constexpr float onsetThreshold = 0.1f;
constexpr float silentPeak = 1.0e-20f;

constexpr double shelfCornerHz = 200.0;
constexpr double shelfQ = 0.7;
constexpr float shelfGain = 3.981072f; // +12 dB

struct Direction
{
    float x, y, z; // the data sets' frame: x front, y left, z up
};

Direction toSofaFrame (float azimuthRad, float elevationRad)
{
    const auto horizontal = std::cos (elevationRad);
    return { std::cos (azimuthRad) * horizontal, std::sin (azimuthRad) * horizontal, std::sin (elevationRad) };
}

float findPeak (const float* samples, int length)
{
    // Four running maxima: a maximum does not depend on the order it is taken in.
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto peaks = _mm_setzero_ps();
    auto i = 0;
    for (; i + 4 <= length; i += 4)
        peaks = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), magnitude), peaks);

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    auto peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; i < length; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

int findOnset (const float* hrir, int length)
{
    const auto peak = findPeak (hrir, length);

    if (peak < silentPeak)
        return 0;

    for (int i = 0; i < length; ++i)
        if (std::abs (hrir[i]) >= onsetThreshold * peak)
            return i > length / 2 ? 0 : i;

    return 0;
}

// Moves the HRIR `samples` earlier, filling its end with zeros.
void shiftEarlier (float* hrir, int length, int samples)
{
    if (samples < 1 || samples >= length)
        return;

    std::copy (hrir + samples, hrir + length, hrir);
    std::fill (hrir + length - samples, hrir + length, 0.0f);
}
} // namespace

void HrtfRenderer::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);
    sizeFetchBuffers();
}

void HrtfRenderer::sizeFetchBuffers()
{
    const auto size = (size_t) std::max ({ minimumBufferSize, blockSize, hrirLength });
    for (auto& buffer : fetchBuffers)
        buffer.assign (size, 0.0f);
    convolvedBuffers.assign (size * numTaps * numEars, 0.0f);
    shelfPadding.assign (size, 0.0f);
}

void HrtfRenderer::loadProfile (int profileId)
{
    if (profileId == 0)
    {
        sofa.close();
        setupProfile (0);
        return;
    }

    if (profileId < 1 || profileId >= numHrtfProfiles)
        return;

    const auto resource = EmbeddedResources::get (hrtfProfiles[(size_t) profileId].resourceName);
    loadProfileData (profileId, resource.data, resource.size);
}

void HrtfRenderer::loadProfileData (int profileId, const void* data, std::size_t size)
{
    if (profileId < 1 || profileId >= numHrtfProfiles)
        return;

    setupProfile (sofa.open (data, size, sampleRate) ? profileId : 0);
}

void HrtfRenderer::setupProfile (int profileId)
{
    if (profileId == 0 || ! sofa.isLoaded())
    {
        profile = 0;
        normalisationGain = 1.0f;
        hrirLength = 0;
        shelfEnabled = false;
        for (auto& tap : taps)
            tap.hasDirection = false;
        return;
    }

    profile = profileId;
    hrirLength = sofa.getFilterLength();

    // Everything the audio thread touches is sized here, for this HRIR length and the block.
    sizeFetchBuffers();

    // Onsets lie in the first half of an HRIR and reported delays are clamped below its length,
    // so a line of one HRIR plus one sample (for the interpolation) holds every interaural delay.
    // The line also holds a whole chunk, which is written before any of it is read.
    maxDelaySamples = (float) (hrirLength - 1);
    const auto delayLineSize = juce::nextPowerOfTwo (hrirLength + 1 + (int) fetchBuffers[0].size());
    delayMask = delayLineSize - 1;
    delayChunk = delayLineSize - hrirLength - 1;
    delayFractions.assign ((size_t) delayChunk, 0.0f);
    delayWholes.assign ((size_t) delayChunk, 0);

    computeNormalisation();

    for (auto& tap : taps)
    {
        tap.convolver.prepare (blockSize, hrirLength, numEars, &convolverScratch);
        for (auto& ear : tap.ears)
            ear.delayLine.assign ((size_t) delayLineSize, 0.0f);
        clearTap (tap);
    }

    shelfEnabled = hrtfProfiles[(size_t) profileId].lowShelf;
    if (shelfEnabled)
    {
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowShelf (sampleRate, shelfCornerHz, shelfQ, shelfGain);
        const auto* raw = coefficients->getRawCoefficients();
        shelfB0 = raw[0];
        shelfB1 = raw[1];
        shelfB2 = raw[2];
        shelfA1 = raw[3];
        shelfA2 = raw[4];
    }
}

void HrtfRenderer::computeNormalisation()
{
    auto& left = fetchBuffers[0];
    auto& right = fetchBuffers[1];
    auto energy = 0.0;

    for (const auto& direction : normalisationDirections)
    {
        const auto d = toSofaFrame (juce::degreesToRadians (direction.azimuthDeg), juce::degreesToRadians (direction.elevationDeg));
        float delayLeft = 0.0f, delayRight = 0.0f;
        sofa.fetch (d.x, d.y, d.z, left.data(), right.data(), delayLeft, delayRight);

        for (int i = 0; i < hrirLength; ++i)
            energy += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
    }

    const auto numHrirs = (double) (numEars * std::size (normalisationDirections));
    const auto rms = std::sqrt (energy / (numHrirs * hrirLength));
    normalisationGain = rms > minimumNormalisationRms ? (float) (1.0 / std::sqrt ((double) hrirLength) / rms) : 1.0f;
}

void HrtfRenderer::clearTap (Tap& tap)
{
    tap.hasDirection = false;
    tap.lastAzimuth = noDirection;
    tap.lastElevation = noDirection;
    tap.delayWriteIndex = 0;

    for (auto& ear : tap.ears)
    {
        ear.itdPrevious = 0.0f;
        ear.itdTarget = 0.0f;
        std::fill (ear.delayLine.begin(), ear.delayLine.end(), 0.0f);
        ear.shelfState = {};
    }
}

void HrtfRenderer::reset()
{
    for (auto& tap : taps)
    {
        tap.convolver.clear();
        clearTap (tap);
    }
}

void HrtfRenderer::fetchAlignedPair (float azimuthRad, float elevationRad, std::array<float, numEars>& delays)
{
    const auto d = toSofaFrame (azimuthRad, elevationRad);
    sofa.fetch (d.x, d.y, d.z, fetchBuffers[0].data(), fetchBuffers[1].data(), delays[0], delays[1]);

    // Reported delays index the delay lines: keep them finite and inside the lines.
    for (auto& delay : delays)
        delay = std::isfinite (delay) ? std::clamp (delay, 0.0f, maxDelaySamples) : 0.0f;

    if (delays[0] < noReportedDelay && delays[1] < noReportedDelay)
    {
        // The delay is inside the HRIRs: take it out, keeping the part both ears share.
        std::array<int, numEars> onsets {};
        for (int ear = 0; ear < numEars; ++ear)
            onsets[(size_t) ear] = findOnset (fetchBuffers[(size_t) ear].data(), hrirLength);

        const auto common = std::min (onsets[0], onsets[1]);
        for (int ear = 0; ear < numEars; ++ear)
        {
            shiftEarlier (fetchBuffers[(size_t) ear].data(), hrirLength, onsets[(size_t) ear] - common);
            delays[(size_t) ear] = (float) onsets[(size_t) ear];
        }
        return;
    }

    for (int ear = 0; ear < numEars; ++ear)
        shiftEarlier (fetchBuffers[(size_t) ear].data(), hrirLength, (int) delays[(size_t) ear]);
}

void HrtfRenderer::updateTapDirections (int tapIndex, float azimuthRad, float elevationRad)
{
    if (tapIndex < 0 || tapIndex >= numTaps || hrirLength < 1)
        return;

    if (! std::isfinite (azimuthRad) || ! std::isfinite (elevationRad))
        return;

    auto& tap = taps[(size_t) tapIndex];
    if (tap.hasDirection)
    {
        const auto cosAngle = std::sin (elevationRad) * std::sin (tap.lastElevation)
                              + std::cos (elevationRad) * std::cos (tap.lastElevation) * std::cos (azimuthRad - tap.lastAzimuth);
        if (std::acos (std::clamp (cosAngle, -1.0f, 1.0f)) < directionThresholdRad)
            return;
    }

    std::array<float, numEars> delays {};
    fetchAlignedPair (azimuthRad, elevationRad, delays);

    std::array<const float*, numEars> hrirs {};
    for (int e = 0; e < numEars; ++e)
    {
        auto& hrir = fetchBuffers[(size_t) e];
        juce::FloatVectorOperations::multiply (hrir.data(), normalisationGain, hrirLength);
        hrirs[(size_t) e] = hrir.data();
    }
    tap.convolver.setImpulseResponses (hrirs.data(), hrirLength);

    for (int e = 0; e < numEars; ++e)
    {
        auto& ear = tap.ears[(size_t) e];
        ear.itdTarget = delays[(size_t) e];

        // A tap's first pair loads at once in the convolvers; its delays start there too.
        if (! tap.hasDirection)
            ear.itdPrevious = ear.itdTarget;
    }

    tap.lastAzimuth = azimuthRad;
    tap.lastElevation = elevationRad;
    tap.hasDirection = true;
}

void HrtfRenderer::render (const std::array<const float*, numTaps>& tapInputs,
                           const std::array<bool, numTaps>& tapActive,
                           int numSamples,
                           float* outLeft,
                           float* outRight)
{
    if (numSamples < 1)
        return;

    std::fill (outLeft, outLeft + numSamples, 0.0f);
    std::fill (outRight, outRight + numSamples, 0.0f);

    const std::array<float*, numEars> outputs { outLeft, outRight };

    // The taps heard in this block and each ear's delay glide across it.
    std::array<int, numTaps> heard {};
    std::array<std::array<float, numEars>, numTaps> glides {};
    auto numHeard = 0;
    for (int t = 0; t < numTaps; ++t)
    {
        const auto& tap = taps[(size_t) t];
        if (! tapActive[(size_t) t] || ! tap.hasDirection || tapInputs[(size_t) t] == nullptr)
            continue;

        heard[(size_t) numHeard++] = t;
        for (int e = 0; e < numEars; ++e)
        {
            const auto& ear = tap.ears[(size_t) e];
            glides[(size_t) t][(size_t) e] = numSamples > 1 ? (ear.itdTarget - ear.itdPrevious) / (float) (numSamples - 1) : 0.0f;
        }
    }

    // A block longer than the scratch is rendered in pieces; the delays glide across all of it.
    // With the shelf, each piece is convolved for every tap first, so that the shelf runs the taps
    // side by side; without it, the taps take turns in one scratch, which keeps the cache freer.
    const auto chunkSize = (int) fetchBuffers[0].size();
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto count = std::min (chunkSize, numSamples - start);
        const auto convolve = [&] (int t) {
            const auto convolved = convolvedChannels (shelfEnabled ? t : 0);
            taps[(size_t) t].convolver.process (tapInputs[(size_t) t] + start, convolved.data(), count);
        };
        const auto delay = [&] (int t) {
            delayEars (taps[(size_t) t], convolvedChannels (shelfEnabled ? t : 0), start, count, glides[(size_t) t], outputs);
        };

        if (! shelfEnabled)
        {
            for (int h = 0; h < numHeard; ++h)
            {
                convolve (heard[(size_t) h]);
                delay (heard[(size_t) h]);
            }
            continue;
        }

        for (int h = 0; h < numHeard; ++h)
            convolve (heard[(size_t) h]);
        applyShelf (heard, numHeard, count);
        for (int h = 0; h < numHeard; ++h)
            delay (heard[(size_t) h]);
    }

    for (int h = 0; h < numHeard; ++h)
        for (auto& ear : taps[(size_t) heard[(size_t) h]].ears)
            ear.itdPrevious = ear.itdTarget;
}

std::array<float*, HrtfRenderer::numEars> HrtfRenderer::convolvedChannels (int tap)
{
    const auto size = fetchBuffers[0].size();
    auto* first = convolvedBuffers.data() + (size_t) tap * numEars * size;
    return { first, first + size };
}

void HrtfRenderer::delayEars (Tap& tap, const std::array<float*, numEars>& convolved, int start, int count,
                              const std::array<float, numEars>& glides, const std::array<float*, numEars>& outputs)
{
    // The lines hold delayChunk samples beyond the longest delay (fewer than a chunk when the
    // renderer was prepared for longer blocks after its data set was set up).
    if (count > delayChunk)
    {
        for (int done = 0; done < count; done += delayChunk)
        {
            std::array<float*, numEars> part {};
            for (int e = 0; e < numEars; ++e)
                part[(size_t) e] = convolved[(size_t) e] + done;
            delayEars (tap, part, start + done, std::min (delayChunk, count - done), glides, outputs);
        }
        return;
    }

    const auto write = tap.delayWriteIndex;
    for (int e = 0; e < numEars; ++e)
    {
        auto& ear = tap.ears[(size_t) e];
        auto* line = ear.delayLine.data();
        const auto* samples = convolved[(size_t) e];

        const auto untilWrap = std::min (count, delayMask + 1 - write);
        std::copy (samples, samples + untilWrap, line + write);
        std::copy (samples + untilWrap, samples + count, line);

        auto* fractions = delayFractions.data();
        auto* wholes = delayWholes.data();
        const auto glide = glides[(size_t) e];
        for (int i = 0; i < count; ++i)
        {
            const auto delay = ear.itdPrevious + glide * (float) (start + i);
            wholes[i] = (int) delay;
            fractions[i] = delay - (float) wholes[i];
        }

        // The delay glides by far less than a sample per sample, so its whole part stays the same
        // over long runs, in which both reads walk the line contiguously.
        auto* output = outputs[(size_t) e] + start;
        for (int i = 0; i < count;)
        {
            const auto whole = wholes[i];
            const auto older = (write + i - whole - 1) & delayMask;
            if (older == delayMask)
            {
                // The newer sample is the line's first: the pair straddles the wrap.
                output[i] += line[0] * (1.0f - fractions[i]) + line[older] * fractions[i];
                ++i;
                continue;
            }

            const auto limit = std::min (count, i + delayMask - older);
            auto end = i + 1;
            while (end < limit && wholes[end] == whole)
                ++end;

            const auto* __restrict olderSamples = line + older - i;
            const auto* __restrict newerSamples = olderSamples + 1;
            const auto* __restrict runFractions = fractions;
            auto* __restrict runOutput = output;
            for (int j = i; j < end; ++j)
                runOutput[j] += newerSamples[j] * (1.0f - runFractions[j]) + olderSamples[j] * runFractions[j];
            i = end;
        }
    }

    tap.delayWriteIndex = (write + count) & delayMask;
}

void HrtfRenderer::applyShelf (const std::array<int, numTaps>& heard, int numHeard, int numSamples)
{
    // Every heard ear is one lane of four-wide vectors (the last vector padded with a silent
    // lane), so that the recursions of all of them run side by side; each lane computes exactly
    // what a scalar pass would.
    constexpr int lanes = 4;
    constexpr int maxGroups = (numTaps * numEars + lanes - 1) / lanes;
    std::array<float*, maxGroups * lanes> channels {};
    std::array<std::array<float, 2>*, maxGroups * lanes> states {};
    std::array<float, 2> paddingState {};
    auto numChannels = 0;
    for (int h = 0; h < numHeard; ++h)
    {
        auto& tap = taps[(size_t) heard[(size_t) h]];
        const auto convolved = convolvedChannels (heard[(size_t) h]);
        for (int e = 0; e < numEars; ++e)
        {
            channels[(size_t) numChannels] = convolved[(size_t) e];
            states[(size_t) numChannels] = &tap.ears[(size_t) e].shelfState;
            ++numChannels;
        }
    }
    while (numChannels % lanes != 0)
    {
        channels[(size_t) numChannels] = shelfPadding.data();
        states[(size_t) numChannels] = &paddingState;
        ++numChannels;
    }

    const auto numGroups = numChannels / lanes;
    const auto b0 = _mm_set1_ps (shelfB0), b1 = _mm_set1_ps (shelfB1), b2 = _mm_set1_ps (shelfB2);
    const auto a1 = _mm_set1_ps (shelfA1), a2 = _mm_set1_ps (shelfA2);
    __m128 state1[maxGroups], state2[maxGroups];
    for (int g = 0; g < numGroups; ++g)
    {
        const auto* s = &states[(size_t) (g * lanes)];
        state1[g] = _mm_setr_ps ((*s[0])[0], (*s[1])[0], (*s[2])[0], (*s[3])[0]);
        state2[g] = _mm_setr_ps ((*s[0])[1], (*s[1])[1], (*s[2])[1], (*s[3])[1]);
    }

    const auto step = [&] (__m128 x, __m128& s1, __m128& s2) {
        const auto y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    };

    auto i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        for (int g = 0; g < numGroups; ++g)
        {
            auto* const* c = &channels[(size_t) (g * lanes)];
            // Four samples of four channels, turned so that each vector holds one sample of each.
            auto x0 = _mm_loadu_ps (c[0] + i), x1 = _mm_loadu_ps (c[1] + i);
            auto x2 = _mm_loadu_ps (c[2] + i), x3 = _mm_loadu_ps (c[3] + i);
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
            auto& s1 = state1[g];
            auto& s2 = state2[g];
            x0 = step (x0, s1, s2);
            x1 = step (x1, s1, s2);
            x2 = step (x2, s1, s2);
            x3 = step (x3, s1, s2);
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
            _mm_storeu_ps (c[0] + i, x0);
            _mm_storeu_ps (c[1] + i, x1);
            _mm_storeu_ps (c[2] + i, x2);
            _mm_storeu_ps (c[3] + i, x3);
        }

    for (; i < numSamples; ++i)
        for (int g = 0; g < numGroups; ++g)
        {
            auto* const* c = &channels[(size_t) (g * lanes)];
            alignas (16) float y[lanes];
            _mm_store_ps (y, step (_mm_setr_ps (c[0][i], c[1][i], c[2][i], c[3][i]), state1[g], state2[g]));
            for (int k = 0; k < lanes; ++k)
                c[k][i] = y[k];
        }

    for (int g = 0; g < numGroups; ++g)
    {
        alignas (16) float s1[lanes], s2[lanes];
        _mm_store_ps (s1, state1[g]);
        _mm_store_ps (s2, state2[g]);
        for (int k = 0; k < lanes; ++k)
            *states[(size_t) (g * lanes + k)] = { s1[k], s2[k] };
    }
}
