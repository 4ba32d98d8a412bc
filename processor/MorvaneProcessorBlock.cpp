/*
 * Renders one audio block. processBlock reads each parameter once, moves the objects, turns their
 * positions into gains or binaural cues, and hands these to one renderer chosen by output format.
 * Smoothers, tap fades, Doppler drift and fade levels live in members and carry on from block to
 * block, so the steps depend on their order: the input is copied out before the shared buffer is
 * cleared, a requested clear runs before rendering, and the output stage comes last, adding dry
 * signal, saturation and fades. Parameters arrive through relaxed atomics, and object levels leave
 * the same way.
 */
#include "processor/MorvaneProcessor.h"

#include "engine/Angles.h"
#include "engine/HeadModelProfiles.h"
#include "engine/OutputFormatTable.h"
#include "engine/Saturation.h"
#include "engine/TempoSyncedDelay.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr float degreesToRadians = SourceDirection::degreesToRadians;
constexpr float halfPi = Angles::halfPi;
constexpr float switchThreshold = 0.5f;
// A gain at or below this counts as off: rawGainParameter returns exactly 0 for it, where the
// formula would still give 0.00001.
constexpr float silentGainDb = -100.0f;
// This is 1/20, for amplitude rather than power: -6 dB gives 10 to the power of -0.3, about 0.5.
constexpr float decibelsToExponent = 0.05f;
constexpr float minimumDopplerAmount = 0.001f;
// The output stage leaves channels from the 65th on alone.
constexpr int maximumOutputStageChannels = 64;

// Distance gain of a rendered object: 4 at the centre, 1/4.25 at the edge.
float distanceGainFor (float distance)
{
    // The gain is 1 at distance 0.1875, since 4 * 0.1875 + 0.25 = 1. The floor of 0.1 acts only on
    // distances below zero, where it keeps the divisor positive and the gain at 10 or less.
    return 1.0f / std::max (0.1f, 4.0f * distance + 0.25f);
}
} // namespace

// Returns the value in the parameter's own units, not the host's 0 to 1. The pointer is used
// unchecked, so cacheParameterPointers must have run. Relaxed order is enough because each value
// is used by itself and guards no other data.
float MorvaneProcessor::rawParameter (GlobalParameter parameter) const
{
    return globalParameterPointers[(size_t) parameter]->load (std::memory_order_relaxed);
}

float MorvaneProcessor::rawGainParameter (GlobalParameter parameter) const
{
    const auto decibels = rawParameter (parameter);
    return decibels > silentGainDb ? std::pow (10.0f, decibels * decibelsToExponent) : 0.0f;
}

// The tempo stays empty when there is no play head, no position or no tempo in it, and the sync
// mode falls back to 0 without its pointer. Both cases are passed on to TempoSyncedDelay to
// settle. JUCE gives play head data only during processBlock, so a call from prepareToPlay may
// find none.
float MorvaneProcessor::computeTempoSyncedDelay (float noteDivision)
{
    std::optional<double> bpm;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;

    const auto syncMode = syncModePointer != nullptr ? (int) syncModePointer->load (std::memory_order_relaxed) : 0;
    return TempoSyncedDelay::computeDelayMs (bpm, noteDivision, syncMode);
}

// The one source of the delay time in milliseconds: prepareToPlay, restartTransport and the
// per-block target all use it, so a jump and the glide after it aim at the same value.
float MorvaneProcessor::targetDelayMs()
{
    if (rawParameter (tempoSyncParameter) > switchThreshold)
        return computeTempoSyncedDelay (rawParameter (noteDivisionParameter));
    return rawParameter (delayTimeParameter);
}

// Starts the taps afresh after a start or jump of the host's transport. The delay time jumps to
// its target instead of gliding, and the output rises from silence to cover the break. The delay
// line itself keeps its content; only performClear empties it.
void MorvaneProcessor::restartTransport()
{
    for (auto& shifter : tapPitchShifters)
        shifter.reset();
    tapDrift.fill (0.0f);
    transportFadeLevel = 0.0f;
    transportFadeActive = true;
    delayTimeSmoother.setCurrentAndTargetValue (targetDelayMs());
}

