/*
 * Drives the processor through a harness and checks which channels carry sound, at what level and
 * at which sample. Settings go in first, then prepare, then a tone, noise, an impulse or a
 * constant is rendered. Expected values are rebuilt here from the input's soft clip, the distance
 * gain, the path's channel gain, the wet gain and the output saturation, in that order. The first
 * tests sweep formats and stereo modes with broad limits; the later ones compare single samples.
 * The fade test renders repeatedly on one harness and relies on its delay line keeping its
 * contents between calls.
 */
#include "support/OutputFormatExpectations.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include "engine/OutputFormatTable.h"
#include "engine/Saturation.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using OutputFormatExpectations::formatUsedOn;
using OutputFormatExpectations::lfeChannelOf;

// Added to each expected echo position: a tap lags by this much on top of its delay time even
// though no pitch shift is set.
constexpr int tapLag = PitchShifter::bypassLatencySamples;
constexpr float wetGain = 0.70710677f; // sin (π/4): dry/wet 50 %

// Linear gain expected for an object's distance setting: 0.3 gives 1 / 1.45 = 0.690, 0.5 gives 1 /
// 2.25 = 0.444 and 0.8 gives 1 / 3.45 = 0.290.
float distanceGainFor (float distance)
{
    return 1.0f / std::max (0.1f, 4.0f * distance + 0.25f);
}

// Twelve objects spread round the listener, some above and below the horizon.
void spreadObjects (ProcessorHarness& host)
{
    // Azimuths run from -165 to 165 degrees in steps of 30, elevations cycle through -20, 5, 30
    // and 55, and distances grow from 0.1 to 0.87.
    for (int i = 0; i < 12; ++i)
    {
        host.setObject (i, "enabled", 1.0f);
        host.setObject (i, "azimuth", -165.0f + 30.0f * (float) i);
        host.setObject (i, "elevation", (float) ((i % 4) * 25 - 20));
        host.setObject (i, "distance", 0.1f + 0.07f * (float) i);
    }
}
} // namespace

TEST (RenderPaths, EveryFormatWritesOnlyItsChannelsAndTheLfeOnlyGetsLowFrequencies)
{
    // One instance per bus width, prepared again for each format (as a host re-activates it).
    std::map<int, std::unique_ptr<ProcessorHarness>> hosts;

    for (int format = 0; format < numOutputFormats; ++format)
    {
        const auto needed = outputFormats[(size_t) format].channels;
        // The format's own width comes first, then buses that may be too narrow for it, where
        // another format can take over.
        for (const auto width : { needed, 2, 1 })
        {
            SCOPED_TRACE (juce::String (outputFormats[(size_t) format].name) + " on " + juce::String (width) + " channels");

            // A reference into the map, so the harness created below stays there for later
            // formats. A reused harness still holds the previous format's settings, hence all of
            // them are set again before prepare.
            auto& slot = hosts[width];
            if (slot == nullptr)
                slot = std::make_unique<ProcessorHarness> (width);
            auto& host = *slot;
            host->configOutputFormat = format;
            // Format 1 takes a number from the stereo modes 7 to 11, here 7 + 1 = 8. The other
            // formats cycle through 0 to 6, so format 12 gets 5.
            host->configAlgorithm = format == 1 ? 7 + format % 5 : format % 7;
            host.set ("delayTime", 2.0f);
            spreadObjects (host);
            host.prepare (48000.0, 512);

            // The format expected after any fallback for this width. It must match the active
            // layout before its channel count and LFE position can be used below.
            const auto used = formatUsedOn (format, width);
            ASSERT_EQ (host->outputLayouts[(size_t) host->activeOutputLayout.load()].formatId, used);

            // A 6 kHz tone: the LFE's 120 Hz low-pass leaves next to nothing of it.
            const auto output = host.render (Signals::sine (2, 8 * 512, 6000.0, 48000.0, 0.25f));
            ASSERT_TRUE (Signals::allFinite (output));

            // The bus can be narrower than even the format in use, so the smaller count decides
            // which channels may carry sound.
            const auto usedChannels = std::min (width, outputFormats[(size_t) used].channels);
            // Measures the last 1536 of 4096 samples, from 2560 on, leaving the start-up out.
            const auto from = 8 * 512 - 1536;
            float loudest = 0.0f;
            for (int c = 0; c < width; ++c)
            {
                const auto peak = peakOf (output, c, from);
                // Unused channels must be exactly zero, not just quiet. The LFE is kept out of the
                // loudest peak because that peak is the yardstick for it.
                if (c >= usedChannels)
                    EXPECT_EQ (peak, 0.0f) << "channel " << c;
                else if (c != lfeChannelOf (used))
                    loudest = std::max (loudest, peak);
            }
            EXPECT_GT (loudest, 0.01f);

            // A negative index means the format has no LFE; the width check keeps the index inside
            // the rendered buffer.
            if (const auto lfe = lfeChannelOf (used); lfe >= 0 && lfe < width)
            {
                const auto lfePeak = peakOf (output, lfe, from);
                // Above zero shows that the LFE is fed at all. The upper limit is 40 dB below the
                // loudest channel, a wide margin for a second-order 120 Hz low-pass, which passes
                // roughly (120 / 6000)² = 0.0004 of the tone.
                EXPECT_GT (lfePeak, 0.0f);
                EXPECT_LT (lfePeak, 1.0e-2f * loudest);
            }
        }
    }
}

