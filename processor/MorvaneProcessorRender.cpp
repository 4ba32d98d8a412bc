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

void MorvaneProcessor::advanceDelayLine (int numSamples)
{
    // The smoothed values of every sample first: none of them depends on the line.
    auto* delays = blockDelaySamples.data();
    auto* spans = blockSpans.data();
    auto* inputGains = blockInputGains.data();
    auto* feedbacks = blockFeedbacks.data();
    const auto fill = [numSamples] (LinearSmoother& smoother, float* values) {
        if (! smoother.isSmoothing())
            std::fill_n (values, numSamples, smoother.getTargetValue());
        else
            for (int n = 0; n < numSamples; ++n)
                values[n] = smoother.getNextValue();
    };
    fill (delayTimeSmoother, delays);
    for (int n = 0; n < numSamples; ++n)
        delays[n] *= samplesPerMs;
    auto* wobbleDepths = tapPositions.data(); // scratch until the taps read, like the feedback's below
    fill (wobbleAmountSmoother, wobbleDepths);
    wobble.scaleBlock (wobbleDepths, currentWobbleMorph, delays, numSamples);
    fill (tapSpanSmoother, spans);
    fill (inputGainSmoother, inputGains);
    fill (feedbackSmoother, feedbacks);

    // The feedback read at sample n comes after the write of sample n. Unless the delay is very
    // short, it lies further back than the block's writes reach, and the whole block is read first.
    auto* reads = feedbackReads.data();
    const auto readAhead = feedbackPath.readBlockAhead (delayLine, spans, delays, reads, tapPositions.data(), tapSignal.data(), numSamples);
    const auto feedBack = [&] (int n, float read) {
        if (! feedbackPath.saturate (filterBank.processGlobal (read), feedbacks[n]))
            filterBank.resetGlobal();
    };

    // The feedback is mono and goes into both lines.
    if (! readAhead)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto fed = feedbacks[n] * feedbackPath.getLastFeedbackSample();
            delayLine.writeDelayLine (softClip (writeGain * (inputGains[n] * inputLeft[(size_t) n] + fed)),
                                      softClip (writeGain * (inputGains[n] * inputRight[(size_t) n] + fed)));
            feedBack (n, feedbackPath.readCrossfaded (delayLine, spans[n], delays[n]));
        }
        return;
    }

    // The loop's recursion alone, sample by sample; then the writes, which only follow it.
    auto* lastFeedbacks = tapPositions.data();
    if (filterBank.userFiltersOff())
    {
        // The filters' states stand still while they are off: clearing them after the block is
        // clearing them at the sample that asked for it.
        if (! feedbackPath.saturateBlock (reads, feedbacks, lastFeedbacks, numSamples))
            filterBank.resetGlobal();
    }
    else
        for (int n = 0; n < numSamples; ++n)
        {
            lastFeedbacks[n] = feedbackPath.getLastFeedbackSample();
            feedBack (n, reads[n]);
        }

    auto* writeLeft = tapSignal.data();
    auto* writeRight = tapFades.data();
    const auto* left = inputLeft.data();
    const auto* right = inputRight.data();
    for (int n = 0; n < numSamples; ++n)
    {
        const auto fed = feedbacks[n] * lastFeedbacks[n];
        writeLeft[n] = softClip (writeGain * (inputGains[n] * left[n] + fed));
        writeRight[n] = softClip (writeGain * (inputGains[n] * right[n] + fed));
    }
    delayLine.writeBlock (writeLeft, writeRight, numSamples);
}

void MorvaneProcessor::readTap (int tap, int numSamples)
{
    const auto i = (size_t) tap;
    auto* fades = tapFades.data();
    auto* y = tapSignal.data();

    auto fade = tapFadeGains[i];
    const auto target = tapFadeTargets[i];
    if (fade == target)
        std::fill_n (fades, numSamples, fade);
    else
        for (int n = 0; n < numSamples; ++n)
        {
            if (fade < target)
                fade = std::min (target, fade + tapFadeStep);
            else if (fade > target)
                fade = std::max (target, fade - tapFadeStep);
            fades[n] = fade;
        }
    tapFadeGains[i] = fade;

    const auto channel = blockInputChannels[i] == leftOnly    ? StereoDelayLine::ReadChannel::left
                         : blockInputChannels[i] == rightOnly ? StereoDelayLine::ReadChannel::right
                                                              : StereoDelayLine::ReadChannel::mono;
    delayLine.readBlock (channel, tapReadPositions.data() + i * (size_t) numSamples, y, numSamples);

    // Run even while the tap is silent, so that its pitch shifter and filters keep running.
    tapPitchShifters[i].processBlock (y, numSamples, blockPitchShifts[i]);
    filterBank.processAirAndTapBlock (tap, y, numSamples);

    // The peak in lanes: a maximum does not depend on the order it is taken in.
    constexpr int lanes = 8;
    std::array<float, lanes> peaks;
    peaks.fill (tapLevelAccumulator[i]);
    auto n = 0;
    for (; n + lanes <= numSamples; n += lanes)
        for (int j = 0; j < lanes; ++j)
            peaks[(size_t) j] = std::max (peaks[(size_t) j], std::abs (y[n + j]));
    for (; n < numSamples; ++n)
        peaks[0] = std::max (peaks[0], std::abs (y[n]));
    tapLevelAccumulator[i] = *std::max_element (peaks.begin(), peaks.end());
}

