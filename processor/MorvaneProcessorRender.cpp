#include "processor/MorvaneProcessor.h"

#include "engine/Angles.h"
#include "engine/Saturation.h"
#include "engine/StereoPanner.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float degreesToRadians = SourceDirection::degreesToRadians;
constexpr float halfPi = Angles::halfPi;
constexpr float pi = Angles::pi;
// Both delay lines are written through this factor, leaving the soft clip some room.
constexpr float writeGain = 0.98f;
// The LFE channel carries the low-passed sum of the taps at about -10 dB.
constexpr float lfeGain = 0.316f;
constexpr int hrtfCrossfadeBlockCount = 8;

enum InputChannelChoice
{
    leftAndRight = 0,
    leftOnly = 1,
    rightOnly = 2
};

// f_n = n / (N - 1), so that a glide reaches its new value exactly at the last sample of a block.
float interpolationScale (int numSamples)
{
    return numSamples > 1 ? 1.0f / (float) (numSamples - 1) : 1.0f;
}

float glide (float previous, float current, float f)
{
    return previous + f * (current - previous);
}
} // namespace

MorvaneProcessor::DelaySample MorvaneProcessor::advanceDelayLine (int n)
{
    DelaySample sample;
    sample.delaySamples = delayTimeSmoother.getNextValue() * samplesPerMs;
    sample.delaySamples *= wobble.nextFactor (wobbleAmountSmoother.getNextValue(), currentWobbleMorph);
    sample.span = tapSpanSmoother.getNextValue();
    const auto inputGain = inputGainSmoother.getNextValue();
    sample.feedback = feedbackSmoother.getNextValue();

    // The feedback is mono and goes into both lines.
    const auto fed = sample.feedback * feedbackPath.getLastFeedbackSample();
    delayLine.writeDelayLine (softClip (writeGain * (inputGain * inputLeft[(size_t) n] + fed)),
                              softClip (writeGain * (inputGain * inputRight[(size_t) n] + fed)));
    return sample;
}

float MorvaneProcessor::readTap (int tap, float delaySamples, float blockFraction)
{
    const auto i = (size_t) tap;
    const auto rate = tapReadRateStart[i] + blockFraction * (tapReadRateEnd[i] - tapReadRateStart[i]);
    tapDrift[i] += 1.0f - rate;

    const auto position = delayLine.clampPosition ((float) (tap + 1) * delaySamples + tapDrift[i]);

    float x;
    switch (blockInputChannels[i])
    {
        case leftOnly:
            x = delayLine.readDelayLineLeft (position);
            break;
        case rightOnly:
            x = delayLine.readDelayLineRight (position);
            break;
        default:
            x = delayLine.readDelayLineMono (position);
            break;
    }

    auto y = tapPitchShifters[i].processSample (x, blockPitchShifts[i]);
    y = filterBank.processAir (tap, y);
    y = filterBank.processTap (tap, y);

    tapLevelAccumulator[i] = std::max (tapLevelAccumulator[i], std::abs (y));
    return y;
}

void MorvaneProcessor::readFeedback (float span, float delaySamples, float feedback)
{
    const auto x = filterBank.processGlobal (feedbackPath.readCrossfaded (delayLine, span, delaySamples));
    if (! feedbackPath.saturate (x, feedback))
        filterBank.resetGlobal();
}

template <typename AddTap, typename WriteSample>
void MorvaneProcessor::renderTaps (int numSamples, AddTap&& addTap, WriteSample&& writeSample)
{
    for (int n = 0; n < numSamples; ++n)
    {
        const auto sample = advanceDelayLine (n);
        const auto blockFraction = (float) n / (float) numSamples;

        for (int i = 0; i < numObjects; ++i)
        {
            auto& fade = tapFadeGains[(size_t) i];
            const auto target = tapFadeTargets[(size_t) i];
            if (fade < target)
                fade = std::min (target, fade + tapFadeStep);
            else if (fade > target)
                fade = std::max (target, fade - tapFadeStep);

            // Read even when silent, so that the tap's pitch shifter and filters keep running.
            const auto y = readTap (i, sample.delaySamples, blockFraction);
            if (fade > 0.0f)
                addTap (i, n, y, fade);
        }

        readFeedback (sample.span, sample.delaySamples, sample.feedback);
        writeSample (n);
    }
}