TEST (RenderPaths, EveryStereoModeRendersTwoChannels)
{
    for (int algorithm = 7; algorithm <= 11; ++algorithm)
    {
        // Four channels for a two-channel format, so that channels 2 and 3 can be checked for
        // exact silence.
        ProcessorHarness host (4);
        host->configOutputFormat = 1;
        host->configAlgorithm = algorithm;
        host.set ("delayTime", 2.0f);
        spreadObjects (host);
        host.prepare (48000.0, 512);

        const auto output = host.render (Signals::noise (2, 8 * 512, 3, 0.25f));
        EXPECT_TRUE (Signals::allFinite (output)) << algorithm;
        EXPECT_GT (peakOf (output, 0, 6 * 512), 0.01f) << algorithm;
        EXPECT_GT (peakOf (output, 1, 6 * 512), 0.01f) << algorithm;
        EXPECT_EQ (peakOf (output, 2), 0.0f) << algorithm;
        EXPECT_EQ (peakOf (output, 3), 0.0f) << algorithm;
    }
}

namespace
{
// One object direction on one render path, with the channel gains it must produce. Positive
// azimuths are to the left.
struct EchoCase
{
    const char* what;
    int format;
    int width;
    int algorithm;
    float azimuthDeg;
    float elevationDeg;
    // Gain of the tap on each listed channel (before the distance gain); every other channel
    // carries no echo.
    std::vector<std::pair<int, float>> channelGains;
};
} // namespace

