#pragma once

#include "tools/host/HostPlayHead.h"
#include "tools/host/HostedPlugin.h"

// Runs a prepared HostedPlugin over a whole input buffer, block by block, as a DAW's offline
// bounce would: the play head advances after each block and the host's message loop runs for
// `messageLoopMs` between blocks (see PluginHost::dispatchMessages). Message thread.
class OfflineRenderer
{
public:
    struct Settings
    {
        int blockSize = 512;
        int messageLoopMs = 0;
    };

    // `input` holds the main input's channels (extra channels are ignored, missing ones are
    // silent); the result has the main output's channel count and the input's length.
    static juce::AudioBuffer<float> render (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                            HostPlayHead& playHead, const Settings& settings);
};
