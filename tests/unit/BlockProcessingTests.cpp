#include "support/DefaultEchoes.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include "engine/Saturation.h"

#include <gtest/gtest.h>

namespace
{
constexpr int latency = MorvaneProcessor::latencySamples;
// A tap's signal passes the object's pitch shifter, which lags by 2047 samples while bypassed.
constexpr int tapLag = PitchShifter::bypassLatencySamples;

// Noise through a prepared instance whose wet path stays silent: both channels must be the dry
// half (dry/wet 50 %) of the input, delayed by the latency.
void expectOnlyTheDelayedDry (ProcessorHarness& host, int numBlocks, juce::int64 seed)
{
    const auto input = Signals::noise (2, numBlocks * 512, seed, 0.5f);
    const auto output = host.render (input);
    const auto dry = std::cos (1.5707964f * 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int n = latency; n < input.getNumSamples(); ++n)
            ASSERT_FLOAT_EQ (output.getSample (c, n), dry * input.getSample (c, n - latency)) << c << " " << n;
}
} // namespace

TEST (BlockProcessing, EchoesOfTheDefaultTapsLandWhereDelayMultipleAndLatenciesPutThem)
{
    ProcessorHarness host;
    host.prepare (48000.0, 512);

    const int total = 242 * 512;
    const auto output = host.render (DefaultEchoes::input (total));
    DefaultEchoes::expectEchoes (output);

    // The feedback returns after the fourth tap.
    const auto end = DefaultEchoes::firstFeedbackEcho;
    EXPECT_GT (peakOf (output, 0, end, end + 600), 1.0e-3f);
}

TEST (BlockProcessing, DryOnlyIsTheInputDelayedByTheLatencyTimesTheOutputGain)
{
    for (const auto [format, channels] : { std::pair { 0, 2 }, { 12, 12 } })
    {
        ProcessorHarness host (channels);
        host->configOutputFormat = format;
        host.set ("dryWet", 0.0f);
        host.set ("outputGain", -6.0f);
        host.prepare (48000.0, 512);

        const auto gain = std::pow (10.0f, -6.0f * 0.05f);
        const int total = 8 * 512;
        auto input = Signals::noise (2, total, 11, 0.5f);
        input.applyGain (1, 0, total, -0.5f);
        const auto output = host.render (input);

        for (int n = 0; n < total; ++n)
            for (int c = 0; c < 2; ++c)
            {
                const auto expected = n >= latency ? input.getSample (c, n - latency) * gain : 0.0f;
                ASSERT_FLOAT_EQ (output.getSample (c, n), expected) << format << " " << c << " " << n;
            }
        for (int c = 2; c < channels; ++c)
            EXPECT_EQ (peakOf (output, c), 0.0f) << format << " channel " << c;
    }
}

TEST (BlockProcessing, SilencedInputGainLeavesNoEchoAndTheDryUnchanged)
{
    ProcessorHarness host;
    host.set ("inputGain", -100.0f);
    host.set ("delayTime", 10.0f);
    host.prepare (48000.0, 512);
    expectOnlyTheDelayedDry (host, 16, 12);
}

TEST (BlockProcessing, OneChannelInputFeedsBothSidesWhateverTheInputFormat)
{
    ProcessorHarness host (2, 1);
    host->configInputFormat = 1;
    host.enableOnly ({ 0 });
    host.setObject (0, "inputChannel", 2.0f); // "R": the right line alone
    host.set ("delayTime", 10.0f);
    host.prepare (48000.0, 256);

    const int total = 16 * 256;
    const auto output = host.render (Signals::impulse (1, total, 100, 0.5f));

    EXPECT_GT (std::abs (output.getSample (1, 100 + latency)), 0.3f);
    EXPECT_FLOAT_EQ (output.getSample (0, 100 + latency), output.getSample (1, 100 + latency));
    // The right line carries the one input channel, so the tap on it echoes.
    EXPECT_GT (peakOf (output, 0, 100 + 480 + tapLag - 1, 100 + 480 + tapLag + 2), 0.03f);
}

TEST (BlockProcessing, AnInputChannelOfROnlyHearsTheRightLine)
{
    ProcessorHarness host;
    host.enableOnly ({ 0, 1 });
    host.setObject (0, "inputChannel", 1.0f); // "L"
    host.setObject (1, "inputChannel", 2.0f); // "R"
    host.set ("delayTime", 10.0f);
    host.set ("feedback", 0.0f);
    host.prepare (48000.0, 512);

    const int total = 12 * 512;
    auto input = Signals::impulse (2, total, 100, 0.5f);
    input.clear (0, 0, total); // right only

    const auto output = host.render (input);
    const int tap1 = 100 + 480 + tapLag;
    const int tap2 = 100 + 960 + tapLag;
    EXPECT_LT (peakOf (output, 0, tap1 - 2, tap1 + 3), 1.0e-7f);
    EXPECT_GT (peakOf (output, 0, tap2 - 2, tap2 + 3), 0.05f);
}