// Buffers only grow here. prepareToPlay has already sized them for the announced block, so memory
// is allocated on the audio thread only when a host sends a longer block than it announced.
void MorvaneProcessor::growWorkBuffers (int numSamples)
{
    const auto needed = (size_t) numSamples;
    for (auto* vector : { &inputLeft, &inputRight, &dryLeft, &dryRight, &dryWetValues, &outputGainValues, &hrtfOutputLeft,
                          &hrtfOutputRight, &hrtfFadeOutputLeft, &hrtfFadeOutputRight, &blockDelaySamples, &tapPositions,
                          &blockSpans, &blockInputGains, &blockFeedbacks, &feedbackReads,
                          &tapSignal, &tapFades, &outputFadeGains, &outputWetGains, &outputDryGains })
        if (vector->size() < needed)
            vector->resize (needed);
    if (renderSums.size() < (size_t) renderSumChannels * needed)
        renderSums.resize ((size_t) renderSumChannels * needed);
    if (tapReadPositions.size() < (size_t) numObjects * needed)
        tapReadPositions.resize ((size_t) numObjects * needed);

    // The tap buffers are laid out at a stride of one block: a longer block re-strides them.
    if (hrtfTapStride < numSamples)
    {
        // Samples already in these buffers would lie at the wrong offsets under the new stride, so
        // the whole store is zeroed rather than resized.
        hrtfTapStride = numSamples;
        hrtfTapBuffers.assign ((size_t) numObjects * needed, 0.0f);
    }
}

// The host's buffer can have more channels than the output bus, or fewer, so both counts limit
// what may be written.
int MorvaneProcessor::writableOutputChannels (const juce::AudioBuffer<float>& buffer) const
{
    return std::min (buffer.getNumChannels(), getTotalNumOutputChannels());
}

// Fills inputLeft and inputRight from the block. It must run before delayDry, which may borrow
// inputLeft as silence, and before the buffer is cleared for the wet signal. One input channel
// feeds both sides.
void MorvaneProcessor::mixInput (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto inputs = std::min (buffer.getNumChannels(), getTotalNumInputChannels());
    auto* left = inputLeft.data();
    auto* right = inputRight.data();

    if (inputs <= 0)
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    const auto* channel0 = buffer.getReadPointer (0);
    if (inputs == 1)
    {
        std::copy (channel0, channel0 + numSamples, left);
        std::copy (channel0, channel0 + numSamples, right);
        return;
    }

    const auto* channel1 = buffer.getReadPointer (1);
    // Format 1 keeps the two channels apart. Every other value folds them to their mean, so 0.8
    // and 0.4 put 0.6 on both sides, and equal channels keep their level.
    if (configInputFormat.load (std::memory_order_relaxed) == 1)
    {
        std::copy (channel0, channel0 + numSamples, left);
        std::copy (channel1, channel1 + numSamples, right);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        left[n] = (channel0[n] + channel1[n]) * 0.5f;
        right[n] = left[n];
    }
}

void MorvaneProcessor::delayDry (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The dry path takes the raw input, before the input-format mix and the input gain.
    const auto inputs = std::min (buffer.getNumChannels(), getTotalNumInputChannels());
    // With no inputs, mixInput has just filled inputLeft with zeros, which makes it a ready source
    // of silence of the right length.
    const auto* left = inputs > 0 ? buffer.getReadPointer (0) : inputLeft.data(); // silent without inputs
    const auto* right = inputs > 1 ? buffer.getReadPointer (1) : left;
    dryDelay.process (left, right, dryLeft.data(), dryRight.data(), numSamples);
}

