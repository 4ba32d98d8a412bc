#include "processor/MorvaneProcessor.h"

#include "engine/Angles.h"
#include "engine/Saturation.h"
#include "engine/StereoPanner.h"

#include <algorithm>
#include <array>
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

// outputs[j][n] += x[n] · glide (from[j], to[j], n · scale) for Count outputs in one pass over x.
// The outputs are distinct buffers, none of them x.
template <int Count>
void addGlidingInto (const float* x, float* const* outputs, const float* from, const float* to, int numSamples, float scale)
{
    std::array<float*, (std::size_t) Count> o {};
    std::array<float, (std::size_t) Count> start {}, change {};
    for (std::size_t j = 0; j < (std::size_t) Count; ++j)
    {
        o[j] = outputs[j];
        start[j] = from[j];
        change[j] = to[j] - from[j];
    }

#pragma GCC ivdep
    for (int n = 0; n < numSamples; ++n)
    {
        const auto f = (float) n * scale;
        const auto xn = x[n];
        for (std::size_t j = 0; j < (std::size_t) Count; ++j)
            o[j][n] += xn * (start[j] + f * change[j]);
    }
}

// addGlidingInto for any number of outputs, eight or four at a time: each output gets the same
// sum as from a pass of its own.
void addGliding (const float* x, float* const* outputs, const float* from, const float* to, int count, int numSamples, float scale)
{
    constexpr int wideGroup = 8, group = 4;
    auto j = 0;
    for (; j + wideGroup <= count; j += wideGroup)
        addGlidingInto<wideGroup> (x, outputs + j, from + j, to + j, numSamples, scale);
    for (; j + group <= count; j += group)
        addGlidingInto<group> (x, outputs + j, from + j, to + j, numSamples, scale);
    switch (count - j)
    {
        case 3: addGlidingInto<3> (x, outputs + j, from + j, to + j, numSamples, scale); break;
        case 2: addGlidingInto<2> (x, outputs + j, from + j, to + j, numSamples, scale); break;
        case 1: addGlidingInto<1> (x, outputs + j, from + j, to + j, numSamples, scale); break;
        default: break;
    }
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
            s[n] = fade[n] * y[n] * glide (previousDistance, distance, (float) n * scale);

        // The LFE sum glides from 1 to 1, which adds s exactly. Most panners feed few speakers:
        // a speaker silent at both ends would only add zeros.
        std::array<float*, SpeakerLayout::maxSpeakers + 1> sums {};
        std::array<float, SpeakerLayout::maxSpeakers + 1> from {}, to {};
        sums[0] = lfeSum;
        from[0] = 1.0f;
        to[0] = 1.0f;
        auto count = 1;
        const auto& previous = previousSpeakerGains[(size_t) i];
        const auto& current = speakerGains[(size_t) i];
        for (int j = 0; j < speakerCount; ++j)
            if (previous[(size_t) j] != 0.0f || current[(size_t) j] != 0.0f)
            {
                sums[(size_t) count] = sumAt (j);
                from[(size_t) count] = previous[(size_t) j];
                to[(size_t) count] = current[(size_t) j];
                ++count;
            }
        addGliding (s, sums.data(), from.data(), to.data(), count, numSamples, scale);
    });

    for (int j = 0; j < speakerCount; ++j)
        if (auto* output = speakerOutputs[(size_t) j])
            std::copy_n (sumAt (j), numSamples, output);
    if (lfeOutput != nullptr)
    {
        // A copy of the filter, whose state then stays in registers: the stores to the output
        // could otherwise be writing the member's state.
        auto lowPass = lfeLowPass;
        for (int n = 0; n < numSamples; ++n)
            lfeOutput[n] = lowPass.processSample (lfeSum[n]) * lfeGain;
        lfeLowPass = lowPass;
    }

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
        realSphericalHarmonics (channelCount, azimuth, elevation, coefficients.data());
        for (int k = 0; k < channelCount; ++k)
            coefficients[(size_t) k] *= ambisonicOrderWeights[(size_t) SphericalHarmonics::orderOfChannel (k)];
    }

    const auto channels = std::min (channelCount, writableOutputChannels (buffer));
    auto* const* outputs = buffer.getArrayOfWritePointers();
    const auto scale = interpolationScale (numSamples);

    // Up to four taps' signals and their orders' near-field filtered signals: the filters of
    // several taps run side by side (four in the lanes of a vector where the sums have room for
    // four), which keeps the processor busy where one tap's few orders would leave it waiting on
    // each sample's recursion.
    constexpr int maximumGroup = 4;
    const auto signalsPerTap = order + 1;
    const auto group = maximumGroup * signalsPerTap <= renderSumChannels ? maximumGroup : 2;
    static_assert (2 * (SphericalHarmonics::maxOrder + 1) <= renderSumChannels, "room for two taps' signals");
    const auto signalOf = [&] (int slot, int m) { return renderSums.data() + (size_t) (slot * signalsPerTap + m) * (size_t) numSamples; };
    std::array<std::array<float*, SphericalHarmonics::maxOrder>, maximumGroup> filtered {};
    for (int slot = 0; slot < group; ++slot)
        for (int m = 1; m <= order; ++m)
            filtered[(size_t) slot][(size_t) m - 1] = signalOf (slot, m);

    // The buffer was cleared: each channel sums its taps in place, tap by tap in order, the
    // channels of an order in one pass over its signal.
    const auto encode = [&] (int i, int slot) {
        const auto* previous = previousAmbisonicCoefficients[(size_t) i].data();
        const auto* current = ambisonicCoefficients[(size_t) i].data();
        for (int m = 0; m <= order; ++m)
        {
            const auto first = m * m;
            const auto last = std::min (SphericalHarmonics::channelsForOrder (m), channels);
            if (last > first)
                addGliding (signalOf (slot, m), outputs + first, previous + first, current + first, last - first, numSamples, scale);
        }
    };

    std::array<int, maximumGroup> waiting {};
    auto waitingCount = 0;
    const auto filterAndEncodeWaiting = [&] {
        auto slot = 0;
        if (waitingCount == maximumGroup)
        {
            allPassBank.processOrders (waiting, order, { signalOf (0, 0), signalOf (1, 0), signalOf (2, 0), signalOf (3, 0) },
                                       { filtered[0].data(), filtered[1].data(), filtered[2].data(), filtered[3].data() }, numSamples);
            slot = maximumGroup;
        }
        for (; slot + 1 < waitingCount; slot += 2)
            allPassBank.processOrders (waiting[(size_t) slot], waiting[(size_t) slot + 1], order, signalOf (slot, 0), signalOf (slot + 1, 0),
                                       filtered[(size_t) slot].data(), filtered[(size_t) slot + 1].data(), numSamples);
        if (slot < waitingCount)
            allPassBank.processOrders (waiting[(size_t) slot], order, signalOf (slot, 0), filtered[(size_t) slot].data(), numSamples);

        for (slot = 0; slot < waitingCount; ++slot)
            encode (waiting[(size_t) slot], slot);
        waitingCount = 0;
    };

    renderTaps (numSamples, [&] (int i, const float* y, const float* fade) {
        auto* d = signalOf (waitingCount, 0);
        const auto from = previousDistanceGains[(size_t) i], to = distanceGains[(size_t) i];
        for (int n = 0; n < numSamples; ++n)
            d[n] = glide (from, to, (float) n * scale) * y[n] * fade[n];

        waiting[(size_t) waitingCount++] = i;
        if (waitingCount == group)
            filterAndEncodeWaiting();
    });
    filterAndEncodeWaiting();

    previousAmbisonicCoefficients = ambisonicCoefficients;
    previousDistanceGains = distanceGains;
}
