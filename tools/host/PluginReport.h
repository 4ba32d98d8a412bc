#pragma once

#include "tools/host/HostedPlugin.h"

// What a host can learn about a loaded plug-in, as a JSON object: identity, buses, latency,
// tail, programs and every parameter (with its default and current value and texts), plus what
// the VST3 component itself reports (program lists, latency, tail). Message thread.
class PluginReport
{
public:
    static juce::var describe (HostedPlugin& plugin);
    static juce::var describeParameter (const juce::AudioProcessorParameter& parameter);
    static juce::var describeBuses (const juce::AudioProcessor& processor, bool isInput);

private:
    // Hosts allow long texts; the plug-in is asked for the whole of each one.
    static constexpr int maximumTextLength = 1024;
};
