/*
 * Cuts the input into blocks, runs each one in place through the plug-in and collects the main
 * output at the same offsets, so a plug-in's latency stays in the result as a delay. The plug-in
 * must be prepared for at least the block size in the settings. The play head is attached for the
 * duration of the render and moved on after each block.
 */
#include "tools/host/OfflineRenderer.h"

#include "tools/host/PluginHost.h"

juce::AudioBuffer<float> OfflineRenderer::render (HostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                                  HostPlayHead& playHead, const Settings& settings)
{
    jassert (plugin.isPrepared() && settings.blockSize > 0);

    const auto numInputs = plugin.getNumInputChannels();
    const auto numOutputs = plugin.getNumOutputChannels();
    const auto numSamples = input.getNumSamples();
    const auto copiedInputs = juce::jmin (numInputs, input.getNumChannels());

    juce::AudioBuffer<float> output (numOutputs, numSamples);
    // Processing is in place, so the block needs the wider of the two buses.
    juce::AudioBuffer<float> block (juce::jmax (numInputs, numOutputs, 1), settings.blockSize);

    plugin.setPlayHead (&playHead);

    for (int start = 0; start < numSamples; start += settings.blockSize)
    {
        const auto length = juce::jmin (settings.blockSize, numSamples - start);
        // The last block may be short: 1000 samples in blocks of 512 give 512 and 488. The final
        // argument keeps the allocated memory.
        block.setSize (block.getNumChannels(), length, false, false, true);
        // The block still holds the previous output, which would otherwise reach input channels
        // that have no source.
        block.clear();

        for (int channel = 0; channel < copiedInputs; ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        plugin.processBlock (block);

        for (int channel = 0; channel < numOutputs; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        playHead.advance (length);

        if (settings.messageLoopMs > 0)
            PluginHost::dispatchMessages (settings.messageLoopMs);
    }

    // The play head belongs to the caller and may be destroyed before the plug-in, so no pointer
    // to it is left behind.
    plugin.setPlayHead (nullptr);
    return output;
}
