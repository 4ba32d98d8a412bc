#pragma once

#include "tools/host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Loads VST3 bundles through JUCE's VST3 hosting, the way a DAW does: the module is opened and
// its factory asked for descriptions once per bundle, then each instance is created from the
// description. Message thread only; a juce::MessageManager must exist
// (juce::ScopedJuceInitialiser_GUI), and every HostedPlugin must be gone before it is shut down.
class PluginHost
{
public:
    PluginHost();

    // A new instance of the first plug-in class in the bundle (a .vst3 folder or file), or
    // nullptr with the reason in `error`.
    std::unique_ptr<HostedPlugin> createInstance (const juce::File& bundle, double initialSampleRate,
                                                  int initialBlockSize, juce::String& error);

    // Runs this host's message loop for the given time, so that the hosting code's timers and
    // asynchronous updates (latency changes, parameter notifications) are delivered. A JUCE
    // plug-in on Linux runs its own timers on its own message thread until an editor attaches
    // it to the host's run loop, so this loop does not drive them.
    static void dispatchMessages (int milliseconds);

    // Runs the message loop until `condition` holds or `timeoutMs` has passed; returns the
    // condition's last result.
    static bool dispatchMessagesUntil (const std::function<bool()>& condition, int timeoutMs);

private:
    const juce::PluginDescription* findDescription (const juce::File& bundle, juce::String& error);

    juce::AudioPluginFormatManager formatManager;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};
