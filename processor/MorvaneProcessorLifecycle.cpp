/*
 * Builds the processor, describes it to the host and prepares the engine. Construction caches
 * pointers to the parameter values once, so the audio code can read them without a lookup by name.
 * prepareToPlay then sizes the buffers, starts the smoothers at the current parameter values and
 * starts the timer last; releaseResources and the destructor stop the timer before they take
 * anything apart. A mutex keeps preparation and the loading of HRTF profiles from overlapping.
 */
#include "processor/MorvaneProcessor.h"

#include "editor/MorvaneEditor.h"

#include "engine/OutputFormatChoice.h"

#include <cmath>
#include <mutex>

namespace
{
// Stereo in Live and Ardour. Elsewhere the widest named layout that the VST3 wrapper maps to a
// speaker arrangement and back without loss: every speaker format fits, and ambisonics up to third
// order.
juce::AudioChannelSet defaultOutputSet (MorvaneProcessor::Host host)
{
    return host == MorvaneProcessor::Host::other ? juce::AudioChannelSet::create9point1point6()
                                                 : juce::AudioChannelSet::stereo();
}

// The order must match the slots in cacheParameterPointers. The assertion there compares only the
// counts, so two swapped names would silently swap two fields.
constexpr const char* objectFieldIds[] = { "enabled",       "azimuth",    "elevation", "distance",
                                           "dopplerAmount", "pitchShift", "inputChannel" };

// The smallest output format needs two channels.
constexpr int minimumOutputChannels = 2;

// Ramps of the engine's smoothers and fades.
constexpr double gainRampSeconds = 0.02;
constexpr double wobbleRampSeconds = 0.05;
constexpr double delayTimeRampSeconds = 0.1;
// prepareToPlay turns these times into whole samples: 0.05 s is 2400 samples at 48 kHz.
constexpr double tapSpanRampSeconds = 0.05;
constexpr double clearFadeSeconds = 0.005;
// This one is in samples, so the fade gets shorter as the rate rises: about 1.33 ms at 48 kHz and
// 0.67 ms at 96 kHz.
constexpr int tapFadeSamples = 64;
constexpr double lfeCornerHz = 120.0;
} // namespace

// The position in this list is the index that rawParameter uses, so the order must match
// GlobalParameter. A name in the wrong place would compile and read another parameter's value.
const std::array<const char*, MorvaneProcessor::numCachedGlobalParameters> MorvaneProcessor::cachedGlobalParameterIds {
    "tempoSync",        "noteDivision",       "filterLP",          "filterHP",       "filterHPQ",
    "filterLPQ",        "filterEnabled",      "airAbsorption",     "wobbleEnabled",  "wobbleAmount",
    "wobbleMorph",      "delayTime",          "dryWet",            "feedback",       "inputGain",
    "outputGain",       "globalTapAzimuth",   "globalTapElevation", "globalTapDistance", "globalTapPitch",
    "globalTapDoppler", "globalTapSpeed"
};

juce::AudioProcessor::BusesProperties MorvaneProcessor::makeBuses (Host host)
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", defaultOutputSet (host), true);
}

MorvaneProcessor::Host MorvaneProcessor::detectHost()
{
    const juce::PluginHostType hostType;
    if (hostType.isAbletonLive())
        return Host::abletonLive;
    return hostType.isArdour() ? Host::ardour : Host::other;
}

// The host is detected before delegating because both the base class's buses and the parameter
// layout depend on it and are fixed during construction.
MorvaneProcessor::MorvaneProcessor() : MorvaneProcessor (detectHost())
{
}

MorvaneProcessor::MorvaneProcessor (bool isAbletonLive, const juce::File& profileFolder)
    : MorvaneProcessor (isAbletonLive ? Host::abletonLive : Host::other, profileFolder)
{
}

MorvaneProcessor::MorvaneProcessor (Host host, const juce::File& profileFolder)
    : juce::AudioProcessor (makeBuses (host)),
      parameters (*this, nullptr, "Parameters", createParameterLayout (host == Host::abletonLive)),
      presetProfileFolder (profileFolder)
{
    // Comes first in the body, as everything that reads parameters through the cached pointers
    // relies on it.
    cacheParameterPointers();

    // Object numbers in the addresses start at 1, so index 0 gets "/adm/obj/1/aed". Building them
    // once saves putting strings together for each message.
    for (int index = 0; index < numObjects; ++index)
        admAedAddresses[(size_t) index] = "/adm/obj/" + juce::String (index + 1) + "/aed";

    setStartingAzimuths();

    scanPresets();

    // Named as current without being loaded: the parameters keep their defaults.
    if (const auto startingPreset = indexOfPreset ("Quad Ping-Pong"); startingPreset >= 0)
        currentPresetIndex = startingPreset;
}

MorvaneProcessor::~MorvaneProcessor()
{
    // No tick may reach the OSC objects once they start going away.
    stopTimer();
    disconnectOscReceiver();
    disconnectOscSender();
}

