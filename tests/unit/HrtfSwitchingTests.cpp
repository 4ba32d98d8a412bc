#include "engine/HrtfProfiles.h"
#include "resources/EmbeddedResources.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Small data sets recorded at 44.1 kHz: no resampling when loaded at that rate. "Precise" loads
// fastest, "Natural" next.
constexpr int studioRefProfile = 5;
constexpr int preciseProfile = 3;
constexpr int naturalProfile = 2;
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr int crossfadeBlocks = 8;

bool isEmbedded (int profile)
{
    return EmbeddedResources::get (hrtfProfiles[(size_t) profile].resourceName).size > 0;
}

void prepareBinaural (ProcessorHarness& host, int profile, int block = blockSize)
{
    host->configOutputFormat = 0;
    host->configHrtfProfile = profile;
    host.enableOnly ({ 0, 1 });
    host.setObject (0, "azimuth", 60.0f);
    host.set ("delayTime", 2.0f);
    host.set ("dryWet", 1.0f);
    host.prepare (rate, block);
}

// A processor whose timer runs when the test says, and a twin that never ticks, so that it
// renders Binaural with the head model throughout. Both get the same settings and input, and
// have run through the latency, so that the taps are heard.
struct TimerAndHeadModel
{
    explicit TimerAndHeadModel (int profile)
    {
        prepareBinaural (host, profile);
        prepareBinaural (headModel, profile);
        for (int block = 0; block <= MorvaneProcessor::latencySamples / blockSize; ++block)
            renderBlock();
    }

    void setProfile (int profile)
    {
        host->configHrtfProfile = profile;
        headModel->configHrtfProfile = profile;
    }

    // One block of fresh noise through both; returns the largest difference of their outputs.
    float renderBlock()
    {
        const auto input = Signals::noise (2, blockSize, ++seed, 0.3f);
        const auto a = host.render (input);
        const auto b = headModel.render (input);
        auto difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                difference = std::max (difference, std::abs (a.getSample (c, n) - b.getSample (c, n)));
        return difference;
    }

    // One timer tick; true when it loaded a profile (and so swapped the renderers).
    bool tick()
    {
        const auto before = host->activeHrtfRenderer.load();
        host->runTimerTick();
        return host->activeHrtfRenderer.load() != before;
    }

    const HrtfRenderer& activeRenderer() { return host->hrtfRenderers[(size_t) host->activeHrtfRenderer.load()]; }

    ProcessorHarness host, headModel;
    juce::int64 seed = 40;
};
} // namespace

TEST (HrtfSwitching, ARequestedProfileIsLoadedByTheTimerAndHeardFromTheNextBlock)
{
    if (! isEmbedded (studioRefProfile))
        GTEST_SKIP() << "data set not embedded in this build";

    TimerAndHeadModel twins (studioRefProfile);

    // Requested by the first Binaural block, which still uses the head model.
    EXPECT_EQ (twins.renderBlock(), 0.0f);
    EXPECT_EQ (twins.host->requestedHrtfProfile.load(), studioRefProfile);

    ASSERT_TRUE (twins.tick());
    EXPECT_EQ (twins.host->loadedHrtfProfile, studioRefProfile);
    EXPECT_EQ (twins.activeRenderer().getProfile(), studioRefProfile);
    EXPECT_FALSE (twins.tick()) << "a loaded profile is not loaded again";

    // The HRTF path from the next block on: its crossfade from the empty renderer starts at once.
    EXPECT_GT (twins.renderBlock(), 1.0e-3f);
    EXPECT_TRUE (twins.host->hrtfRendererBusy.load());
    for (int block = 0; block < 2 * crossfadeBlocks; ++block)
        EXPECT_GT (twins.renderBlock(), 1.0e-3f) << block;
    EXPECT_FALSE (twins.host->hrtfRendererBusy.load());
}

