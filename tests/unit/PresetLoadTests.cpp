#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include "engine/OutputFormatTable.h"

#include <gtest/gtest.h>

#include <cmath>

// Loading a preset while audio runs: what was fed before the load must not come back as an echo
// of the new preset's taps, nor through its feedback, once the fades are over.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int latency = MorvaneProcessor::latencySamples;
// The clear fades out and in over 5 ms each, both done two blocks after the load.
constexpr int fadesDoneAfter = 2 * block;
// Long enough for the first taps of every preset below to read what was fed.
constexpr int noiseBlocks = 60;
constexpr int silentBlocks = 30;

struct PresetCase
{
    const char* preset;
    int format;
    int width;
};

// Each preset's own layout, and with it every render path's state: head-model binaural, speakers
// with an LFE, first-order ambisonics with moving Doppler taps, stereo modes with pitch shifters
// and filters.
const PresetCase presetCases[] = {
    { "Stereo Ping-Pong", 0, 2 },
    { "Surround 5.1", 4, 6 },
    { "Doppler Storm", 17, 4 },
    { "Pitch Ladder", 1, 2 },
};

std::unique_ptr<ProcessorHarness> prepareFor (const PresetCase& c)
{
    auto host = std::make_unique<ProcessorHarness> (c.width);
    (*host)->configOutputFormat = c.format;
    host->prepare (rate, block);
    return host;
}

void loadPreset (ProcessorHarness& host, const char* name)
{
    const auto index = host->getPresetNames().indexOf (name);
    ASSERT_GE (index, 0) << name;
    host->loadPreset (index);
}

// The dry half of the input, delayed by the latency: all that the output may carry of it.
float dryOf (const juce::AudioBuffer<float>& input, int channel, int n, bool isAmbisonic, float dryGain)
{
    const auto carriesDry = channel == 0 || (channel == 1 && ! isAmbisonic);
    const auto source = input.getNumSamples() - latency + n;
    return carriesDry && source < input.getNumSamples() ? dryGain * input.getSample (0, source) : 0.0f;
}

// The largest departure of `output` (the blocks after the input ended) from the dry of `input`,
// from the end of the fades on.
float largestEcho (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, bool isAmbisonic, float dryGain)
{
    float largest = 0.0f;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int n = fadesDoneAfter; n < output.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (output.getSample (c, n) - dryOf (input, c, n, isAmbisonic, dryGain)));
    return largest;
}
} // namespace

TEST (PresetLoad, NothingFedBeforeALoadIsHeardAfterTheFadesButTheDelayedDry)
{
    for (const auto& c : presetCases)
    {
        SCOPED_TRACE (c.preset);
        const auto isAmbisonic = outputFormats[(size_t) c.format].isAmbisonic;
        const auto input = Signals::noise (2, noiseBlocks * block, 23, 0.5f);

        // The preset loaded while the noise plays.
        const auto playing = prepareFor (c);
        auto& host = *playing;
        host.render (input);
        loadPreset (host, c.preset);
        const auto dryGain = std::cos (1.5707964f * host->parameters.getRawParameterValue ("dryWet")->load())
                           * juce::Decibels::decibelsToGain (host->parameters.getRawParameterValue ("outputGain")->load());
        const auto afterLoad = host.renderSilence (silentBlocks * block);
        ASSERT_TRUE (Signals::allFinite (afterLoad));
        EXPECT_FALSE (host->clearRequested.load());

        // Only the dry of what was fed, until the latency has passed, then silence: the preset's
        // taps and feedback have nothing left to read.
        EXPECT_EQ (largestEcho (input, afterLoad, isAmbisonic, dryGain), 0.0f);
        for (int ch = 0; ch < c.width; ++ch)
            EXPECT_EQ (peakOf (afterLoad, ch, latency), 0.0f) << "channel " << ch;

        // The same preset loaded before the noise echoes it in the same span: the span would hear
        // anything the clear left behind.
        auto reference = prepareFor (c);
        loadPreset (*reference, c.preset);
        reference->render (input);
        EXPECT_GT (largestEcho (input, reference->renderSilence (silentBlocks * block), isAmbisonic, dryGain), 0.01f);
    }
}
