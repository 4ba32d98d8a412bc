#include "support/ProcessorHarness.h"
#include "support/RenderFixtureFile.h"
#include "support/Signals.h"

#include "engine/TrajectoryShape.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every render path against a render stored from an earlier build: the same input through the
// same settings must give the same output. Faster code reorders sums and FFTs, so samples may
// differ by float rounding, never more.
//
// The renders are made again with MORVANE_WRITE_RENDER_FIXTURES=<folder>: each case then writes
// its file there instead of comparing.
namespace
{
constexpr double rate = 48000.0;
// Past the pitch shifters' latency and the last tap's first echo; the last storedSamples are kept.
constexpr int renderedSamples = 6144;
constexpr int storedSamples = 1024;
constexpr juce::int64 noiseSeed = 16;

// Float rounding of reordered sums over twelve taps, of a different FFT and of the output stage's
// tanh (within 3e-7) stays a few 1e-6 of the output's peak; a gain off by 0.01 dB or one sample
// of delay is above 1e-3.
constexpr float tolerance = 2.0e-5f;
// The shifters' phases are running sums over frames: the phase estimate and sine (both within
// 3e-7 rad) and rounding add up from frame to frame.
constexpr float pitchShiftedTolerance = 5.0e-5f;

struct RenderCase
{
    const char* name; // the fixture's file name, without extension
    int format;
    int width;
    int algorithm;
    int hrtfProfile; // 0: the head model (on the binaural format)
    int blockSize;
    bool pitchShifted;
};

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

const RenderCase renderCases[] = {
    { "speakers_714_vbap", 12, 12, 5, 0, 512, false },
    { "speakers_916_mdap", 15, 16, 4, 0, 512, false },
    { "speakers_916_ambisonic", 15, 16, 0, 0, 512, false },
    { "speakers_51_dbap", 4, 6, 2, 0, 512, false },
    { "speakers_71_knn", 6, 8, 3, 0, 512, false },
    { "speakers_quad_vbip", 2, 4, 6, 0, 512, false },
    { "speakers_50_constant_power", 3, 5, 1, 0, 256, false },
    { "ambisonic_3rd_order", 19, 16, 1, 0, 512, false },
    { "stereo_mode_7", 1, 2, 7, 0, 512, false },
    { "stereo_mode_8", 1, 2, 8, 0, 512, false },
    { "stereo_mode_9", 1, 2, 9, 0, 512, false },
    { "stereo_mode_10", 1, 2, 10, 0, 512, false },
    { "stereo_mode_11", 1, 2, 11, 0, 512, false },
    { "binaural_head_model", 0, 2, 1, 0, 512, false },
    { "binaural_hrtf_1_block_512", 0, 2, 1, 1, 512, false },
    { "binaural_hrtf_2_block_512", 0, 2, 1, 2, 512, false },
    { "binaural_hrtf_3_block_512", 0, 2, 1, 3, 512, false },
    { "binaural_hrtf_4_block_512", 0, 2, 1, 4, 512, false },
    { "binaural_hrtf_5_block_512", 0, 2, 1, 5, 512, false },
    { "binaural_hrtf_1_block_64", 0, 2, 1, 1, 64, false },
    { "binaural_hrtf_2_block_64", 0, 2, 1, 2, 64, false },
    { "binaural_hrtf_3_block_64", 0, 2, 1, 3, 64, false },
    { "binaural_hrtf_4_block_64", 0, 2, 1, 4, 64, false },
    { "binaural_hrtf_5_block_64", 0, 2, 1, 5, 64, false },
    { "pitch_shifted_stereo", 1, 2, 7, 0, 512, true },
    { "pitch_shifted_714_vbap", 12, 12, 5, 0, 512, true },
    { "pitch_shifted_hrtf_5", 0, 2, 1, 5, 512, true },
};

// Twelve taps on 1 Hz circles with full Doppler, filtered, with air absorption, wobble and
// feedback: every per-sample and per-block stage of the tap path is in the output.
void setUpMovingTaps (ProcessorHarness& host, bool pitchShifted)
{
    for (int i = 0; i < MorvaneProcessor::numObjects; ++i)
    {
        host.setObject (i, "enabled", 1.0f);
        host.setObject (i, "azimuth", -165.0f + 30.0f * (float) i);
        host.setObject (i, "elevation", (float) ((i % 4) * 20 - 20));
        host.setObject (i, "distance", 0.2f + 0.05f * (float) i);
        host.setObject (i, "trajectoryShape", (float) TrajectoryShape::circle);
        host.setObject (i, "trajectorySpeed", 1.0f);
        host.setObject (i, "dopplerAmount", 1.0f);
        host.setObject (i, "inputChannel", (float) (i % 3));
        if (pitchShifted)
            host.setObject (i, "pitchShift", (float) (i % 2 == 0 ? 3 + i / 2 : -3 - i / 2));
    }
    host.set ("delayTime", 2.0f);
    host.set ("feedback", 0.4f);
    host.set ("filterEnabled", 1.0f);
    host.set ("filterLP", 9000.0f);
    host.set ("filterHP", 100.0f);
    host.set ("airAbsorption", 1.0f);
    host.set ("wobbleEnabled", 1.0f);
    host.set ("wobbleAmount", 30.0f);
}

// Different noise on the two inputs, so that the taps' input channel choices are heard.
juce::AudioBuffer<float> stereoNoise()
{
    juce::AudioBuffer<float> input (2, renderedSamples);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, Signals::noise (1, renderedSamples, noiseSeed + ch, 0.3f), 0, 0, renderedSamples);
    return input;
}