TEST (HrtfSwitching, TheTimerLoadsNothingWhileACrossfadeRunsAndThePendingProfileAfterIt)
{
    if (! isEmbedded (studioRefProfile) || ! isEmbedded (preciseProfile))
        GTEST_SKIP() << "data sets not embedded in this build";

    TimerAndHeadModel twins (studioRefProfile);
    auto& host = twins.host;
    twins.renderBlock();
    ASSERT_TRUE (twins.tick());
    for (int block = 0; block < crossfadeBlocks; ++block)
        twins.renderBlock();
    ASSERT_FALSE (host->hrtfRendererBusy.load());

    // A second profile: eight busy blocks, with a third requested meanwhile and ticks between.
    twins.setProfile (preciseProfile);
    twins.renderBlock();
    ASSERT_TRUE (twins.tick());
    const auto newRenderer = host->activeHrtfRenderer.load();
    const auto fadingRenderer = host->idleHrtfRenderer;
    twins.setProfile (studioRefProfile);

    for (int block = 0; block < crossfadeBlocks; ++block)
    {
        twins.renderBlock();
        EXPECT_EQ (host->hrtfRendererInUse.load(), newRenderer) << block;
        EXPECT_EQ (host->hrtfRendererBusy.load(), block < crossfadeBlocks - 1) << block;
        if (block < crossfadeBlocks - 1)
        {
            EXPECT_FALSE (twins.tick()) << block;
            EXPECT_EQ (host->hrtfRenderers[(size_t) fadingRenderer].getProfile(), studioRefProfile) << block;
        }
    }

    // The crossfade has ended: the pending profile goes into the renderer that faded out.
    ASSERT_TRUE (twins.tick());
    EXPECT_EQ (host->activeHrtfRenderer.load(), fadingRenderer);
    EXPECT_EQ (host->loadedHrtfProfile, studioRefProfile);
    EXPECT_EQ (host->hrtfRenderers[(size_t) newRenderer].getProfile(), preciseProfile);
}

// The audio thread renders with the renderer that was active when its block began, and raises
// the busy flag only in its first block on the new one: a request in between must not make the
// timer load into the renderer that is still playing.
TEST (HrtfSwitching, ARequestBeforeTheAudioThreadTakesUpASwapWaitsForIt)
{
    if (! isEmbedded (studioRefProfile) || ! isEmbedded (preciseProfile))
        GTEST_SKIP() << "data sets not embedded in this build";

    TimerAndHeadModel twins (studioRefProfile);
    auto& host = twins.host;
    twins.renderBlock();
    ASSERT_EQ (host->hrtfRendererInUse.load(), 0);
    ASSERT_TRUE (twins.tick());
    ASSERT_EQ (host->activeHrtfRenderer.load(), 1);

    // A block that read the active renderer before the swap requests the next profile.
    twins.setProfile (preciseProfile);
    host->requestedHrtfProfile = preciseProfile;
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE (twins.tick()) << tick;
    EXPECT_EQ (host->hrtfRenderers[0].getProfile(), 0) << "the renderer still in use was loaded";
    EXPECT_EQ (host->loadedHrtfProfile, studioRefProfile);

    // Taken up, it crossfades; only after that is the other renderer free.
    twins.renderBlock();
    EXPECT_EQ (host->hrtfRendererInUse.load(), 1);
    EXPECT_FALSE (twins.tick());
    for (int block = 1; block < crossfadeBlocks; ++block)
        twins.renderBlock();
    ASSERT_TRUE (twins.tick());
    EXPECT_EQ (host->hrtfRenderers[0].getProfile(), preciseProfile);
    EXPECT_EQ (host->activeHrtfRenderer.load(), 0);
}