template <typename AddTap>
void MorvaneProcessor::renderTaps (int numSamples, AddTap&& addTap)
{
    // The feedback only reads the line, and the taps only read it too: the whole block can be
    // written first, each tap then reads its positions as they stood sample by sample.
    advanceDelayLine (numSamples);

    // The read rate glides across the block; the drift is its running sum.
    DopplerTracker::positionTaps (tapDrift, tapReadRateStart, tapReadRateEnd, blockDelaySamples.data(),
                                  delayLine.blockReadLimit (numSamples), tapReadPositions.data(), numSamples);
    for (int i = 0; i < numObjects; ++i)
    {
        const auto wasSounding = tapFadeGains[(size_t) i] > 0.0f;
        readTap (i, numSamples);
        // The fade moves one way within a block, so it is above 0 somewhere iff it is at one end.
        if (wasSounding || tapFadeGains[(size_t) i] > 0.0f)
            addTap (i, (const float*) tapSignal.data(), (const float*) tapFades.data());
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
    // One sum per speaker, then the LFE's.
    const auto sumAt = [&] (int j) { return renderSums.data() + (size_t) j * (size_t) numSamples; };
    std::fill_n (renderSums.begin(), (size_t) (speakerCount + 1) * (size_t) numSamples, 0.0f);
    auto* lfeSum = sumAt (speakerCount);

    renderTaps (numSamples, [&] (int i, const float* y, const float* fade) {
        const auto previousDistance = previousDistanceGains[(size_t) i];
        const auto distance = distanceGains[(size_t) i];
        auto* s = tapPositions.data(); // the positions are read already
        for (int n = 0; n < numSamples; ++n)
        {
            s[n] = fade[n] * y[n] * glide (previousDistance, distance, (float) n * scale);
            lfeSum[n] += s[n];
        }

        const auto& previous = previousSpeakerGains[(size_t) i];
        const auto& current = speakerGains[(size_t) i];
        for (int j = 0; j < speakerCount; ++j)
        {
            auto* sum = sumAt (j);
            const auto from = previous[(size_t) j], to = current[(size_t) j];
            // Most panners feed few speakers: a speaker silent at both ends would only add zeros.
            if (from == 0.0f && to == 0.0f)
                continue;
            for (int n = 0; n < numSamples; ++n)
                sum[n] += s[n] * glide (from, to, (float) n * scale);
        }
    });

    for (int j = 0; j < speakerCount; ++j)
        if (auto* output = speakerOutputs[(size_t) j])
            std::copy_n (sumAt (j), numSamples, output);
    if (lfeOutput != nullptr)
        for (int n = 0; n < numSamples; ++n)
            lfeOutput[n] = lfeLowPass.processSample (lfeSum[n]) * lfeGain;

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
    auto* left = renderSums.data();
    auto* right = left + numSamples;
    std::fill_n (left, 2 * numSamples, 0.0f);

    renderTaps (numSamples, [&] (int i, const float* y, const float* fade) {
        const auto fromLeft = previousLeft[(size_t) i], toLeft = gainsLeft[(size_t) i];
        const auto fromRight = previousRight[(size_t) i], toRight = gainsRight[(size_t) i];
        for (int n = 0; n < numSamples; ++n)
        {
            const auto f = (float) n * scale;
            left[n] += fade[n] * y[n] * glide (fromLeft, toLeft, f);
            right[n] += fade[n] * y[n] * glide (fromRight, toRight, f);
        }
    });

    if (outputLeft != nullptr)
        std::copy_n (left, numSamples, outputLeft);
    if (outputRight != nullptr)
        std::copy_n (right, numSamples, outputRight);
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
    renderTaps (numSamples, [&] (int i, const float* y, const float* fade) {
        auto* tapBuffer = hrtfTapBuffers.data() + (size_t) i * stride;
        const auto from = previousDistanceGains[(size_t) i], to = distanceGains[(size_t) i];
        for (int n = 0; n < numSamples; ++n)
            tapBuffer[n] = glide (from, to, (float) n * scale) * y[n] * fade[n];
    });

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
    // The buffer was cleared: each channel sums its taps in place.
    const auto addInto = [&] (int k, const float* x, float from, float to) {
        if (k >= channels)
            return;
        auto* output = outputs[k];
        for (int n = 0; n < numSamples; ++n)
            output[n] += x[n] * glide (from, to, (float) n * scale);
    };

    renderTaps (numSamples, [&] (int i, const float* y, const float* fade) {
        auto* d = tapPositions.data(); // the positions are read already
        const auto from = previousDistanceGains[(size_t) i], to = distanceGains[(size_t) i];
        for (int n = 0; n < numSamples; ++n)
            d[n] = glide (from, to, (float) n * scale) * y[n] * fade[n];

        // Order m's near-field filtered signal.
        std::array<float*, SphericalHarmonics::maxOrder> q {};
        for (int m = 1; m <= order; ++m)
            q[(size_t) m - 1] = renderSums.data() + (size_t) (m - 1) * (size_t) numSamples;
        allPassBank.processOrders (i, order, d, q.data(), numSamples);

        const auto& previous = previousAmbisonicCoefficients[(size_t) i];
        const auto& current = ambisonicCoefficients[(size_t) i];
        addInto (0, d, previous[0], current[0]);
        for (int m = 1; m <= order; ++m)
        {
            const auto last = std::min (SphericalHarmonics::channelsForOrder (m), channelCount);
            for (int k = m * m; k < last; ++k)
                addInto (k, q[(size_t) m - 1], previous[(size_t) k], current[(size_t) k]);
        }
    });

    previousAmbisonicCoefficients = ambisonicCoefficients;
    previousDistanceGains = distanceGains;
}