// The parameter tree owns the atomics, and the tree is a member, so the cached pointers stay valid
// for the life of the processor.
void MorvaneProcessor::cacheParameterPointers()
{
    for (int index = 0; index < numObjects; ++index)
    {
        const auto raw = [&] (const char* field) {
            return parameters.getRawParameterValue (ParameterLayout::objectParameterId (index, field));
        };

        auto& object = objectParameterPointers[(size_t) index];
        // These are the addresses of the pointers themselves, which lets the loop below fill named
        // members by position.
        std::atomic<float>** const slots[] = { &object.enabled,       &object.azimuth,    &object.elevation,
                                               &object.distance,      &object.dopplerAmount, &object.pitchShift,
                                               &object.inputChannel };
        static_assert (std::size (slots) == std::size (objectFieldIds));

        for (size_t field = 0; field < std::size (slots); ++field)
            *slots[field] = raw (objectFieldIds[field]);

        trajectoryShapePointers[(size_t) index] = raw ("trajectoryShape");
        trajectorySpeedPointers[(size_t) index] = raw ("trajectorySpeed");
        trajectoryDirectionPointers[(size_t) index] = raw ("trajectoryDirection");
    }

    for (size_t i = 0; i < cachedGlobalParameterIds.size(); ++i)
        globalParameterPointers[i] = parameters.getRawParameterValue (cachedGlobalParameterIds[i]);

    syncModePointer = parameters.getRawParameterValue ("syncMode");
}

// Spreads the objects by giving each its own azimuth. The table is in degrees, while the host
// interface takes 0 to 1, hence the conversion.
void MorvaneProcessor::setStartingAzimuths()
{
    for (int index = 0; index < numObjects; ++index)
        if (auto* azimuth = parameters.getParameter (ParameterLayout::objectParameterId (index, "azimuth")))
            azimuth->setValueNotifyingHost (azimuth->convertTo0to1 (startingAzimuths[(size_t) index]));
}

const juce::String MorvaneProcessor::getName() const
{
    return JucePlugin_Name;
}

double MorvaneProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool MorvaneProcessor::acceptsMidi() const
{
    return false;
}

bool MorvaneProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* MorvaneProcessor::createEditor()
{
    return new MorvaneEditor (*this);
}

bool MorvaneProcessor::hasEditor() const
{
    return true;
}

int MorvaneProcessor::getNumPrograms()
{
    return 1;
}

int MorvaneProcessor::getCurrentProgram()
{
    return 0;
}

void MorvaneProcessor::setCurrentProgram (int)
{
}

// VST3 conformance rejects a program list whose program has no name, so the one program is named.
const juce::String MorvaneProcessor::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}

void MorvaneProcessor::changeProgramName (int, const juce::String&)
{
}

// Outside VST3 the output needs two channels or more, and the input must be mono, stereo or the
// same as the output. Mono into 5.1 is accepted, for example, but 5.1 into stereo is not.
bool MorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine adapts to whatever a VST3 host sets.
    if (wrapperType == wrapperType_VST3)
        return true;

    const auto& output = layouts.getMainOutputChannelSet();
    if (output.isDisabled())
        return false;

    const auto& input = layouts.getMainInputChannelSet();
    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo() && input != output)
        return false;

    return output.size() >= minimumOutputChannels;
}

// Makes the same choice as processBlock: a moving object reports its place on the trajectory, a
// resting one its parameters. An index out of range, or a missing pointer, leaves the default
// values.
ObjectPosition MorvaneProcessor::getObjectPosition (int objectIndex) const
{
    ObjectPosition position;
    if (objectIndex < 0 || objectIndex >= numObjects)
        return position;

    const auto& object = objectParameterPointers[(size_t) objectIndex];
    if (object.enabled != nullptr)
        position.enabled = object.enabled->load (std::memory_order_relaxed) > 0.5f;

    if (trajectoryEngine.isMoving (objectIndex))
    {
        const auto current = trajectoryEngine.getCurrentPosition (objectIndex);
        position.azimuth = current.azimuth;
        position.elevation = current.elevation;
        position.distance = current.distance;
        return position;
    }

    if (object.azimuth != nullptr)
        position.azimuth = object.azimuth->load (std::memory_order_relaxed);
    if (object.elevation != nullptr)
        position.elevation = object.elevation->load (std::memory_order_relaxed);
    if (object.distance != nullptr)
        position.distance = object.distance->load (std::memory_order_relaxed);

    return position;
}

