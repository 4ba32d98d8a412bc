/*
 * Each test renders a known signal offline through a plug-in instance and compares the output with
 * values worked out from the input. Parameters and channel counts are set first, then the instance
 * is prepared, and only then is audio rendered. The expected values rest on the fixture's reported
 * latency for the dry path and on DefaultEchoes for the taps. Since every instance is new, no echo
 * tail or parameter value passes from one test to the next.
 */
#include "MorvaneHostFixture.h"

#include "support/DefaultEchoes.h"
#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <cmath>

// The engine's audio as a DAW hears it: the built Morvane.vst3, fresh instances, a playing
// transport at 120 bpm.
using EngineAudio = MorvaneHostFixture;

namespace
{
constexpr int tapLag = DefaultEchoes::tapLagSamples;
constexpr double rate = 48000.0;
// Twice the block size createInstance loads with, so the tests prepare again at this size before
// rendering; a host must not send blocks longer than it prepared for.
constexpr int block = 512;

// The plug-in must already be prepared at `rate` and for at least `blockSize` samples. A new play
// head for each call means that no transport position carries over between renders.
juce::AudioBuffer<float> renderThrough (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, int blockSize = block)
{
    HostPlayHead playHead;
    playHead.setSampleRate (rate);
    return OfflineRenderer::render (plugin, input, playHead, { blockSize, 0 });
}

// An empty or reversed range counts as silence, so getMagnitude is not asked for a negative
// length.
float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    return to > from ? buffer.getMagnitude (channel, from, to - from) : 0.0f;
}
} // namespace

TEST_F (EngineAudio, TheFourDefaultTapsEchoWhereDelayMultipleAndLatenciesPutThem)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (rate, block, 0)) << plugin->getLastError();

    // The input runs 64 samples past the first feedback echo, which leaves room for that echo in
    // the output as well as the direct taps.
    const auto output = renderThrough (*plugin, DefaultEchoes::input (DefaultEchoes::firstFeedbackEcho + 64));
    ASSERT_EQ (output.getNumChannels(), 16);
    DefaultEchoes::expectEchoes (output);

    // Binaural on a 16-channel bus: the other fourteen channels stay silent.
    for (int c = 2; c < 16; ++c)
        EXPECT_EQ (peakOf (output, c, 0, output.getNumSamples()), 0.0f) << c;
}

TEST_F (EngineAudio, DryOnlyIsTheInputDelayedByTheLatencyTimesTheOutputGain)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setParameterValue ("Dry/Wet", 0.0f));
    ASSERT_TRUE (plugin->setParameterText ("Output Gain", "-6.0 dB"));
    ASSERT_TRUE (plugin->prepare (rate, block, 0)) << plugin->getLastError();

    auto input = Signals::noise (2, 16 * block, 51, 0.5f);
    // The right channel becomes the inverted half of its noise, so swapped or summed channels
    // cannot pass as the expected output.
    input.applyGain (1, 0, input.getNumSamples(), -0.5f);
    const auto output = renderThrough (*plugin, input);

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int n = 0; n < output.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
        {
            // The first 2048 output samples have no input behind them yet and must be silent. From
            // then on sample n is input sample n - 2048 times about 0.501, which is -6 dB as a
            // factor.
            const auto expected = n >= reportedLatencySamples ? gain * input.getSample (c, n - reportedLatencySamples) : 0.0f;
            ASSERT_NEAR (output.getSample (c, n), expected, 1.0e-6f) << c << " " << n;
        }
    for (int c = 2; c < output.getNumChannels(); ++c)
        EXPECT_EQ (peakOf (output, c, 0, output.getNumSamples()), 0.0f) << c;
}

TEST_F (EngineAudio, SilencedInputGainLeavesOnlyTheDry)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setParameterText ("Input Gain", "-100 dB"));
    // The delay of 480 samples plus the taps' lag fits well inside the 8192 rendered samples. At
    // the default 500 ms, 24000 samples, no echo could arrive in time and the test would pass
    // whatever the input gain did.
    ASSERT_TRUE (plugin->setParameterText ("Delay Time", "10 ms"));
    ASSERT_TRUE (plugin->prepare (rate, block, 0)) << plugin->getLastError();

    const auto input = Signals::noise (2, 16 * block, 52, 0.5f);
    const auto output = renderThrough (*plugin, input);
    // Dry/Wet stays at its default of 50%, where the dry gain is cos(pi/4), about 0.707. The input
    // gain has no part in the expected value, because it acts on the wet path only.
    const auto dry = std::cos (1.5707964f * 0.5f);
    for (int n = reportedLatencySamples; n < output.getNumSamples(); ++n)
        ASSERT_NEAR (output.getSample (0, n), dry * input.getSample (0, n - reportedLatencySamples), 1.0e-6f) << n;
}

TEST_F (EngineAudio, NarrowBusesAndOddRatesProcessFiniteEchoes)
{
    struct Case
    {
        int inputs, outputs;
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = {
        { 2, 1, 48000.0, 512 }, { 1, 1, 44100.0, 64 }, { 0, 2, 48000.0, 256 }, { 1, 2, 22050.0, 17 },
        { 2, 2, 96000.0, 4096 }, { 2, 6, 192000.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out, " + juce::String (c.sampleRate)
                      + " Hz, block " + juce::String (c.blockSize));
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setChannelCounts (c.inputs, c.outputs));
        ASSERT_TRUE (plugin->setParameterText ("Delay Time", "20 ms"));
        ASSERT_TRUE (plugin->prepare (c.sampleRate, c.blockSize, 0)) << plugin->getLastError();

        // The 20 ms are 960 samples at 48 kHz but 3840 at 192 kHz, while the taps' lag is the same
        // number of samples at each rate.
        const auto echo = (int) (0.02 * c.sampleRate) + tapLag;
        const auto length = echo + 2048;
        HostPlayHead playHead;
        playHead.setSampleRate (c.sampleRate);
        // The noise has at least one channel even when the plug-in has no input bus; the exact
        // zero expected in that case shows that none of it gets through.
        const auto output = OfflineRenderer::render (*plugin, Signals::noise (std::max (1, c.inputs), length, 53, 0.5f), playHead,
                                                     { c.blockSize, 0 });

        ASSERT_EQ (output.getNumChannels(), c.outputs);
        EXPECT_TRUE (Signals::allFinite (output));
        const auto heard = peakOf (output, 0, echo + 16, length);
        if (c.inputs == 0)
            EXPECT_EQ (heard, 0.0f);
        else
            EXPECT_GT (heard, 0.01f);
    }
}