TEST (BlockProcessing, TempoSyncFollowsTheHostTempo)
{
    ProcessorHarness host;
    host.enableOnly ({ 0 });
    host.set ("tempoSync", 1.0f);
    host.set ("noteDivision", 0.5f); // a thirty-second note: 31.25 ms at 240 bpm
    host.set ("feedback", 0.0f);
    host.playHead.bpm = 240.0;
    host.prepare (48000.0, 512);

    const int total = 12 * 512;
    const auto output = host.render (Signals::impulse (2, total, 0, 0.5f));
    const int echo = 1500 + tapLag;
    EXPECT_GT (std::abs (output.getSample (1, echo)), 0.05f);
    EXPECT_LT (peakOf (output, 1, latency + 1, echo), 1.0e-7f);
}

TEST (BlockProcessing, NearUnityFeedbackKeepsCirculatingWithoutBlowingUp)
{
    ProcessorHarness host;
    host.enableOnly ({ 0 });
    host.set ("delayTime", 5.0f);
    host.set ("feedback", 1.0f);
    host.set ("dryWet", 1.0f);
    host.prepare (48000.0, 512);

    const int total = 94 * 512; // about a second: 200 passes round the loop
    const auto output = host.render (Signals::impulse (2, total, 0, 0.5f));

    EXPECT_TRUE (Signals::allFinite (output));
    EXPECT_LE (peakOf (output, 0), 1.2589f);
    EXPECT_GT (peakOf (output, 0, total - 4800), 0.05f);
}

TEST (BlockProcessing, NonFiniteInputNeverReachesTheWetOutput)
{
    ProcessorHarness host (6);
    host->configOutputFormat = 4; // 5.1: channels 2 and up carry wet signal only
    host.set ("delayTime", 5.0f);
    host.prepare (48000.0, 512);

    const int total = 20 * 512;
    auto input = Signals::noise (2, total, 13, 0.3f);
    const std::vector<int> poisoned { 300, 301, 2000, 5000 };
    for (const auto n : poisoned)
    {
        input.setSample (0, n, std::numeric_limits<float>::quiet_NaN());
        input.setSample (1, n, n % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    }

    const auto output = host.render (input);
    for (int c = 2; c < 6; ++c)
        for (int n = 0; n < total; ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (c, n))) << c << " " << n;

    // On the two dry channels only the delayed dry copy of a poisoned sample is not finite.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < total; ++n)
        {
            const auto isDryOfPoison = std::find (poisoned.begin(), poisoned.end(), n - latency) != poisoned.end();
            ASSERT_EQ (std::isfinite (output.getSample (c, n)), ! isDryOfPoison) << c << " " << n;
        }
    EXPECT_GT (peakOf (output, 2, total - 512), 0.0f);
}

TEST (BlockProcessing, WithEveryObjectOffOnlyTheDelayedDryIsHeard)
{
    ProcessorHarness host;
    host.enableOnly ({});
    host.set ("delayTime", 5.0f);
    host.prepare (48000.0, 512);
    expectOnlyTheDelayedDry (host, 12, 14);
}

TEST (BlockProcessing, TapLevelsReportEachTapsPeak)
{
    ProcessorHarness host;
    host.enableOnly ({ 0, 1 });
    host.set ("delayTime", 5.0f);
    host.set ("feedback", 0.0f);
    host.prepare (48000.0, 512);

    // 240 samples per interval: tap 1 hears the impulse after 240 + 2047 samples, tap 2 after
    // 480 + 2047, both within the fifth block.
    const int total = 5 * 512;
    host.render (Signals::impulse (2, total, 0, 0.5f));
    EXPECT_FLOAT_EQ (host->tapLevels[0].load(), softClip (0.98f * 0.5f));
    EXPECT_FLOAT_EQ (host->tapLevels[1].load(), softClip (0.98f * 0.5f));
    EXPECT_EQ (host->tapLevels[2].load(), 0.0f);

    host.renderSilence (512);
    EXPECT_EQ (host->tapLevels[0].load(), 0.0f);
}