void MorvaneProcessor::renderSpeakers (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectSpeakerGains& speakerGains,
                                       const ObjectValues& distanceGains, const SpeakerLayout& layout)
{
    const auto channels = writableOutputChannels (buffer);
    const auto speakerCount = juce::jlimit (0, SpeakerLayout::maxSpeakers, layout.speakerCount);

    std::array<float*, SpeakerLayout::maxSpeakers> speakerOutputs {};
    for (int j = 0; j < speakerCount; ++j)
    {
        const auto channel = layout.speakers[(size_t) j].channelIndex;
        speakerOutputs[(size_t) j] = channel >= 0 && channel < channels ? buffer.getWritePointer (channel) : nullptr;
    }
    auto* lfeOutput = layout.lfeChannel >= 0 && layout.lfeChannel < channels ? buffer.getWritePointer (layout.lfeChannel) : nullptr;

    const auto scale = interpolationScale (numSamples);
    std::array<float, SpeakerLayout::maxSpeakers> sums {};
    float lfeSum = 0.0f;

    renderTaps (
        numSamples,
        [&] (int i, int n, float y, float fade) {
            const auto f = (float) n * scale;
            const auto s = fade * y * glide (previousDistanceGains[(size_t) i], distanceGains[(size_t) i], f);
            const auto& previous = previousSpeakerGains[(size_t) i];
            const auto& current = speakerGains[(size_t) i];
            for (int j = 0; j < speakerCount; ++j)
                sums[(size_t) j] += s * glide (previous[(size_t) j], current[(size_t) j], f);
            lfeSum += s;
        },
        [&] (int n) {
            for (int j = 0; j < speakerCount; ++j)
            {
                if (auto* output = speakerOutputs[(size_t) j])
                    output[n] = sums[(size_t) j];
                sums[(size_t) j] = 0.0f;
            }
            if (lfeOutput != nullptr)
                lfeOutput[n] = lfeLowPass.processSample (lfeSum) * lfeGain;
            lfeSum = 0.0f;
        });

    for (int i = 0; i < numObjects; ++i)
        std::copy_n (speakerGains[(size_t) i].begin(), speakerCount, previousSpeakerGains[(size_t) i].begin());
    previousDistanceGains = distanceGains;
}

void MorvaneProcessor::renderStereo (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                                     const ObjectValues& distanceGains, int stereoMode)
{
    ObjectValues gainsLeft {}, gainsRight {};
    for (int i = 0; i < numObjects; ++i)
        if (positions[(size_t) i].enabled || tapFadeGains[(size_t) i] > 0.0f)
        {
            const auto gains = StereoPanner::computeGains (stereoMode, positions[(size_t) i].azimuth * degreesToRadians, distanceGains[(size_t) i]);
            gainsLeft[(size_t) i] = gains.left;
            gainsRight[(size_t) i] = gains.right;
        }

    renderPannedPair (buffer, numSamples, previousStereoGainsLeft, previousStereoGainsRight, gainsLeft, gainsRight);
    previousStereoGainsLeft = gainsLeft;
    previousStereoGainsRight = gainsRight;
}

void MorvaneProcessor::renderDirectBinaural (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectCues& cues)
{
    ObjectValues previousLeft {}, previousRight {}, left {}, right {};
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        previousLeft[i] = previousCues[i].gainLeft;
        previousRight[i] = previousCues[i].gainRight;
        left[i] = cues[i].gainLeft;
        right[i] = cues[i].gainRight;
    }

    renderPannedPair (buffer, numSamples, previousLeft, previousRight, left, right);
    previousCues = cues;
}

