#include "processor/MorvaneProcessor.h"

#include "processor/StateMigration.h"
#include "processor/StateProperties.h"
#include "processor/StateTextCheck.h"

#include <cmath>
#include <cstring>

namespace
{
namespace names = StateProperties;

ProcessorSettings settingsOf (const MorvaneProcessor& processor)
{
    return { processor.configAlgorithm.load (std::memory_order_relaxed),
             processor.configHrtfProfile.load (std::memory_order_relaxed),
             processor.configOutputFormat.load (std::memory_order_relaxed),
             processor.configInputFormat.load (std::memory_order_relaxed) };
}

// The output format takes effect before the algorithm is stored: the editor's timer keeps the
// algorithm within the class of the format in use, and may tick on another thread meanwhile.
void storeSettings (MorvaneProcessor& processor, const ProcessorSettings& settings)
{
    processor.configHrtfProfile.store (settings.hrtfProfile, std::memory_order_relaxed);
    processor.configOutputFormat.store (settings.outputFormat, std::memory_order_relaxed);
    processor.configInputFormat.store (settings.inputFormat, std::memory_order_relaxed);
    processor.applyRestoredOutputFormat();
    processor.configAlgorithm.store (settings.algorithm, std::memory_order_release);
}

// Whether the text that getXmlFromBinary would parse is safe to give the framework's XML parser:
// valid UTF-8 (the parser steps a multi-byte sequence without checking its bytes, so a truncated
// one at the end of a corrupt blob's text would make it read past the end), and a document that
// StateTextCheck accepts (the parser hangs or overflows its stack on some damaged markup).
bool holdsValidText (const void* data, int sizeInBytes)
{
    // Magic number and text length, as copyXmlToBinary writes them.
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const auto textBytes = juce::jmin (sizeInBytes - headerBytes, declaredLength);

    // A blob without text: the framework reads nothing from it.
    if (textBytes <= 0)
        return true;

    const auto* text = bytes + headerBytes;
    if (! juce::CharPointer_UTF8::isValidString (text, textBytes))
        return false;

    // The stored length counts the terminating zero byte, and the framework's text ends at the
    // first zero byte in any case.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t) textBytes));
    return StateTextCheck::isAcceptable (text, end != nullptr ? (size_t) (end - text) : (size_t) textBytes);
}

int readInteger (const juce::ValueTree& state, const char* property, int whenAbsent, int whenUnreadable)
{
    return StateMigration::readInteger (state.getProperty (property, whenAbsent), whenUnreadable);
}

// The parameter state would turn a value that reads as NaN into a NaN parameter; such a child
// gets the parameter's current value instead, so that what cannot be read changes nothing. Values
// outside a range are clamped by the parameter state itself.
void replaceUnreadableValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idProperty { names::parameterId };
    const juce::Identifier valueProperty { names::parameterValue };

    for (auto child : state)
    {
        const auto* value = child.getPropertyPointer (valueProperty);
        if (value == nullptr || ! std::isnan (static_cast<float> (*value)))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }
}
} // namespace

void MorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    state.setProperty (names::pluginStateVersion, StateMigration::currentVersion, nullptr);
    state.setProperty (names::configAlgorithm, configAlgorithm.load (std::memory_order_relaxed), nullptr);
    state.setProperty (names::configHrtfProfile, configHrtfProfile.load (std::memory_order_relaxed), nullptr);
    state.setProperty (names::configOutputFormat, configOutputFormat.load (std::memory_order_relaxed), nullptr);
    state.setProperty (names::configInputFormat, configInputFormat.load (std::memory_order_relaxed), nullptr);

    {
        // The host may save on its own thread while the timer or the editor changes the OSC settings.
        const std::lock_guard<std::recursive_mutex> oscLock (oscMutex);
        state.setProperty (names::oscReceiveEnabled, oscReceiveEnabled, nullptr);
        state.setProperty (names::oscReceivePort, oscReceivePort, nullptr);
        state.setProperty (names::globalDrawerOpen, globalDrawerOpen.load(), nullptr);
        state.setProperty (names::currentPresetIndex, currentPresetIndex.load(), nullptr);
        state.setProperty (names::oscSendEnabled, oscSendEnabled, nullptr);
        state.setProperty (names::oscSendPort, oscSendPort, nullptr);
        state.setProperty (names::oscSendIP, oscSendIP, nullptr);
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Keeps the parameter changes of the restore out of the undo history.
    loadingState.store (true, std::memory_order_relaxed);

    const auto xml = holdsValidText (data, sizeInBytes) ? getXmlFromBinary (data, sizeInBytes) : nullptr;

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
    {
        loadingState.store (false, std::memory_order_relaxed);
        return;
    }

    auto state = juce::ValueTree::fromXml (*xml);

    storeSettings (*this, StateMigration::migrate (state, settingsOf (*this)));

    // The OSC settings belong to the instance once it has restored its first state: a later
    // restore (a preset, a pasted state) never reroutes or silences it. The switches are set
    // without raising settingsDirty: under JUCE's Linux VST3 wrapper the timer runs on the
    // plug-in's own message thread and would report a flag raised here before the restore
    // lowers it, marking the host's project changed by the very state the host gave. For the
    // same reason the OSC settings and the sender are touched only under oscMutex.
    std::unique_lock<std::recursive_mutex> oscLock (oscMutex);

    if (! oscReceiveSettingsRestored)
    {
        const auto port = readInteger (state, names::oscReceivePort, defaultOscReceivePort, oscReceivePort);

        // A receiver that listens already moves to the restored port at the timer's next tick.
        if (port != oscReceivePort)
        {
            oscReceivePort = port;
            oscReceiveRetryPending = true;
        }

        if (static_cast<bool> (state.getProperty (names::oscReceiveEnabled, false)))
            oscReceiveEnabled = true;

        oscReceiveSettingsRestored = true;
    }

    globalDrawerOpen = static_cast<bool> (state.getProperty (names::globalDrawerOpen, false));
    currentPresetIndex = readInteger (state, names::currentPresetIndex, 0, currentPresetIndex);

    if (! oscSendSettingsRestored)
    {
        oscSendPort = readInteger (state, names::oscSendPort, defaultOscSendPort, oscSendPort);
        oscSendIP = state.getProperty (names::oscSendIP, "127.0.0.1").toString();

        if (static_cast<bool> (state.getProperty (names::oscSendEnabled, false)) && ! oscSendEnabled)
        {
            oscSendEnabled = true;
            oscSenderConnected = connectOscSender();
        }

        oscSendSettingsRestored = true;
    }

    oscLock.unlock();

    replaceUnreadableValues (state, parameters);
    parameters.replaceState (state);

    // The restored objects carry the restored offsets already.
    adoptGlobalTapParameters();

    // The host gave this state; telling it of a change made before the restore would only mark
    // its project dirty.
    settingsDirty.store (false, std::memory_order_relaxed);
    loadingState.store (false, std::memory_order_relaxed);
    stateRestored.store (true, std::memory_order_relaxed);
}

void MorvaneProcessor::setOscReceiveEnabled (bool shouldReceive)
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);
    oscReceiveEnabled = shouldReceive;
    settingsDirty.store (true, std::memory_order_relaxed);

    if (shouldReceive && ! oscReceiverConnected)
        oscReceiveRetryPending = true;
}