juce::File fixtureFile (const juce::File& folder, const RenderCase& c)
{
    return folder.getChildFile (juce::String (c.name) + ".mvrf");
}

class RenderEquivalence : public ::testing::TestWithParam<RenderCase>
{
};
} // namespace

TEST_P (RenderEquivalence, OutputMatchesTheStoredRender)
{
    const auto& c = GetParam();
    ProcessorHarness host (c.width);
    host->configOutputFormat = c.format;
    host->configAlgorithm = c.algorithm;
    host->configHrtfProfile = c.hrtfProfile;
    setUpMovingTaps (host, c.pitchShifted);
    host.prepare (rate, c.blockSize);

    if (c.hrtfProfile != 0)
    {
        auto& renderer = host->hrtfRenderers[1];
        renderer.prepare (rate, c.blockSize);
        renderer.loadProfile (c.hrtfProfile);
        if (! renderer.hasDataSet())
            GTEST_SKIP() << "the data set is not in this build's data folder";
        host->activeHrtfRenderer.store (1, std::memory_order_release);
    }

    const auto output = host.render (stereoNoise(), c.blockSize);
    ASSERT_TRUE (Signals::allFinite (output));
    juce::AudioBuffer<float> tail (output.getNumChannels(), storedSamples);
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        tail.copyFrom (ch, 0, output, ch, renderedSamples - storedSamples, storedSamples);

    if (const auto* folder = std::getenv ("MORVANE_WRITE_RENDER_FIXTURES"))
    {
        ASSERT_TRUE (RenderFixtureFile::write (fixtureFile (juce::File (folder), c), tail));
        GTEST_SKIP() << "written";
    }

    const auto stored = RenderFixtureFile::read (fixtureFile (juce::File (MORVANE_FIXTURE_DIR).getChildFile ("renders"), c));
    ASSERT_TRUE (stored.has_value()) << "no stored render for " << c.name;
    ASSERT_EQ (stored->getNumChannels(), tail.getNumChannels());
    ASSERT_EQ (stored->getNumSamples(), tail.getNumSamples());

    const auto limit = (c.pitchShifted ? pitchShiftedTolerance : tolerance) * std::max (Signals::peak (*stored), 0.1f);
    for (int ch = 0; ch < tail.getNumChannels(); ++ch)
    {
        float worst = 0.0f;
        int worstAt = 0;
        for (int n = 0; n < storedSamples; ++n)
            if (const auto d = std::abs (tail.getSample (ch, n) - stored->getSample (ch, n)); d > worst)
            {
                worst = d;
                worstAt = n;
            }
        EXPECT_LE (worst, limit) << "channel " << ch << ", sample " << worstAt;
    }
    // A path that went silent would match a silent render; none of these is silent.
    EXPECT_GT (Signals::peak (*stored), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (EveryRenderPath, RenderEquivalence, ::testing::ValuesIn (renderCases),
                          [] (const auto& info) { return std::string (info.param.name); });