TEST (HrtfSwitching, AFailedOrAbsentDataSetLeavesTheHeadModel)
{
    // An id outside the profile table, after a data set was heard: the timer unloads, as for the
    // head model's own profile.
    if (isEmbedded (studioRefProfile))
    {
        TimerAndHeadModel twins (studioRefProfile);
        twins.renderBlock();
        ASSERT_TRUE (twins.tick());
        for (int block = 0; block < crossfadeBlocks; ++block)
            twins.renderBlock();

        const int unknownProfile = numHrtfProfiles + 3;
        twins.setProfile (unknownProfile);
        twins.renderBlock();
        ASSERT_TRUE (twins.tick());
        EXPECT_FALSE (twins.activeRenderer().hasDataSet());
        EXPECT_EQ (twins.host->loadedHrtfProfile, 0);

        twins.renderBlock();
        for (int block = 0; block < 4; ++block)
            EXPECT_EQ (twins.renderBlock(), 0.0f) << block;
        EXPECT_FALSE (twins.tick()) << "a failed load is not tried again";
    }

    // Unreadable bytes in the idle renderer, made the active one as the timer does.
    {
        TimerAndHeadModel twins (preciseProfile);
        twins.renderBlock();
        const auto garbage = Signals::noise (1, 8192, 41);
        auto& host = twins.host;
        const auto idle = host->idleHrtfRenderer;
        host->hrtfRenderers[(size_t) idle].loadProfileData (preciseProfile, garbage.getReadPointer (0),
                                                             (size_t) garbage.getNumSamples() * sizeof (float));
        host->idleHrtfRenderer = host->activeHrtfRenderer.load();
        host->activeHrtfRenderer.store (idle, std::memory_order_release);

        for (int block = 0; block < 4; ++block)
        {
            EXPECT_EQ (twins.renderBlock(), 0.0f) << block;
            EXPECT_FALSE (host->hrtfRendererBusy.load()) << block;
        }
    }

    // A data set missing from this build opens nothing.
    for (int profile = 1; profile < numHrtfProfiles; ++profile)
    {
        if (isEmbedded (profile))
            continue;

        TimerAndHeadModel twins (profile);
        twins.renderBlock();
        ASSERT_TRUE (twins.tick()) << profile;
        EXPECT_FALSE (twins.activeRenderer().hasDataSet()) << profile;
        for (int block = 0; block < 4; ++block)
            EXPECT_EQ (twins.renderBlock(), 0.0f) << profile << " block " << block;
    }
}

