#include "processor/MorvaneProcessor.h"

#include "engine/HrtfProfiles.h"
#include "processor/OscSendTables.h"

#include <cmath>
#include <mutex>

namespace
{
// A value goes out again when it moved by more than this.
constexpr float valueSendThreshold = 0.001f;
// A position goes out again when an angle moved by this or the distance by this.
constexpr float angleSendThresholdDegrees = 0.1f;
constexpr float distanceSendThreshold = 0.001f;
// One step of the 0.1-degree parameter grid must count as a move although float rounding can
// leave the difference of two snapped values a hair below 0.1.
constexpr float gridRoundingDegrees = 1.0e-4f;
} // namespace

void MorvaneProcessor::timerCallback()
{
    updateHrtfRenderer();

    {
        // A restore on the host's thread may be setting the OSC switches or connecting the sender.
        const std::lock_guard<std::recursive_mutex> lock (oscMutex);

        followOscReceiveSwitch();

        if (oscReceiveEnabled)
            releaseExpiredOscHolds();

        if (oscSendEnabled && oscSenderConnected && ++oscSendTick >= oscSendTickInterval)
        {
            oscSendTick = 0;
            sendChangedOscValues();
        }
    }

    // An open editor does this from its own timer, in step with its drawer.
    if (getActiveEditor() == nullptr)
        followGlobalTapOffsets();

    if (settingsDirty.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void MorvaneProcessor::updateHrtfRenderer()
{
    // The host may prepare the processor from its own thread while this tick runs.
    const std::lock_guard<std::mutex> preparing (hrtfPrepareMutex);

    // An unknown id stands for the head model: the renderer must not keep a data set it held before.
    const auto requested = requestedHrtfProfile.load (std::memory_order_relaxed);
    const auto profile = requested >= 0 && requested < numHrtfProfiles ? requested : 0;
    if (profile == loadedHrtfProfile)
        return;

    // The idle renderer is free only once the audio thread has taken up the active one and no
    // crossfade still plays the idle one. The acknowledgement is read first: the busy flag that
    // the audio thread raised before storing it is then visible too.
    const auto active = activeHrtfRenderer.load (std::memory_order_relaxed);
    if (hrtfRendererInUse.load (std::memory_order_acquire) != active || hrtfRendererBusy.load (std::memory_order_acquire))
        return;

    const auto target = idleHrtfRenderer;
    auto& renderer = hrtfRenderers[(size_t) target];
    renderer.prepare (sampleRate, preparedBlockSize);
    renderer.loadProfile (profile);

    idleHrtfRenderer = active;
    activeHrtfRenderer.store (target, std::memory_order_release);
    loadedHrtfProfile = profile;
}

void MorvaneProcessor::followOscReceiveSwitch()
{
    // A receiver that could not be bound is tried again once the switch or the port changed, and
    // one that listens follows a restored port.
    const auto retry = oscReceiveRetryPending;
    oscReceiveRetryPending = false;

    if (oscReceiveEnabled && (! lastOscReceiveEnabled || retry))
    {
        oscReceiverConnected = connectOscReceiver();
    }
    else if (! oscReceiveEnabled && lastOscReceiveEnabled)
    {
        disconnectOscReceiver();
        oscReceiverConnected = false;

        for (auto& held : oscHoldFlags)
            held.store (false, std::memory_order_relaxed);
    }

    lastOscReceiveEnabled = oscReceiveEnabled;
}

void MorvaneProcessor::releaseExpiredOscHolds()
{
    const double nowMs = juce::Time::getMillisecondCounterHiRes();

    for (size_t i = 0; i < oscHoldFlags.size(); ++i)
        if (nowMs - oscHoldTimes[i] > oscHoldMs)
            oscHoldFlags[i].store (false, std::memory_order_relaxed);
}

void MorvaneProcessor::sendChangedOscValues()
{
    for (int index = 0; index < numObjects; ++index)
        sendObjectPositionIfChanged (index);

    for (int index = 0; index < numObjects; ++index)
    {
        const auto i = (size_t) index;
        const auto& object = objectParameterPointers[i];
        const std::atomic<float>* const values[] = { object.enabled,          object.dopplerAmount,
                                                     object.pitchShift,       object.inputChannel,
                                                     trajectoryShapePointers[i], trajectorySpeedPointers[i],
                                                     trajectoryDirectionPointers[i] };
        static_assert (std::size (values) == std::size (oscSentObjectValues));

        for (size_t row = 0; row < std::size (values); ++row)
            if (values[row] != nullptr)
                sendObjectIfChanged (index, oscSentObjectValues[row].name, values[row]->load (std::memory_order_relaxed),
                                     (oscSendCache.*oscSentObjectValues[row].cache)[i]);
    }

    const auto sendGlobals = [this] (const auto& rows) {
        for (const auto& row : rows)
            if (const auto* value = globalParameterPointers[(size_t) row.parameter])
                sendGlobalIfChanged (row.name, value->load (std::memory_order_relaxed), oscSendCache.*row.cache);
    };

    sendGlobals (oscSentGlobals);

    if (const auto* syncMode = parameters.getRawParameterValue ("syncMode"))
        sendGlobalIfChanged ("syncmode", syncMode->load (std::memory_order_relaxed), oscSendCache.syncMode);

    sendGlobalIfChanged ("outputformat", (float) configOutputFormat.load (std::memory_order_relaxed), oscSendCache.outputFormat);

    sendGlobals (oscSentGlobalTaps);
}

void MorvaneProcessor::sendObjectPositionIfChanged (int objectIndex)
{
    const auto i = (size_t) objectIndex;
    const auto* enabled = objectParameterPointers[i].enabled;
    if (enabled == nullptr || enabled->load (std::memory_order_relaxed) < 0.5f)
        return;

    const auto position = getObjectPosition (objectIndex);
    const auto moved = [] (float value, float cached, float threshold) {
        return std::abs (value - cached) >= threshold;
    };

    if (! (moved (position.azimuth, oscSendCache.azimuth[i], angleSendThresholdDegrees - gridRoundingDegrees)
           || moved (position.elevation, oscSendCache.elevation[i], angleSendThresholdDegrees - gridRoundingDegrees)
           || moved (position.distance, oscSendCache.distance[i], distanceSendThreshold)))
        return;

    oscSendCache.azimuth[i] = position.azimuth;
    oscSendCache.elevation[i] = position.elevation;
    oscSendCache.distance[i] = position.distance;

    oscSender.send (juce::OSCMessage (juce::OSCAddressPattern (admAedAddresses[i]), position.azimuth,
                                      position.elevation, position.distance));
}

void MorvaneProcessor::sendGlobalIfChanged (const char* name, float value, float& cached)
{
    if (std::abs (value - cached) <= valueSendThreshold)
        return;

    cached = value;
    oscSender.send (juce::OSCMessage (juce::OSCAddressPattern ("/mvn/global/" + juce::String (name)), value));
}

void MorvaneProcessor::sendObjectIfChanged (int objectIndex, const char* name, float value, float& cached)
{
    if (std::abs (value - cached) <= valueSendThreshold)
        return;

    cached = value;
    oscSender.send (juce::OSCMessage (
        juce::OSCAddressPattern ("/mvn/obj/" + juce::String (objectIndex + 1) + "/" + juce::String (name)), value));
}