// Empties everything that could still sound. processBlock calls it once the fade-out has reached
// 0, and it leaves fadeLevel there, so the fade-in starts from silence. It needs this block's
// blockHrtfRenderer, smoother targets and tap fade targets to be set already.
void MorvaneProcessor::performClear()
{
    delayLine.clear();
    feedbackPath.clearLastFeedbackSample();

    // Each tap's Doppler history restarts at its preset position, so the clear leaves no movement
    // from the old place to be heard as pitch.
    for (int i = 0; i < numObjects; ++i)
        dopplerTracker.resetTap (i,
                                 presetTapAzimuths[(size_t) i].load (std::memory_order_relaxed),
                                 presetTapElevations[(size_t) i].load (std::memory_order_relaxed),
                                 presetTapDistances[(size_t) i].load (std::memory_order_relaxed));
    tapDrift.fill (0.0f);

    filterBank.reset();
    hrtfRenderers[(size_t) blockHrtfRenderer].reset();
    // The renderer still fading out is the audio thread's too until the crossfade ends.
    if (hrtfCrossfadeActive)
        hrtfRenderers[(size_t) previousHrtfRenderer].reset();
    for (auto& shifter : tapPitchShifters)
        shifter.reset();
    allPassBank.resetStates();
    lfeLowPass.reset();

    // Glides under way end at their targets: nothing is audible at this moment, so the jumps
    // cannot click.
    for (auto* smoother : { &delayTimeSmoother, &dryWetSmoother, &feedbackSmoother, &inputGainSmoother, &outputGainSmoother,
                            &tapSpanSmoother, &wobbleAmountSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    // Taps take their final gain at once, as the fade of the whole output already covers their
    // return.
    tapFadeGains = tapFadeTargets;
    feedbackPath.finishCrossfade();

    // Lowering the request here keeps the next block from starting another fade-out.
    clearRequested.store (false, std::memory_order_relaxed);
    fadeState = fadingInAfterClear;
}

// Works in place: the buffer holds the wet signal on entry and the finished output on return. Wet
// and dry gains follow a sine and cosine, so their squares add up to the squared output gain: at a
// mix of 0.5 both are 0.707 times it. Only the wet part is saturated; the dry signal is added
// after that. It also advances both fades, so it must run once per block.
void MorvaneProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, bool isAmbisonic)
{
    const auto channels = std::min (writableOutputChannels (buffer), maximumOutputStageChannels);
    auto* const* outputs = buffer.getArrayOfWritePointers();
    const auto* left = dryLeft.data();
    const auto* right = dryRight.data();

    // Every channel in one loop, with the fade, wet and dry gains of sample n. A channel whose
    // wet signal stays small throughout (most but the front pair, which carry the dry signal)
    // takes the saturation's shorter form, which gives the same values.
    const auto mixChannels = [&] (auto fadeAt, auto wetAt, auto dryAt) {
        const auto mixChannel = [&] (int c, auto saturate) {
            auto* samples = outputs[c];
            // An ambisonic output gets the dry signal as a mono mean in channel 0 only. Other
            // formats put dry left and right in channels 0 and 1.
            if (c == 0 && isAmbisonic)
                for (int n = 0; n < numSamples; ++n)
                    samples[n] = fadeAt (n) * (dryAt (n) * (left[n] + right[n]) * 0.5f + saturate (wetAt (n) * samples[n]));
            else if (c <= 1 && ! isAmbisonic)
            {
                const auto* dry = c == 0 ? left : right;
                for (int n = 0; n < numSamples; ++n)
                    samples[n] = fadeAt (n) * (dryAt (n) * dry[n] + saturate (wetAt (n) * samples[n]));
            }
            else
                for (int n = 0; n < numSamples; ++n)
                    samples[n] = fadeAt (n) * saturate (wetAt (n) * samples[n]);
        };

        for (int c = 0; c < channels; ++c)
        {
            const auto* samples = outputs[c];
            auto large = 0;
            // The limit is tested on the sample after the wet gain, the same value that saturate
            // receives; the fade is left out because it is applied later.
            for (int n = 0; n < numSamples; ++n)
                large |= ! (std::abs (wetAt (n) * samples[n]) <= smallOutputLimit) ? 1 : 0; // a NaN counts as large
            if (large == 0)
                mixChannel (c, [] (float x) { return saturateSmallOutput (x); });
            else
                mixChannel (c, [] (float x) { return saturateOutput (x); });
        }
    };

    // Mostly nothing fades and the wet and dry gains hold for the whole block: the gains are then
    // two numbers, and the fade is 1 (a product that changes nothing).
    if (fadeState == noFade && ! transportFadeActive)
    {
        const auto dw = dryWetValues[0];
        const auto og = outputGainValues[0];
        auto changes = 0;
        // Each value is compared with the first, not with its neighbour, so even a slow glide
        // counts as a change and takes the per-sample path.
        for (int n = 1; n < numSamples; ++n)
            changes |= (dryWetValues[(size_t) n] != dw ? 1 : 0) | (outputGainValues[(size_t) n] != og ? 1 : 0);

        if (changes == 0)
        {
            const auto wet = std::sin (halfPi * dw) * og;
            const auto dry = std::cos (halfPi * dw) * og;
            mixChannels ([] (int) { return 1.0f; }, [wet] (int) { return wet; }, [dry] (int) { return dry; });
            return;
        }
    }

    auto* fadeGains = outputFadeGains.data();
    auto* wetGains = outputWetGains.data();
    auto* dryGains = outputDryGains.data();

    // The gains of each sample first, then every channel in one loop.
    for (int n = 0; n < numSamples; ++n)
    {
        // The clear fade and the transport fade multiply, so they can overlap: at 0.5 each, the
        // output is at 0.25.
        float g = 1.0f;
        if (fadeState == fadingOutForClear)
        {
            // The state stays at fading out once the level is 0, and the clear itself waits for
            // the next block. At 48 kHz the step is 1/240: with blocks of 64 samples the level
            // reaches 0 in the fourth block and performClear runs in the fifth.
            fadeLevel = std::max (0.0f, fadeLevel - fadeStep);
            g = fadeLevel;
        }
        else if (fadeState == fadingInAfterClear)
        {
            fadeLevel = std::min (1.0f, fadeLevel + fadeStep);
            g = fadeLevel;
            if (fadeLevel >= 1.0f)
                fadeState = noFade;
        }

        if (transportFadeActive)
        {
            transportFadeLevel = std::min (1.0f, transportFadeLevel + transportFadeStep);
            g *= transportFadeLevel;
            if (transportFadeLevel >= 1.0f)
                transportFadeActive = false;
        }

        const auto dw = dryWetValues[(size_t) n];
        // The test for n == 0 must come first: it fills the first entry and keeps the later
        // comparisons from reading before the start of the arrays.
        const auto og = outputGainValues[(size_t) n];
        // The gains glide over a few blocks and then hold: the sine and cosine repeat.
        if (n == 0 || dw != dryWetValues[(size_t) n - 1] || og != outputGainValues[(size_t) n - 1])
        {
            wetGains[n] = std::sin (halfPi * dw) * og;
            dryGains[n] = std::cos (halfPi * dw) * og;
        }
        else
        {
            wetGains[n] = wetGains[n - 1];
            dryGains[n] = dryGains[n - 1];
        }
        fadeGains[n] = g;
    }

    mixChannels ([fadeGains] (int n) { return fadeGains[n]; }, [wetGains] (int n) { return wetGains[n]; },
                 [dryGains] (int n) { return dryGains[n]; });
}

// The order matters throughout: smoother targets before a clear, tap fade targets before the test
// for silence, the input copied before the buffer is cleared.
void MorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    if (delayLine.isEmpty() || numSamples <= 0)
    {
        // Output channels without an input arrive holding whatever the wrapper's scratch memory
        // held; the input channels pass through untouched.
        for (auto channel = getTotalNumInputChannels(); channel < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
            buffer.clear (channel, 0, numSamples);
        return;
    }

    growWorkBuffers (numSamples);

    // Transport: a start or a jump restarts the taps and fades the whole output in.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
        {
            const auto isPlaying = position->getIsPlaying();
            // A host that gives no sample position yields -1. The jump test then stays out of
            // play, and only a change from stopped to playing restarts the taps.
            const auto t = position->getTimeInSamples().orFallback (-1);
            // A difference of up to one block is tolerated. With 512 samples, a position 300
            // samples off the expected one plays on, while one 600 off counts as a jump.
            if (isPlaying && (! wasPlaying || (t >= 0 && std::abs (t - expectedPlayPosition) > numSamples)))
                restartTransport();

            wasPlaying = isPlaying;
            expectedPlayPosition = t + numSamples;
        }

    // A request that arrives during the fade-in turns it round from the level already reached,
    // since fadeLevel is left as it is.
    if (clearRequested.load (std::memory_order_acquire) && fadeState != fadingOutForClear)
        fadeState = fadingOutForClear;

    // Global parameters, read once.
    tapLevelAccumulator.fill (0.0f);
    const auto hrtfProfile = configHrtfProfile.load (std::memory_order_relaxed);

    airAbsorptionOn = rawParameter (airAbsorptionParameter) > switchThreshold;
    // True only in the block where the switch flips, which tells the air filters apart from those
    // of a tap that merely moved.
    const auto airChanged = airAbsorptionOn != airAbsorptionWasOn;
    airAbsorptionWasOn = airAbsorptionOn;

    // The amount is a percentage, so 50 becomes 0.5. Switching wobble off sets the target to 0,
    // which lets it glide out instead of stopping dead.
    wobbleAmountSmoother.setTargetValue (rawParameter (wobbleEnabledParameter) > switchThreshold
                                             ? rawParameter (wobbleAmountParameter) * 0.01f
                                             : 0.0f);
    currentWobbleMorph = rawParameter (wobbleMorphParameter);
    delayTimeSmoother.setTargetValue (targetDelayMs());
    dryWetSmoother.setTargetValue (rawParameter (dryWetParameter));
    feedbackSmoother.setTargetValue (rawParameter (feedbackParameter));
    inputGainSmoother.setTargetValue (rawGainParameter (inputGainParameter));
    outputGainSmoother.setTargetValue (rawGainParameter (outputGainParameter));
    filterBank.update (sampleRate,
                       rawParameter (filterLPParameter),
                       rawParameter (filterHPParameter),
                       rawParameter (filterLPQParameter),
                       rawParameter (filterHPQParameter),
                       rawParameter (filterEnabledParameter) > switchThreshold);
    samplesPerMs = (float) (sampleRate * 0.001);

    // Format and algorithm.
    const auto& outputLayout = takeUpOutputLayout();
    const auto formatId = outputLayout.formatId;
    const auto panningContext = outputLayout.makePanningContext();
    // An id outside the table leaves the row null, and the block is then neither stereo nor
    // ambisonic. The row is read later only when isAmbisonic is true, which implies that it
    // exists.
    const auto* formatRow = formatId >= 0 && formatId < numOutputFormats ? &outputFormats[(size_t) formatId] : nullptr;
    const auto isBinaural = formatId == OutputFormatIds::binaural;
    const auto isStereo = formatRow != nullptr && formatRow->isStereo;
    const auto isAmbisonic = formatRow != nullptr && formatRow->isAmbisonic;

    const auto algorithmId = configAlgorithm.load (std::memory_order_relaxed);
    // The setting also holds the ids of the stereo modes, so it is limited to the speaker range
    // before it is used as an index.
    auto* algorithm = algorithms[(size_t) juce::jlimit (0, AlgorithmIds::numSpeakerAlgorithms - 1, algorithmId)];
    if (! isBinaural && ! isStereo && ! algorithm->supportsLayout (outputLayout.layout))
        algorithm = &vbapAlgorithm;

    // Read once, so that rendering and a possible clear in this block use the same renderer even
    // if the active one changes meanwhile.
    blockHrtfRenderer = activeHrtfRenderer.load (std::memory_order_acquire);
    auto useHrtf = false;
    if (isBinaural)
    {
        // The audio thread only posts the profile it wants, as loading happens on the message
        // thread. Until a data set is there, useHrtf stays false and the direct binaural cues fill
        // in.
        requestedHrtfProfile.store (hrtfProfile, std::memory_order_relaxed);
        useHrtf = hrtfRenderers[(size_t) blockHrtfRenderer].hasDataSet();
    }

    // Motion.
    const auto blockSeconds = (float) (numSamples / sampleRate);
    // Every object's motion advances, including that of disabled ones, so a path keeps its timing
    // while its object is off.
    for (int i = 0; i < numObjects; ++i)
    {
        const auto& object = objectParameterPointers[(size_t) i];
        MotionInput input;
        input.shape = juce::roundToInt (trajectoryShapePointers[(size_t) i]->load (std::memory_order_relaxed));
        input.speed = trajectorySpeedPointers[(size_t) i]->load (std::memory_order_relaxed);
        input.forward = trajectoryDirectionPointers[(size_t) i]->load (std::memory_order_relaxed) < switchThreshold;
        input.baseAzimuth = object.azimuth->load (std::memory_order_relaxed);
        input.baseElevation = object.elevation->load (std::memory_order_relaxed);
        input.baseDistance = object.distance->load (std::memory_order_relaxed);
        input.heldByOsc = oscHoldFlags[(size_t) i].load (std::memory_order_relaxed);
        trajectoryEngine.advance (i, input, blockSeconds);
    }

    // Positions, gains and cues.
    ObjectPositions positions {};
    ObjectValues distanceGains {};
    ObjectSpeakerGains speakerGains {};
    ObjectCues cues {};
    std::array<SourceDirection, numObjects> directions {};
    std::array<bool, numObjects> sounding {};
    const BinauralContext binauralContext { hrtfProfile, sampleRate, headModelProfiles.data() };
    int lastActive = -1;

    for (int i = 0; i < numObjects; ++i)
    {
        const auto& object = objectParameterPointers[(size_t) i];
        auto& position = positions[(size_t) i];
        const auto enabled = object.enabled->load (std::memory_order_relaxed) > switchThreshold;
        // The switch sets only the target of the tap's fade. The test below keeps a disabled
        // object in play until its gain has reached 0, so it fades out instead of being cut off.
        tapFadeTargets[(size_t) i] = enabled ? 1.0f : 0.0f;
        position.enabled = enabled;

        if (trajectoryEngine.isMoving (i))
        {
            const auto current = trajectoryEngine.getCurrentPosition (i);
            position.azimuth = current.azimuth;
            position.elevation = current.elevation;
            position.distance = current.distance;
        }
        else
        {
            position.azimuth = object.azimuth->load (std::memory_order_relaxed);
            position.elevation = object.elevation->load (std::memory_order_relaxed);
            position.distance = object.distance->load (std::memory_order_relaxed);
        }

        blockInputChannels[(size_t) i] = (int) object.inputChannel->load (std::memory_order_relaxed);
        blockPitchShifts[(size_t) i] = object.pitchShift->load (std::memory_order_relaxed);

        if (! enabled && tapFadeGains[(size_t) i] <= 0.0f)
            continue;

        sounding[(size_t) i] = true;
        // An object that is still fading out counts here too, so the feedback span does not shrink
        // before its tap is silent.
        lastActive = i;
        distanceGains[(size_t) i] = distanceGainFor (position.distance);
        auto& direction = directions[(size_t) i];
        direction = { position.azimuth * degreesToRadians, position.elevation * degreesToRadians, position.distance };

        if (isBinaural)
        {
            // Exactly one kind of result is computed per object: cues for direct binaural, gains
            // for speakers. The HRTF, stereo and ambisonic renderers take the positions instead.
            if (! useHrtf)
                cues[(size_t) i] = directBinauralAlgorithm.computeBinauralCues (direction, binauralContext);
        }
        else if (! isAmbisonic && ! isStereo)
        {
            algorithm->computeGains (direction, panningContext, speakerGains[(size_t) i].data(), outputLayout.layout.speakerCount);
        }
    }

    // Doppler and air absorption.
    for (int i = 0; i < numObjects; ++i)
    {
        if (! sounding[(size_t) i])
        {
            // A silent object drops its pitch, drift and air filter state, so that nothing of its
            // earlier path remains when it is switched on again.
            dopplerTracker.blockStartPitch[(size_t) i] = 0.0f;
            tapDrift[(size_t) i] = 0.0f;
            filterBank.resetAirFilter (i);
            continue;
        }

        const auto& direction = directions[(size_t) i];
        const auto dopplerAmount = objectParameterPointers[(size_t) i].dopplerAmount->load (std::memory_order_relaxed);
        if (dopplerAmount < minimumDopplerAmount)
            tapDrift[(size_t) i] = 0.0f;

        dopplerTracker.update (i, direction.azimuth, direction.elevation, direction.distance, dopplerAmount, blockSeconds);
        // The tracker is brought up to date before the air filter, which reads its moved flag for
        // this object.
        dopplerTracker.smoothPitch (i);
        filterBank.updateAirAbsorption (i, sampleRate, direction.distance, airAbsorptionOn, dopplerTracker.moved[(size_t) i], airChanged);
    }

    // The read rate glides linearly across the block, so its two ends are all a tap needs.
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        tapReadRateStart[i] = DopplerTracker::readRate (dopplerTracker.blockStartPitch[i], dopplerTracker.pitch[i], 0.0f);
        tapReadRateEnd[i] = DopplerTracker::readRate (dopplerTracker.blockStartPitch[i], dopplerTracker.pitch[i], 1.0f);
    }

    mixInput (buffer, numSamples);
    delayDry (buffer, numSamples);
    buffer.clear();

    // The feedback is read one delay interval after the last active object.
    const auto span = (float) std::max (lastActive + 1, 1);
    // The crossfade must receive the old span, so this comes before the smoother is overwritten.
    // The span then jumps, and the crossfade hides the change of read position.
    if (span != tapSpanSmoother.getTargetValue())
        feedbackPath.restartCrossfade (tapSpanSmoother.getCurrentValue());
    tapSpanSmoother.setCurrentAndTargetValue (span);

    // Runs after the targets and the renderer index are set and before any smoother is advanced,
    // so the whole block renders from the cleared state.
    if (fadeState == fadingOutForClear && fadeLevel <= 0.0f)
        performClear();

    // Both smoothers are advanced here once per sample and kept in arrays, because the output
    // stage reads the values again for each channel.
    for (int n = 0; n < numSamples; ++n)
    {
        dryWetValues[(size_t) n] = dryWetSmoother.getNextValue();
        outputGainValues[(size_t) n] = outputGainSmoother.getNextValue();
    }

    // An algorithm id outside the stereo range is limited to it first, so the mode passed on
    // starts at 0 and is valid even when a speaker algorithm is selected.
    if (isStereo)
        renderStereo (buffer, numSamples, positions, distanceGains,
                      juce::jlimit (AlgorithmIds::firstStereoMode, AlgorithmIds::lastStereoMode, algorithmId) - AlgorithmIds::firstStereoMode);
    else if (isBinaural && useHrtf)
        renderHrtfBinaural (buffer, numSamples, positions, distanceGains);
    else if (isBinaural)
        renderDirectBinaural (buffer, numSamples, cues);
    else if (isAmbisonic)
        renderAmbisonic (buffer, numSamples, positions, distanceGains, formatRow->ambisonicOrder);
    else
        renderSpeakers (buffer, numSamples, speakerGains, distanceGains, outputLayout.layout);

    if (! (isBinaural && useHrtf))
        takeUpHrtfRendererWithoutCrossfade();

    applyOutputStage (buffer, numSamples, isAmbisonic);

    // Levels are published once, after the block is complete, so a reader never sees the zeros set
    // at its start or a partial sum.
    for (int i = 0; i < numObjects; ++i)
        tapLevels[(size_t) i].store (tapLevelAccumulator[(size_t) i], std::memory_order_relaxed);

    releaseOutputLayout();
}