TEST (RenderPaths, ASingleTapEchoesWithTheGainsOfItsPath)
{
    // Where two channels share a tap at 0.7071 each, the squares add up to 1. Blumlein at 45
    // degrees points along one figure-of-eight and into the null of the other, so one channel is
    // listed.
    const EchoCase cases[] = {
        { "Equal Power, front", 1, 2, 7, 0.0f, 0.0f, { { 0, 0.70710677f }, { 1, 0.70710677f } } },
        { "Equal Power, left", 1, 2, 7, 90.0f, 0.0f, { { 0, 1.0f } } },
        { "MS Encode, front", 1, 2, 10, 0.0f, 0.0f, { { 0, 1.0f }, { 1, 1.0f } } },
        { "MS Encode, behind", 1, 2, 10, 180.0f, 0.0f, { { 0, 0.5f }, { 1, 0.5f } } },
        { "Blumlein at 45", 1, 2, 11, 45.0f, 0.0f, { { 0, 1.0f } } },
        { "Quad VBAP on a speaker", 2, 4, 5, 45.0f, 0.0f, { { 0, 1.0f } } },
        { "Quad VBAP between speakers", 2, 4, 5, 90.0f, 0.0f, { { 0, 0.70710677f }, { 2, 0.70710677f } } },
        { "Octaphonic KNN on a speaker", 8, 8, 3, -90.0f, 0.0f, { { 2, 1.0f } } },
        { "7.1.4 VBAP on a height speaker", 12, 12, 5, 45.0f, 45.0f, { { 8, 1.0f } } },
        { "First order, left", 17, 9, 1, 90.0f, 0.0f, { { 0, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness host (c.width);
        host->configOutputFormat = c.format;
        host->configAlgorithm = c.algorithm;
        host.enableOnly ({ 0 });
        host.setObject (0, "azimuth", c.azimuthDeg);
        host.setObject (0, "elevation", c.elevationDeg);
        host.setObject (0, "distance", 0.3f);
        host.set ("delayTime", 10.0f);
        host.set ("feedback", 0.0f);
        host.prepare (48000.0, 512);

        // Sample 700 lies inside the second block, 188 samples in, so the echo position does not
        // depend on a block boundary.
        const int impulseAt = 700;
        const auto amplitude = 0.2f;
        const auto output = host.render (Signals::impulse (2, 8 * 512, impulseAt, amplitude));
        // 10 ms at 48 kHz are 480 samples, which puts the echo at 1180 + tapLag.
        const int echo = impulseAt + 480 + tapLag;
        // The sample is scaled to 0.98 * 0.2 = 0.196 and soft-clipped before the distance gain of
        // 0.690. The clip is not linear, so the gain cannot be moved inside it.
        const auto tap = softClip (0.98f * amplitude) * distanceGainFor (0.3f);

        for (const auto& [channel, gain] : c.channelGains)
            EXPECT_NEAR (output.getSample (channel, echo), saturateOutput (wetGain * tap * gain), 2.0e-6f) << "channel " << channel;

        const auto isFirstOrder = c.format == 17;
        for (int channel = 0; channel < c.width; ++channel)
        {
            const auto listed = std::any_of (c.channelGains.begin(), c.channelGains.end(), [&] (auto& entry) { return entry.first == channel; });
            // The first-order channels pass the near-field filter; the lateral one (Y) carries it.
            if (listed || (isFirstOrder && channel == 1) || lfeChannelOf (c.format) == channel)
                continue;
            // Judged from sample 2749 to the end, so a misplaced echo in that range is caught as
            // well as a leak at the expected position.
            EXPECT_LT (peakOf (output, channel, impulseAt + 2049), 1.0e-6f) << "channel " << channel;
        }
        // The filter changes the tap's shape, so a peak around the echo is checked instead of one
        // exact sample.
        if (isFirstOrder)
            EXPECT_GT (peakOf (output, 1, echo - 1, echo + 200), 0.01f);
    }
}

// Feeds the expected tap impulses through a reference filter and compares channel 3 sample by
// sample. The factor 0.316 is -10 dB, as 10^(-10/20) = 0.3162.
TEST (RenderPaths, TheLfeCarriesTheLowPassedSumOfTheTapsAtMinusTenDecibels)
{
    ProcessorHarness host (6);
    host->configOutputFormat = 4; // 5.1
    host->configAlgorithm = 5;
    host.enableOnly ({ 0, 1 });
    host.setObject (0, "azimuth", 30.0f);
    host.setObject (1, "azimuth", -110.0f);
    host.setObject (1, "distance", 0.8f);
    host.set ("delayTime", 10.0f);
    host.set ("feedback", 0.0f);
    host.prepare (48000.0, 512);

    const int impulseAt = 700;
    const auto output = host.render (Signals::impulse (2, 12 * 512, impulseAt, 0.2f));

    // Reference: the sum of both taps through the framework's 120 Hz Butterworth low-pass.
    const auto written = softClip (0.98f * 0.2f);
    juce::dsp::IIR::Filter<float> reference (juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, 120.0f, 0.70710678f));
    const int firstEcho = impulseAt + 480 + tapLag;
    // The filter has memory, so it needs every sample in order, zeros included. The ten zeros
    // before the first echo also check that nothing arrives early.
    for (int n = firstEcho - 10; n < 12 * 512; ++n)
    {
        float sum = 0.0f;
        if (n == firstEcho)
            sum += written * distanceGainFor (0.5f);
        // The second object's tap comes one more delay time later, at 960 samples plus the lag
        // after the impulse. The first object's distance is not set here, so 0.5 relies on its
        // default.
        if (n == firstEcho + 480)
            sum += written * distanceGainFor (0.8f);
        const auto expected = saturateOutput (wetGain * 0.316f * reference.processSample (sum));
        ASSERT_NEAR (output.getSample (3, n), expected, 1.0e-6f) << n;
    }
}

TEST (RenderPaths, SwitchingAnObjectFadesItInAndOutOverSixtyFourSamples)
{
    ProcessorHarness host;
    host->configOutputFormat = 1;
    host->configAlgorithm = 7;
    host.enableOnly ({});
    host.setObject (0, "azimuth", 90.0f); // "Equal Power": left only
    host.set ("delayTime", 1.0f);
    host.set ("feedback", 0.0f);
    // Fully wet makes the wet gain sin (π/2) = 1, so the expected values below carry no wetGain
    // factor.
    host.set ("dryWet", 1.0f);
    host.prepare (48000.0, 512);

    // A steady input makes a steady tap once the line and the shifter have filled.
    juce::AudioBuffer<float> input (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.25f, 512);
    // Eight blocks are 4096 samples, rendered with the object still off; the 1 ms delay itself
    // needs just 48.
    for (int block = 0; block < 8; ++block)
        host.render (input);

    const auto tap = softClip (0.98f * 0.25f) * distanceGainFor (0.5f);
    // The dry part at dry/wet 100 % is cos (1.5707964), a few times 1e-8.
    constexpr float tolerance = 1.0e-6f;

    // On: the fade rises over 64 samples while the gain glides from 0 across the block.
    host.setObject (0, "enabled", 1.0f);
    const auto rising = host.render (input);
    for (int n = 0; n < 512; ++n)
    {
        // The fade is already 1/64 at sample 0 and reaches 1 at sample 63. At sample 31 it is 0.5
        // while the glide is at 31/511 = 0.061, so about 3 % of the tap is expected.
        const auto fade = std::min (1.0f, (float) (n + 1) / 64.0f);
        ASSERT_NEAR (rising.getSample (0, n), saturateOutput (fade * tap * (float) n / 511.0f), tolerance) << n;
    }

    // Off: the fade falls over 64 samples at the full gain; then the tap is silent.
    host.setObject (0, "enabled", 0.0f);
    const auto falling = host.render (input);
    for (int n = 0; n < 512; ++n)
    {
        // Starts at 63/64 and is 0 from sample 63 on. No glide factor applies, since the gain
        // reached its full value at the end of the previous block.
        const auto fade = std::max (0.0f, 1.0f - (float) (n + 1) / 64.0f);
        ASSERT_NEAR (falling.getSample (0, n), saturateOutput (fade * tap), tolerance) << n;
    }
    // One further block shows that the tap stays silent after the fade although the input is still
    // running.
    EXPECT_LT (peakOf (host.render (input), 0), tolerance);
}