// Brings the whole engine to a known starting state for a rate and block size. Hosts may call it
// again, so it resets every running state as well as sizing memory.
void MorvaneProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // Hosts may prepare from a thread of their own while the timer loads an HRTF profile on the
    // message thread, reading the rate and block size and preparing a renderer.
    std::unique_lock<std::mutex> preparing (hrtfPrepareMutex);

    // A host that announces 0 samples still gets buffers of one sample; processBlock grows them
    // when a longer block arrives.
    const auto maximumBlock = std::max (1, samplesPerBlock);
    const auto blockLength = (size_t) maximumBlock;
    sampleRate = newSampleRate;

    delayLine.prepare (sampleRate);
    feedbackPath.reset();

    wobble.prepare (sampleRate);
    wobbleAmountSmoother.reset ((int) std::floor (sampleRate * wobbleRampSeconds));
    wobbleAmountSmoother.setCurrentAndTargetValue (0.0f);
    currentWobbleMorph = 0.0f;

    for (auto& shifter : tapPitchShifters)
        shifter.prepare (&pitchShifterScratch);

    // Told to the host only when it differs, since a change of latency makes the host update its
    // own delay compensation.
    if (getLatencySamples() != latencySamples)
        setLatencySamples (latencySamples);
    dryDelay.reset();

    for (auto* vector : { &dryLeft, &dryRight, &dryWetValues, &outputGainValues, &inputLeft, &inputRight, &blockDelaySamples,
                          &blockSpans, &blockInputGains, &blockFeedbacks, &feedbackReads,
                          &tapPositions, &tapSignal, &tapFades, &outputFadeGains, &outputWetGains, &outputDryGains })
        vector->resize (blockLength);
    renderSums.resize ((size_t) renderSumChannels * blockLength);
    tapReadPositions.resize ((size_t) numObjects * blockLength);

    // Gains start at 0, so objects that are on fade in over the first 64 samples, in steps of
    // 1/64.
    tapFadeGains.fill (0.0f);
    tapFadeTargets.fill (0.0f);
    tapFadeStep = 1.0f / (float) tapFadeSamples;

    filterBank.prepare (sampleRate);
    filterBank.invalidate();

    for (auto* smoother : { &dryWetSmoother, &feedbackSmoother, &inputGainSmoother, &outputGainSmoother })
        smoother->reset ((int) std::floor (sampleRate * gainRampSeconds));
    delayTimeSmoother.reset ((int) std::floor (sampleRate * delayTimeRampSeconds));
    tapSpanSmoother.reset ((int) std::floor (sampleRate * tapSpanRampSeconds));

    // Current and target values are set together, so playback begins at the parameters' values and
    // does not glide there from an old state. The ramp lengths are set above, because reset also
    // ends any glide.
    delayTimeSmoother.setCurrentAndTargetValue (targetDelayMs());
    dryWetSmoother.setCurrentAndTargetValue (rawParameter (dryWetParameter));
    feedbackSmoother.setCurrentAndTargetValue (rawParameter (feedbackParameter));
    inputGainSmoother.setCurrentAndTargetValue (rawGainParameter (inputGainParameter));
    outputGainSmoother.setCurrentAndTargetValue (rawGainParameter (outputGainParameter));
    // 1 is also the span processBlock computes when no object is in use. A larger span in the
    // first block goes through the feedback crossfade.
    tapSpanSmoother.setCurrentAndTargetValue (1.0f);

    // The step per sample for a 5 ms fade: 1/240 at 48 kHz. A start of the transport fades in at
    // the same speed.
    fadeStep = (float) (1.0 / (clearFadeSeconds * sampleRate));
    transportFadeStep = fadeStep;
    fadeState = noFade;
    fadeLevel = 1.0f;
    transportFadeLevel = 1.0f;
    transportFadeActive = false;

    outputChannelCount = getTotalNumOutputChannels();
    // The choice of format depends on the channel count, so the count is read from the bus first.
    buildOutputLayout (chooseOutputFormat (clampOutputFormatId (configOutputFormat.load()), outputChannelCount));

    lfeLowPass.setCoefficients (Biquad::Coefficients::butterworthLowPass (sampleRate, lfeCornerHz));
    lfeLowPass.reset();
    allPassBank.prepare (sampleRate);

    dopplerTracker.reset();
    tapDrift.fill (0.0f);

    for (auto& renderer : hrtfRenderers)
        renderer.prepare (sampleRate, maximumBlock);

    for (auto* vector : { &hrtfFadeOutputLeft, &hrtfFadeOutputRight, &hrtfOutputLeft, &hrtfOutputRight })
        vector->resize (blockLength);
    // One block per object, end to end, in step with hrtfTapStride: at 512 samples, object 2
    // starts at 1024. growWorkBuffers changes both together.
    hrtfTapBuffers.assign ((size_t) numObjects * blockLength, 0.0f);
    hrtfTapStride = maximumBlock;
    preparedBlockSize = maximumBlock;

    // Marks no profile as loaded, since the renderers have just been prepared again for this rate
    // and block size.
    loadedHrtfProfile = -1;

    // The lock is released before the timer starts, so its first tick does not have to wait for
    // this function to return.
    preparing.unlock();
    startTimer (timerIntervalMs);
}

// The timer stops first, so no tick runs while the storage goes away. With an empty delay line
// processBlock leaves early, so nothing is rendered until the next prepareToPlay.
void MorvaneProcessor::releaseResources()
{
    stopTimer();
    delayLine.release();
    inputLeft.clear();
    inputRight.clear();
}

// The entry point that JUCE's plug-in wrappers call for each new instance; the caller takes
// ownership of the object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvaneProcessor();
}