void MorvaneProcessor::renderPannedPair (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectValues& previousLeft,
                                         const ObjectValues& previousRight, const ObjectValues& gainsLeft, const ObjectValues& gainsRight)
{
    const auto channels = writableOutputChannels (buffer);
    auto* outputLeft = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* outputRight = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto scale = interpolationScale (numSamples);
    float left = 0.0f, right = 0.0f;

    renderTaps (
        numSamples,
        [&] (int i, int n, float y, float fade) {
            const auto f = (float) n * scale;
            left += fade * y * glide (previousLeft[(size_t) i], gainsLeft[(size_t) i], f);
            right += fade * y * glide (previousRight[(size_t) i], gainsRight[(size_t) i], f);
        },
        [&] (int n) {
            if (outputLeft != nullptr)
                outputLeft[n] = left;
            if (outputRight != nullptr)
                outputRight[n] = right;
            left = 0.0f;
            right = 0.0f;
        });
}

void MorvaneProcessor::renderHrtfBinaural (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                                           const ObjectValues& distanceGains)
{
    const auto r = blockHrtfRenderer;
    if (r != lastUsedHrtfRenderer && ! hrtfCrossfadeActive)
    {
        hrtfCrossfadeActive = true;
        hrtfRendererBusy.store (true, std::memory_order_relaxed);
        previousHrtfRenderer = lastUsedHrtfRenderer;
        lastUsedHrtfRenderer = r;
        hrtfCrossfadeBlocks = 0;
        hrtfCrossfadeOldGain = 1.0f;
        hrtfCrossfadeNewGain = 0.0f;
    }
    // After the busy flag: a timer that sees this acknowledgement also sees the crossfade.
    hrtfRendererInUse.store (r, std::memory_order_release);

    auto& renderer = hrtfRenderers[(size_t) r];
    for (int i = 0; i < numObjects; ++i)
        if (positions[(size_t) i].enabled)
            renderer.updateTapDirections (i, positions[(size_t) i].azimuth * degreesToRadians, positions[(size_t) i].elevation * degreesToRadians);

    const auto stride = (size_t) hrtfTapStride;
    for (int i = 0; i < numObjects; ++i)
        std::fill_n (hrtfTapBuffers.begin() + (std::ptrdiff_t) ((size_t) i * stride), numSamples, 0.0f);

    const auto scale = interpolationScale (numSamples);
    renderTaps (
        numSamples,
        [&] (int i, int n, float y, float fade) {
            const auto f = (float) n * scale;
            hrtfTapBuffers[(size_t) i * stride + (size_t) n] = glide (previousDistanceGains[(size_t) i], distanceGains[(size_t) i], f) * y * fade;
        },
        [] (int) {});

    previousDistanceGains = distanceGains;

    std::array<const float*, numObjects> tapInputs {};
    std::array<bool, numObjects> tapActive {};
    for (int i = 0; i < numObjects; ++i)
    {
        tapInputs[(size_t) i] = hrtfTapBuffers.data() + (size_t) i * stride;
        tapActive[(size_t) i] = tapFadeGains[(size_t) i] > 0.0f;
    }
    renderer.render (tapInputs, tapActive, numSamples, hrtfOutputLeft.data(), hrtfOutputRight.data());

    if (hrtfCrossfadeActive)
    {
        hrtfRenderers[(size_t) previousHrtfRenderer].render (tapInputs, tapActive, numSamples, hrtfFadeOutputLeft.data(),
                                                             hrtfFadeOutputRight.data());
        ++hrtfCrossfadeBlocks;
        const auto phi = std::min ((float) hrtfCrossfadeBlocks / (float) hrtfCrossfadeBlockCount, 1.0f) * halfPi;
        const auto oldEnd = std::cos (phi);
        const auto newEnd = std::sin (phi);
        const auto oldStep = (oldEnd - hrtfCrossfadeOldGain) / (float) numSamples;
        const auto newStep = (newEnd - hrtfCrossfadeNewGain) / (float) numSamples;

        for (int k = 0; k < numSamples; ++k)
        {
            const auto oldGain = hrtfCrossfadeOldGain + (float) (k + 1) * oldStep;
            const auto newGain = hrtfCrossfadeNewGain + (float) (k + 1) * newStep;
            hrtfOutputLeft[(size_t) k] = oldGain * hrtfFadeOutputLeft[(size_t) k] + newGain * hrtfOutputLeft[(size_t) k];
            hrtfOutputRight[(size_t) k] = oldGain * hrtfFadeOutputRight[(size_t) k] + newGain * hrtfOutputRight[(size_t) k];
        }

        hrtfCrossfadeOldGain = oldEnd;
        hrtfCrossfadeNewGain = newEnd;

        if (hrtfCrossfadeBlocks >= hrtfCrossfadeBlockCount)
        {
            hrtfCrossfadeActive = false;
            hrtfRendererBusy.store (false, std::memory_order_release);
        }
    }

    const auto channels = writableOutputChannels (buffer);
    if (channels > 0)
        buffer.copyFrom (0, 0, hrtfOutputLeft.data(), numSamples);
    if (channels > 1)
        buffer.copyFrom (1, 0, hrtfOutputRight.data(), numSamples);
}

