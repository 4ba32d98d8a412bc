/*
 * Runs the whole processor through ProcessorHarness in the setups a host can choose: sample rate,
 * block size, output format and channel count. Each test writes the configuration first, then
 * prepares, then renders, and judges only the output buffer. Timing tests send one impulse through
 * a single tap and look for its echo at a computed sample; the others send noise and check for
 * finite values and for sound or silence.
 */
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include "engine/Saturation.h"

#include <gtest/gtest.h>

namespace
{
constexpr int tapLag = PitchShifter::bypassLatencySamples;
constexpr float delayMs = 20.0f;

// One tap to the left in Stereo "Equal Power": its echo lands on the left channel alone.
void prepareOneTap (ProcessorHarness& host, double rate, int preparedBlock)
{
    // Format, algorithm and parameters are all in place before prepare, which the harness calls
    // last. Zero feedback leaves a single echo to look for.
    host->configOutputFormat = 1;
    host->configAlgorithm = 7;
    host.enableOnly ({ 0 });
    host.setObject (0, "azimuth", 90.0f);
    host.set ("delayTime", delayMs);
    host.set ("feedback", 0.0f);
    host.prepare (rate, preparedBlock);
}

// Gains glide in from 0 across the first block after an activation; one silent block settles them.
juce::AudioBuffer<float> renderAfterASettlingBlock (ProcessorHarness& host, const juce::AudioBuffer<float>& input, int blockSize)
{
    host.renderSilence (blockSize);
    return host.render (input, blockSize);
}

// The impulse's echo, sought around where delay, pitch-shifter lag and the line give it.
void expectOneEcho (const juce::AudioBuffer<float>& output, double rate, int impulseAt, float amplitude, const juce::String& what)
{
    SCOPED_TRACE (what);
    // A failed ASSERT returns from this helper alone; the calling test goes on to its next
    // combination.
    ASSERT_TRUE (Signals::allFinite (output));

    // 20 ms is 441 samples at 22050 Hz and 3840 at 192 kHz. The tap lag is added in samples, so it
    // is the same at every rate.
    const auto delaySamples = (int) std::lround (delayMs * rate * 0.001);
    const auto echo = impulseAt + delaySamples + tapLag;
    // The search window has to lie inside the buffer, or the peak below would be read past its
    // end.
    ASSERT_LT (echo + 2, output.getNumSamples());

    // Follows the signal's order: soft clip on the way in (0.49 for an amplitude of 0.5), then the
    // gains, then output saturation on the result. Both curves are nonlinear, so the steps can't
    // be swapped.
    const auto expected = saturateOutput (0.70710677f * softClip (0.98f * amplitude) / 2.25f);
    EXPECT_NEAR (peakOf (output, 0, echo - 1, echo + 2), expected, 1.0e-3f * expected);
    // Both quiet checks start one sample past the impulse plus the processor's latency, so nothing
    // that leaves up to that point counts against them. The right channel must stay quiet to the
    // end.
    EXPECT_LT (peakOf (output, 0, impulseAt + MorvaneProcessor::latencySamples + 1, echo - 1), 1.0e-6f);
    EXPECT_LT (peakOf (output, 1, impulseAt + MorvaneProcessor::latencySamples + 1), 1.0e-6f);
}
} // namespace

TEST (HostConfigurations, EverySampleRateAndBlockSizeEchoesInTime)
{
    // Each pair gets a new host, so no delay line or gain carries over. Block sizes 1 and 17 put
    // the impulse and its echo at varied places within a block.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto blockSize : { 1, 17, 64, 512, 4096 })
        {
            ProcessorHarness host;
            prepareOneTap (host, rate, blockSize);

            const int impulseAt = 100;
            // The cast truncates where the helper rounds, which can differ by one sample; the 200
            // spare samples cover that.
            const auto length = impulseAt + (int) (delayMs * rate * 0.001) + tapLag + 200;
            const auto output = renderAfterASettlingBlock (host, Signals::impulse (2, length, impulseAt, 0.5f), blockSize);
            expectOneEcho (output, rate, impulseAt, 0.5f, juce::String (rate) + " Hz, block " + juce::String (blockSize));
        }
}

TEST (HostConfigurations, BlocksLongerThanPreparedAreProcessedInEveryPath)
{
    // Each pair is an output format and the number of output channels it is run with.
    for (const auto [format, width] : { std::pair { 0, 2 }, { 1, 2 }, { 12, 12 }, { 22, 49 } })
    {
        ProcessorHarness host (width);
        host->configOutputFormat = format;
        host.set ("delayTime", 5.0f);
        host.prepare (48000.0, 256);

        const auto input = Signals::noise (2, 4 * 4096, 21, 0.5f);
        // One host takes all four sizes without a new prepare, so buffers must grow to 16 times
        // the prepared 256 and then cope with 300, which is no multiple of it.
        for (const auto blockSize : { 256, 1024, 4096, 300 })
        {
            const auto output = host.render (input, blockSize);
            EXPECT_TRUE (Signals::allFinite (output)) << format << " block " << blockSize;
            // The first 4096 samples are left out; the 5 ms delay is only 240 samples, so sound is
            // due well before.
            EXPECT_GT (peakOf (output, 0, 4096), 0.0f) << format << " block " << blockSize;
        }
    }

    // Growth must not shift the timing either: a single call of 64 times the prepared length still
    // has its echo at the computed sample.
    ProcessorHarness host;
    prepareOneTap (host, 48000.0, 64);
    const auto output = renderAfterASettlingBlock (host, Signals::impulse (2, 4096, 100, 0.5f), 4096);
    expectOneEcho (output, 48000.0, 100, 0.5f, "4096 after 64");
}

TEST (HostConfigurations, WithoutInputChannelsTheEngineRunsSilent)
{
    // Two outputs and no input. Noise is still handed to render, and exact zeros show that none of
    // it, and no stale buffer content, comes out.
    ProcessorHarness host (2, 0);
    host.prepare (48000.0, 512);
    const auto output = host.render (Signals::noise (2, 8 * 512, 22, 0.5f));
    EXPECT_TRUE (Signals::allFinite (output));
    EXPECT_EQ (peakOf (output, 0), 0.0f);
    EXPECT_EQ (peakOf (output, 1), 0.0f);
}

TEST (HostConfigurations, AOneChannelOutputGetsTheLeftSideAlone)
{
    // The test above runs these formats with two and twelve channels; here each has a single
    // channel to write to.
    for (const auto format : { 0, 1, 12 })
    {
        ProcessorHarness host (1);
        host->configOutputFormat = format;
        host.set ("delayTime", 5.0f);
        host.prepare (48000.0, 512);
        const auto output = host.render (Signals::noise (2, 8 * 512, 23, 0.5f));
        EXPECT_EQ (output.getNumChannels(), 1);
        EXPECT_TRUE (Signals::allFinite (output));
        // Only the last two of the eight blocks are measured, long after the 5 ms delay has
        // filled.
        EXPECT_GT (peakOf (output, 0, 6 * 512), 0.01f) << format;
    }
}