namespace
{
// A steady dry signal shows the fades: with dry/wet 0 every output sample is 0.5 × the fade gain.
ProcessorHarness& prepareSteadyDry (ProcessorHarness& host)
{
    host.set ("dryWet", 0.0f);
    host.prepare (48000.0, 512);
    return host;
}

juce::AudioBuffer<float> steady (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, numSamples);
    return buffer;
}

// The fade gain the output shows from sample `from` on: output / 0.5.
std::vector<float> fadeGains (const juce::AudioBuffer<float>& output, int from, int count)
{
    std::vector<float> gains;
    for (int n = from; n < from + count; ++n)
        gains.push_back (output.getSample (0, n) / 0.5f);
    return gains;
}
} // namespace

TEST (BlockProcessing, APresetClearFadesOutClearsAndFadesBackInOverFiveMilliseconds)
{
    ProcessorHarness host;
    prepareSteadyDry (host);
    host.render (steady (8 * 512));

    host->clearRequested.store (true, std::memory_order_release);
    const auto output = host.render (steady (3 * 512));
    const auto step = 200.0f / 48000.0f;

    // Block 1 fades out over 240 samples and stays silent; block 2 clears and fades in.
    const auto out = fadeGains (output, 0, 512);
    for (int k = 0; k < 512; ++k)
        ASSERT_NEAR (out[(size_t) k], std::max (0.0f, 1.0f - (float) (k + 1) * step), 1.0e-4f) << k;

    const auto in = fadeGains (output, 512, 512);
    for (int k = 0; k < 512; ++k)
        ASSERT_NEAR (in[(size_t) k], std::min (1.0f, (float) (k + 1) * step), 1.0e-4f) << k;

    EXPECT_FALSE (host->clearRequested.load());
    for (int n = 1024; n < 1536; ++n)
        ASSERT_FLOAT_EQ (output.getSample (0, n), 0.5f) << n;
}

TEST (BlockProcessing, NoEchoOfTheMaterialBeforeAClearIsHeardAfterIt)
{
    for (const auto [format, channels] : { std::pair { 0, 2 }, { 1, 2 }, { 12, 12 }, { 19, 16 } })
    {
        ProcessorHarness host (channels);
        host->configOutputFormat = format;
        host.set ("delayTime", 20.0f);
        host.set ("feedback", 0.8f);
        for (int i = 0; i < 12; ++i)
            host.setObject (i, "pitchShift", i % 3 == 0 ? 5.0f : 0.0f);
        host.prepare (48000.0, 512);

        // Noise for a while, then silence long enough for the dry ring to have run empty.
        host.render (Signals::noise (2, 16 * 512, 15, 0.5f));
        const auto before = host.renderSilence (5 * 512);
        ASSERT_GT (peakOf (before, 0, 4 * 512), 1.0e-3f) << format;

        host->clearRequested.store (true, std::memory_order_release);
        const auto after = host.renderSilence (40 * 512);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (peakOf (after, c, 512), 0.0f) << format << " channel " << c;
    }
}

TEST (BlockProcessing, TransportStartsAndJumpsFadeTheOutputIn)
{
    ProcessorHarness host;
    host.playHead.playing = false;
    prepareSteadyDry (host);
    const auto step = 200.0f / 48000.0f;

    const auto stopped = host.render (steady (6 * 512));
    // The first block after prepareToPlay fades nothing in.
    for (int n = latency; n < 6 * 512; ++n)
        ASSERT_FLOAT_EQ (stopped.getSample (0, n), 0.5f) << n;

    const auto expectFadeIn = [&] (const juce::AudioBuffer<float>& output, const char* what) {
        for (int k = 0; k < 512; ++k)
            ASSERT_NEAR (output.getSample (0, k) / 0.5f, std::min (1.0f, (float) (k + 1) * step), 1.0e-4f) << what << " " << k;
    };

    host.playHead.playing = true;
    expectFadeIn (host.render (steady (512)), "start");

    // A block that starts where the last one ended fades nothing.
    const auto continued = host.render (steady (2 * 512));
    EXPECT_FLOAT_EQ (peakOf (continued, 0), 0.5f);
    EXPECT_GT (continued.getSample (0, 0), 0.4999f);

    // A jump by more than one block while playing fades in again; one of exactly a block does not.
    host.playHead.timeInSamples += 513;
    expectFadeIn (host.render (steady (512)), "jump");
    host.playHead.timeInSamples += 512;
    EXPECT_FLOAT_EQ (host.render (steady (512)).getSample (0, 0), 0.5f);
}
