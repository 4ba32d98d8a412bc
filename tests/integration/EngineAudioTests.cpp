#include "MorvaneHostFixture.h"

#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <cmath>
#include <map>

// The engine's audio as a DAW hears it: the built Morvane.vst3, fresh instances, a playing
// transport at 120 bpm.
using EngineAudio = MorvaneHostFixture;

namespace
{
constexpr int tapLag = 2047;        // the taps' pitch shifters, bypassed
constexpr double rate = 48000.0;
constexpr int block = 512;

float saturate (float x)
{
    return 1.2589f * std::tanh (0.7943442f * x);
}

// Ear gains of the head model (profile "Simple") for an object on the horizon.
std::pair<float, float> headModelGains (float azimuthDeg, float distance)
{
    const auto lateral = std::sin (azimuthDeg * 0.017453292f);
    const auto farEar = std::pow (10.0f, std::abs (lateral) * 1.3f * -8.0f / 20.0f);
    const auto g = 1.0f / std::max (0.1f, 0.25f + 4.0f * distance);
    return lateral >= 0.0f ? std::pair { g, g * farEar } : std::pair { g * farEar, g };
}

juce::AudioBuffer<float> renderThrough (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, int blockSize = block)
{
    HostPlayHead playHead;
    playHead.setSampleRate (rate);
    return OfflineRenderer::render (plugin, input, playHead, { blockSize, 0 });
}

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

    const int impulseAt = 1000;
    const float amplitude = 0.5f;
    const int delaySamples = 24000; // 500 ms
    const int end = impulseAt + 5 * delaySamples + tapLag;
    const auto output = renderThrough (*plugin, Signals::impulse (2, end + 64, impulseAt, amplitude));
    ASSERT_EQ (output.getNumChannels(), 16);

    const auto wet = std::sin (1.5707964f * 0.5f);
    const auto dry = std::cos (1.5707964f * 0.5f);
    // Written into the line as 0.98 × the input, below the soft clip's knee.
    const auto written = 0.98f * amplitude;
    const float azimuths[] = { -45.0f, 45.0f, -135.0f, 135.0f };

    std::map<int, std::pair<float, float>> expected;
    expected[impulseAt + reportedLatencySamples] = { dry * amplitude, dry * amplitude };
    for (int tap = 0; tap < 4; ++tap)
    {
        const auto [left, right] = headModelGains (azimuths[tap], 0.5f);
        expected[impulseAt + (tap + 1) * delaySamples + tapLag] = { saturate (wet * written * left), saturate (wet * written * right) };
    }

    for (int n = 0; n < end; ++n)
    {
        const auto found = expected.find (n);
        for (int c = 0; c < 2; ++c)
        {
            const auto sample = output.getSample (c, n);
            if (found == expected.end())
                ASSERT_LT (std::abs (sample), 1.0e-7f) << "channel " << c << " sample " << n;
            else
            {
                const auto want = c == 0 ? found->second.first : found->second.second;
                EXPECT_NEAR (20.0f * std::log10 (std::abs (sample / want)), 0.0f, 0.01f) << "channel " << c << " sample " << n;
            }
        }
    }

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
    input.applyGain (1, 0, input.getNumSamples(), -0.5f);
    const auto output = renderThrough (*plugin, input);

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int n = 0; n < output.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
        {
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
    ASSERT_TRUE (plugin->setParameterText ("Delay Time", "10 ms"));
    ASSERT_TRUE (plugin->prepare (rate, block, 0)) << plugin->getLastError();

    const auto input = Signals::noise (2, 16 * block, 52, 0.5f);
    const auto output = renderThrough (*plugin, input);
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

        const auto echo = (int) (0.02 * c.sampleRate) + tapLag;
        const auto length = echo + 2048;
        HostPlayHead playHead;
        playHead.setSampleRate (c.sampleRate);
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