namespace
{
// Runs blocks on a thread of its own, as a host's audio thread does, and checks after each block
// that a renderer it kept from the block before, or kept fading out, still holds the profile it
// held then: a load into a renderer in use would change it, since the test thread requests a
// profile that neither renderer holds whenever it can.
class AudioThread
{
public:
    explicit AudioThread (ProcessorHarness& hostToRun) : host (hostToRun), thread ([this] { run(); }) {}

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 }, checks { 0 }, violations { 0 };

private:
    void run()
    {
        auto& processor = *host;
        juce::AudioBuffer<float> buffer (host.bufferChannels(), 64);
        juce::Random random (42);
        auto previousInUse = -1;
        auto previousBusy = false;
        auto heldProfile = 0, fadingRenderer = -1, fadingProfile = 0;
        const auto profileOf = [&] (int renderer) { return processor.hrtfRenderers[(size_t) renderer].getProfile(); };

        while (running)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    buffer.setSample (c, n, random.nextFloat() - 0.5f);
            host.processBlock (buffer);

            const auto inUse = processor.hrtfRendererInUse.load (std::memory_order_acquire);
            const auto busy = processor.hrtfRendererBusy.load (std::memory_order_acquire);

            if (inUse == previousInUse)
                check (profileOf (inUse) == heldProfile);
            if (busy && previousBusy && fadingRenderer >= 0)
                check (profileOf (fadingRenderer) == fadingProfile);
            if (busy && ! previousBusy && previousInUse >= 0)
            {
                // The renderer used so far goes on playing while it fades out.
                fadingRenderer = previousInUse;
                fadingProfile = heldProfile;
                check (profileOf (fadingRenderer) == fadingProfile);
            }

            heldProfile = profileOf (inUse);
            previousInUse = inUse;
            previousBusy = busy;
            ++blocks;
            // Leaves the timer a gap between its swap and the next block, as a long host block
            // would, and makes a crossfade outlast a load, which a load into the renderer fading
            // out would then show.
            std::this_thread::sleep_for (std::chrono::milliseconds (busy ? 20 : 1));
        }
    }

    void check (bool held)
    {
        ++checks;
        if (! held)
            ++violations;
    }

    ProcessorHarness& host;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (HrtfSwitching, AProfileChangeEveryTickNeverLoadsTheRendererInUse)
{
    if (! isEmbedded (naturalProfile) || ! isEmbedded (preciseProfile))
        GTEST_SKIP() << "data sets not embedded in this build";

    ProcessorHarness host;
    prepareBinaural (host, studioRefProfile, 64);

    constexpr int wantedLoads = 10;
    constexpr std::array<int, 3> profiles { 0, preciseProfile, naturalProfile };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    auto loads = 0;
    auto profile = studioRefProfile;

    {
        AudioThread audio (host);
        while (loads < wantedLoads && std::chrono::steady_clock::now() < deadline)
        {
            // Another profile every tick; one that neither renderer holds when there is one.
            const auto held = [&] (int p) {
                return host->hrtfRenderers[0].getProfile() == p || host->hrtfRenderers[1].getProfile() == p;
            };
            auto next = -1;
            for (const auto p : profiles)
                if (p != profile && (next < 0 || (held (next) && ! held (p))))
                    next = p;
            profile = next;
            host->configHrtfProfile = profile;

            const auto before = host->activeHrtfRenderer.load();
            host->runTimerTick();
            if (host->activeHrtfRenderer.load() != before)
                ++loads;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        // Settles on the last profile once the requests stop.
        const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (std::chrono::steady_clock::now() < settleBy
               && (host->loadedHrtfProfile != profile || host->requestedHrtfProfile.load() != profile
                   || host->hrtfRendererBusy.load() || host->hrtfRendererInUse.load() != host->activeHrtfRenderer.load()))
        {
            host->runTimerTick();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        audio.stop();

        EXPECT_GE (loads, wantedLoads / 2);
        EXPECT_GT (audio.checks.load(), audio.blocks.load() / 2);
        EXPECT_EQ (audio.violations.load(), 0);
    }

    EXPECT_EQ (host->loadedHrtfProfile, profile);
    EXPECT_EQ (host->hrtfRenderers[(size_t) host->activeHrtfRenderer.load()].getProfile(), profile);
    EXPECT_EQ (host->hrtfRendererInUse.load(), host->activeHrtfRenderer.load());
}

// Without an open editor a host may activate the plug-in from its own thread while the timer
// ticks on the framework's message thread.
TEST (HrtfSwitching, PreparingOnTheHostsThreadWhileTheTimerLoadsIsSafe)
{
    if (! isEmbedded (preciseProfile))
        GTEST_SKIP() << "data set not embedded in this build";

    ProcessorHarness host;
    prepareBinaural (host, preciseProfile);
    auto& processor = *host;

    constexpr int wantedLoads = 6;
    std::atomic<int> loads { 0 };
    std::thread hostThread ([&] {
        // Block sizes that resize what a load sizes.
        for (int round = 0; loads < wantedLoads; ++round)
        {
            processor.prepareToPlay (rate, round % 2 == 0 ? 2048 : 64);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    for (auto profile = 0; loads < wantedLoads; profile = profile == 0 ? preciseProfile : 0)
    {
        // Stands for an audio thread that has taken up the active renderer and asks for a profile.
        processor.hrtfRendererInUse = processor.activeHrtfRenderer.load();
        processor.requestedHrtfProfile = profile;
        const auto before = processor.activeHrtfRenderer.load();
        processor.runTimerTick();
        if (processor.activeHrtfRenderer.load() != before)
            ++loads;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    hostThread.join();

    // The last preparation holds: the profile is loaded again for its rate and block size.
    processor.hrtfRendererInUse = processor.activeHrtfRenderer.load();
    processor.requestedHrtfProfile = preciseProfile;
    processor.runTimerTick();
    const auto& renderer = processor.hrtfRenderers[(size_t) processor.activeHrtfRenderer.load()];
    ASSERT_EQ (renderer.getProfile(), preciseProfile);

    const auto input = Signals::noise (2, 8 * 64, 43, 0.3f);
    for (const auto block : { 64, 16 })
        EXPECT_TRUE (Signals::allFinite (host.render (input, block))) << block;
}
