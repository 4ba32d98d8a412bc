/*
 * Tests how the processor changes between its two HRTF renderers while audio runs. A renderer is
 * loaded while idle and published through activeHrtfRenderer; the next rendered block takes it up,
 * reports it in hrtfRendererInUse and holds hrtfRendererBusy while old and new are crossfaded. The
 * tests do the loading themselves, so each swap happens at a known block. They then cover leaving
 * the path in mid-fade, clearing, and long blocks, and are skipped when the data set is absent.
 */
#include "engine/HrtfProfiles.h"
#include "resources/EmbeddedResources.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
// The smallest embedded data set, recorded at 44.1 kHz: no resampling when loaded at that rate.
constexpr int kemarProfile = 5;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int crossfadeBlocks = 8;

// Loads a profile into the idle renderer and makes it the active one, as the processor's timer does.
void loadIntoIdleRenderer (MorvaneProcessor& processor, int profile)
{
    const auto idle = processor.idleHrtfRenderer;
    auto& renderer = processor.hrtfRenderers[(size_t) idle];
    // Prepare comes first because the data set is opened for the renderer's sample rate.
    renderer.prepare (rate, blockSize);
    renderer.loadProfile (profile);
    // On a failed load this returns before the swap, and the processor keeps its current renderer.
    ASSERT_TRUE (renderer.hasDataSet());
    // The old active index becomes idle before the new one is stored: from active 0, idle 1 to
    // active 1, idle 0. The release store comes last, so a thread that acquires the index also
    // sees the loaded data.
    processor.idleHrtfRenderer = processor.activeHrtfRenderer.load();
    processor.activeHrtfRenderer.store (idle, std::memory_order_release);
}

void prepareBinaural (ProcessorHarness& host)
{
    host->configOutputFormat = 0;
    host->configHrtfProfile = kemarProfile;
    // 5 ms is about 220 samples, less than one block, so the echoes start within the first blocks.
    host.set ("delayTime", 5.0f);
    host.prepare (rate, blockSize);
}

// A build pointed at a folder without the data set has nothing to load: the path is then untestable.
class HrtfPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests can count on the load
        // having data.
        if (EmbeddedResources::get (hrtfProfiles[(size_t) kemarProfile].resourceName).size == 0)
            GTEST_SKIP() << "data set not embedded in this build";
    }
};
} // namespace

TEST_F (HrtfPath, ARendererSwapIsAcknowledgedAndCrossfadedOverEightBusyBlocks)
{
    ProcessorHarness host;
    prepareBinaural (host);
    const auto input = Signals::noise (2, blockSize, 31, 0.3f);

    // Before any swap the processor has only published which profile it wants; renderer 0 stays in
    // use and no fade runs.
    host.render (input);
    EXPECT_EQ (host->requestedHrtfProfile.load(), kemarProfile);
    EXPECT_EQ (host->hrtfRendererInUse.load(), 0);
    EXPECT_FALSE (host->hrtfRendererBusy.load());

    loadIntoIdleRenderer (*host, kemarProfile);
    for (int block = 0; block < crossfadeBlocks; ++block)
    {
        host.render (input);
        // Taken up in the first block, and busy in that very block: the timer loads nothing.
        EXPECT_EQ (host->hrtfRendererInUse.load(), 1) << block;
        // The eighth block ends the fade and clears the flag before it returns: busy reads true
        // after blocks 0 to 6 and false after block 7.
        EXPECT_EQ (host->hrtfRendererBusy.load(), block < crossfadeBlocks - 1) << block;
    }
    // One more block shows that the fade doesn't start again and the new renderer stays.
    host.render (input);
    EXPECT_FALSE (host->hrtfRendererBusy.load());
    EXPECT_EQ (host->hrtfRendererInUse.load(), 1);
}

TEST_F (HrtfPath, MeasuredResponsesPlaceALeftTapOnTheLeft)
{
    ProcessorHarness host;
    host.enableOnly ({ 0 });
    host.setObject (0, "azimuth", 90.0f);
    host.set ("dryWet", 1.0f);
    prepareBinaural (host);
    loadIntoIdleRenderer (*host, kemarProfile);

    const auto output = host.render (Signals::noise (2, 40 * blockSize, 32, 0.3f));
    ASSERT_TRUE (Signals::allFinite (output));
    // Measuring starts at block 20, past the eight-block crossfade and the delay, so only the
    // loaded responses count.
    const auto from = 20 * blockSize;
    const auto left = output.getRMSLevel (0, from, 20 * blockSize);
    const auto right = output.getRMSLevel (1, from, 20 * blockSize);
    EXPECT_GT (left, 0.01f);
    // Twice the RMS level is a difference of 6 dB between the ears.
    EXPECT_GT (left, 2.0f * right);
}

TEST_F (HrtfPath, LeavingBinauralDuringACrossfadeFreesTheRenderers)
{
    // Twelve outputs from the start, so the later change to format 12 has its channels without a
    // new prepare.
    ProcessorHarness host (12);
    prepareBinaural (host);
    const auto input = Signals::noise (2, blockSize, 33, 0.3f);
    host.render (input);

    loadIntoIdleRenderer (*host, kemarProfile);
    host.render (input);
    // The fade must really be running here, or the cleared flag below would prove nothing.
    ASSERT_TRUE (host->hrtfRendererBusy.load());

    host->applyOutputFormat (12);
    host.render (input);
    // No further binaural block will come to finish the fade, so the first block in the new format
    // has to release the flag and report the active index. A flag left set would keep the timer
    // from loading again.
    EXPECT_FALSE (host->hrtfRendererBusy.load());
    EXPECT_EQ (host->hrtfRendererInUse.load(), host->activeHrtfRenderer.load());
}

TEST_F (HrtfPath, AClearLeavesNoEchoInTheRenderers)
{
    ProcessorHarness host;
    host.set ("feedback", 0.7f);
    prepareBinaural (host);
    loadIntoIdleRenderer (*host, kemarProfile);

    // Twelve blocks reach past the crossfade, so the loaded renderer alone carries the sound by
    // the end.
    host.render (Signals::noise (2, 12 * blockSize, 34, 0.5f));
    // The fifth silent block still has to carry echo, which proves there is something to clear.
    ASSERT_GT (peakOf (host.renderSilence (5 * blockSize), 0, 4 * blockSize), 1.0e-3f);

    // The request is a flag that rendering picks up. The first block after it is not judged; from
    // the second on the output must be exactly zero, which also rules out a convolution tail kept
    // inside a renderer.
    host->clearRequested.store (true, std::memory_order_release);
    const auto after = host.renderSilence (20 * blockSize);
    EXPECT_EQ (peakOf (after, 0, blockSize), 0.0f);
    EXPECT_EQ (peakOf (after, 1, blockSize), 0.0f);
}

TEST_F (HrtfPath, BlocksLongerThanPreparedRestrideTheTapBuffers)
{
    ProcessorHarness host;
    prepareBinaural (host);
    loadIntoIdleRenderer (*host, kemarProfile);

    const auto input = Signals::noise (2, 8 * 2048, 35, 0.5f);
    // Prepared for 512, the path grows to four times that, shrinks to a size that is no multiple
    // of it, and returns, all on one host.
    for (const auto block : { 512, 2048, 700, 512 })
    {
        const auto output = host.render (input, block);
        EXPECT_TRUE (Signals::allFinite (output)) << block;
        EXPECT_GT (peakOf (output, 0, 4 * 2048), 0.0f) << block;
    }
}