void MorvaneProcessor::takeUpHrtfRendererWithoutCrossfade()
{
    // Nothing was heard through the renderers this block, so there is nothing to fade from.
    lastUsedHrtfRenderer = blockHrtfRenderer;
    hrtfCrossfadeActive = false;
    hrtfRendererInUse.store (blockHrtfRenderer, std::memory_order_release);
    hrtfRendererBusy.store (false, std::memory_order_release);
}

void MorvaneProcessor::renderAmbisonic (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                                        const ObjectValues& distanceGains, int order)
{
    order = juce::jlimit (1, SphericalHarmonics::maxOrder, order);
    const auto channelCount = std::min (SphericalHarmonics::channelsForOrder (order), SphericalHarmonics::numChannels);

    if (order != ambisonicWeightsOrder)
    {
        for (int m = 0; m <= order; ++m)
            ambisonicOrderWeights[(size_t) m] = std::cos ((float) m * pi / (float) (2 * order + 2));
        ambisonicWeightsOrder = order;
    }

    for (int i = 0; i < numObjects; ++i)
    {
        auto& coefficients = ambisonicCoefficients[(size_t) i];
        coefficients.fill (0.0f);

        const auto& position = positions[(size_t) i];
        if (! position.enabled && tapFadeGains[(size_t) i] <= 0.0f)
            continue;

        allPassBank.update (i, position.distance, order);

        const auto azimuth = position.azimuth * degreesToRadians;
        const auto elevation = position.elevation * degreesToRadians;
        for (int k = 0; k < channelCount; ++k)
            coefficients[(size_t) k] = realSphericalHarmonics (k, azimuth, elevation)
                                       * ambisonicOrderWeights[(size_t) SphericalHarmonics::orderOfChannel (k)];
    }

    const auto channels = std::min (channelCount, writableOutputChannels (buffer));
    auto* const* outputs = buffer.getArrayOfWritePointers();
    const auto scale = interpolationScale (numSamples);
    std::array<float, SphericalHarmonics::numChannels> sums {};

    renderTaps (
        numSamples,
        [&] (int i, int n, float y, float fade) {
            const auto f = (float) n * scale;
            const auto d = glide (previousDistanceGains[(size_t) i], distanceGains[(size_t) i], f) * y * fade;
            const auto& previous = previousAmbisonicCoefficients[(size_t) i];
            const auto& current = ambisonicCoefficients[(size_t) i];

            sums[0] += d * glide (previous[0], current[0], f);
            for (int m = 1; m <= order; ++m)
            {
                const auto q = allPassBank.processSample (i, m, d);
                const auto last = std::min (SphericalHarmonics::channelsForOrder (m), channelCount);
                for (int k = m * m; k < last; ++k)
                    sums[(size_t) k] += q * glide (previous[(size_t) k], current[(size_t) k], f);
            }
        },
        [&] (int n) {
            for (int k = 0; k < channels; ++k)
                outputs[k][n] = sums[(size_t) k];
            std::fill_n (sums.begin(), channelCount, 0.0f);
        });

    previousAmbisonicCoefficients = ambisonicCoefficients;
    previousDistanceGains = distanceGains;
}
