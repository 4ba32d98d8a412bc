/*
 * Tests how the processor builds an output layout for a format and hands it to the audio thread
 * without disturbing a block in progress. Two layout slots take turns: a build writes the idle one
 * and then makes it active, while the audio thread marks the slot it renders from and releases it
 * at the end of the block. A build that needs a slot still in use waits, and gives up after a
 * while. Choices from the editor and prepareToPlay are serialised by a mutex, since both build
 * into the same idle slot. Fingerprints of freshly built layouts serve as the reference for
 * detecting half-written ones.
 */
#include "engine/OutputFormatTable.h"
#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
constexpr int quad = 2;
constexpr int surround51 = 4;
constexpr int atmos714 = 12;
constexpr int atmos916 = 15;
constexpr int fourthOrderAmbi = 20;

// Everything a build writes, folded into one number: equal for equal builds.
double fingerprint (const OutputLayout& block)
{
    // The weights make a value count differently by field and by row, so values moved between rows
    // usually change the sum. Equal builds add the same numbers in the same order, which is why
    // the tests can compare doubles exactly.
    double sum = block.formatId * 1000.0 + block.decoderRows * 100.0 + block.triplets.size() * 10.0
                 + block.layout.speakerCount + block.layout.lfeChannel * 0.5 + block.layout.totalChannels * 0.25;
    for (const auto& speaker : block.layout.speakers)
        sum += speaker.azimuth * 3.0 + speaker.elevation * 5.0 + speaker.channelIndex * 7.0;
    for (int s = 0; s < block.decoderRows; ++s)
        for (auto value : block.decoderMatrix[(size_t) s])
            sum += value * (s + 1);
    for (int t = 0; t < block.triplets.size(); ++t)
        for (auto value : block.triplets[t].inverseMatrix)
            sum += value * (t % 13 + 1);
    return sum;
}

// Builds outside the processor, so the result cannot be touched by its slots or threads.
double freshFingerprint (int formatId)
{
    auto block = std::make_unique<OutputLayout>();
    block->build (formatId);
    return fingerprint (*block);
}

class ProcessorOutputLayout : public ::testing::Test
{
protected:
    // Declared before the processor so that JUCE is initialised first and shut down last.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<MorvaneProcessor> processor = std::make_unique<MorvaneProcessor> (false);

    // Reads the index anew at each call, so a reference kept across a build may point to the slot
    // that has since become idle.
    const OutputLayout& active() const
    {
        return processor->outputLayouts[(size_t) processor->activeOutputLayout.load()];
    }
};
} // namespace

TEST_F (ProcessorOutputLayout, AlgorithmsAreIndexedByTheirIds)
{
    const char* names[] = { "Ambisonics (HOA)", "Constant Power", "DBAP", "KNN", "MDAP", "VBAP", "VBIP" };
    // Must stop the test on a mismatch, as the loop below indexes names by the size of the
    // algorithm list.
    ASSERT_EQ (processor->algorithms.size(), std::size (names));
    for (size_t id = 0; id < processor->algorithms.size(); ++id)
        EXPECT_EQ (processor->algorithms[id]->getName(), juce::String (names[id])) << id;

    EXPECT_EQ (processor->algorithms[AlgorithmIds::vbap], &processor->vbapAlgorithm);
    EXPECT_TRUE (processor->directBinauralAlgorithm.isBinaural());
}

TEST_F (ProcessorOutputLayout, StartsEmptyOnTwoChannels)
{
    EXPECT_EQ (processor->activeOutputLayout.load(), 0);
    EXPECT_EQ (processor->idleOutputLayout, 1);
    EXPECT_EQ (processor->outputChannelCount, 2);
    // -1 means that no block holds a slot; 0 or 1 would name the slot being rendered.
    EXPECT_EQ (processor->outputLayoutInUse.load(), -1);
    for (const auto& block : processor->outputLayouts)
    {
        // An unbuilt slot also reports format 0, so the id alone does not tell it from a built
        // Binaural layout.
        EXPECT_EQ (block.formatId, 0);
        EXPECT_EQ (block.layout.speakerCount, 0);
        EXPECT_EQ (block.decoderRows, 0);
        EXPECT_TRUE (block.triplets.empty());
    }
}

TEST_F (ProcessorOutputLayout, ApplyBuildsOnlyAChangedFormatThatFitsTheBus)
{
    // Unprepared: two channels, so a speaker format falls back to Binaural, which is active.
    processor->applyOutputFormat (atmos714);
    EXPECT_EQ (processor->activeOutputLayout.load(), 0);
    EXPECT_EQ (processor->idleOutputLayout, 1);

    // Eight channels cannot carry format 12, so the request falls back to format 6. The flip from
    // slot 0 to slot 1 shows that a build took place.
    processor->outputChannelCount = 8;
    processor->applyOutputFormat (atmos714);
    EXPECT_EQ (processor->activeOutputLayout.load(), 1);
    EXPECT_EQ (processor->idleOutputLayout, 0);
    EXPECT_EQ (active().formatId, 6); // 7.1 Surround
    EXPECT_EQ (active().layout.speakerCount, 7);

    // Re-selecting what is active builds nothing.
    processor->applyOutputFormat (atmos714);
    // Format 12 resolves to 6 on this bus, so asking for either one matches the active layout. An
    // unchanged slot index is the evidence that nothing was built.
    processor->applyOutputFormat (6);
    EXPECT_EQ (processor->activeOutputLayout.load(), 1);

    // Requests outside the table are clamped to the last row first.
    processor->outputChannelCount = 50;
    processor->applyOutputFormat (99);
    EXPECT_EQ (active().formatId, 22);
    processor->applyOutputFormat (-4);
    EXPECT_EQ (active().formatId, 0);
    EXPECT_EQ (active().layout.totalChannels, 2);
}

TEST_F (ProcessorOutputLayout, PrepareToPlayBuildsTheStoredFormatForTheBus)
{
    const auto busWidth = processor->getTotalNumOutputChannels();
    ASSERT_EQ (busWidth, 16);

    struct Case
    {
        int stored;
        int expected;
    };
    // The bus has 16 channels. Fourth-order ambisonics needs 25, so 20 falls back to 15, as does
    // 99; -1 ends at 0, and 19 fits as it is.
    const Case cases[] = { { atmos714, atmos714 }, { fourthOrderAmbi, atmos916 }, { 99, atmos916 }, { -1, 0 }, { 19, 19 } };
    for (const auto& c : cases)
    {
        processor->configOutputFormat = c.stored;
        const auto before = processor->activeOutputLayout.load();
        processor->prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor->outputChannelCount, busWidth);
        // The second and third cases both end at format 15, so the format alone could not show a
        // rebuild; the changed slot index does.
        EXPECT_NE (processor->activeOutputLayout.load(), before) << "prepareToPlay always builds";
        EXPECT_EQ (active().formatId, c.expected) << c.stored;
        EXPECT_EQ (fingerprint (active()), freshFingerprint (c.expected)) << c.stored;
    }
    processor->releaseResources();
}

TEST_F (ProcessorOutputLayout, ASecondQuickBuildWaitsForTheBlockStillRenderingTheOldLayout)
{
    processor->outputChannelCount = 50;

    // The audio thread starts a block with layout 0 (Binaural) and keeps it for 60 ms.
    std::atomic<bool> holding { false };
    std::atomic<bool> releasedAfterHold { false };
    double fingerprintDuringBlock = 0.0;
    std::thread audio ([&] {
        const auto& layout = processor->takeUpOutputLayout();
        holding = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        fingerprintDuringBlock = fingerprint (layout);
        // Set before the release, so a builder that waited for the slot is bound to find it true
        // once it returns.
        releasedAfterHold = true;
        processor->releaseOutputLayout();
    });
    // Without this wait the builds could run before the audio thread has claimed slot 0, and
    // nothing would be contended.
    while (! holding)
        std::this_thread::yield();

    const auto held = fingerprint (processor->outputLayouts[0]);

    processor->applyOutputFormat (quad);       // into block 1, at once
    // Still false because slot 1 was free: the first build returned within the 60 ms hold.
    EXPECT_FALSE (releasedAfterHold.load());
    processor->applyOutputFormat (surround51); // into block 0: must wait for the block to end
    EXPECT_TRUE (releasedAfterHold.load());
    audio.join();

    // The plain double may be read here because join has ended the thread that wrote it.
    EXPECT_EQ (fingerprintDuringBlock, held);
    EXPECT_EQ (active().formatId, surround51);
    EXPECT_EQ (processor->activeOutputLayout.load(), 0);
}

// With slot 0 held for good, the first build still succeeds in slot 1. The second needs slot 0, so
// it must return false in bounded time and leave both the held contents and the active format as
// they were.
TEST_F (ProcessorOutputLayout, ABuildIsGivenUpWhenTheAudioThreadNeverLetsGo)
{
    processor->outputChannelCount = 50;
    processor->takeUpOutputLayout(); // a block that never ends
    ASSERT_TRUE (processor->buildOutputLayout (quad));
    const auto held = fingerprint (processor->outputLayouts[0]);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (processor->buildOutputLayout (surround51));
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));

    EXPECT_EQ (fingerprint (processor->outputLayouts[0]), held);
    EXPECT_EQ (active().formatId, quad);
    processor->releaseOutputLayout();
}

TEST_F (ProcessorOutputLayout, RapidFormatChangesNeverRewriteTheLayoutOfARunningBlock)
{
    processor->outputChannelCount = 50;
    const int formats[] = { 15, 0, 16, 4, 12, 20, 9, 1, 13, 2 };
    std::map<int, double> expected;
    for (int formatId : formats)
        expected[formatId] = freshFingerprint (formatId);

    // Gives the audio loop a built layout for its first block instead of the empty starting slot.
    ASSERT_TRUE (processor->buildOutputLayout (formats[0]));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> torn { 0 };
    std::thread audio ([&] {
        while (running)
        {
            const auto& layout = processor->takeUpOutputLayout();
            const auto formatId = layout.formatId;
            const auto atStart = fingerprint (layout);
            // Keeps the slot held long enough for a build to overlap the block; a write in that
            // time would make the two fingerprints differ.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            const auto atEnd = fingerprint (layout);
            const auto formatIdAtEnd = layout.formatId;
            // From here on the block is the builder's again.
            processor->releaseOutputLayout();

            const auto known = expected.find (formatId);
            // A block counts as torn if it changed while held, or if it was steady but matches no
            // complete build of its format. The second test catches a slot published before it was
            // finished.
            if (atStart != atEnd || formatIdAtEnd != formatId || known == expected.end() || known->second != atStart)
                ++torn;
            ++blocks;
        }
    });

    // Keep switching until both sides have done plenty, the builds back to back.
    int built = 0;
    int attempts = 0;
    // Both conditions must be met, at least 300 builds and 100 blocks, so a slow audio thread
    // prolongs the run. Attempts grow by ten per pass over the formats.
    while (attempts < 300 || blocks.load() < 100)
        for (int formatId : formats)
        {
            built += processor->buildOutputLayout (formatId) ? 1 : 0;
            ++attempts;
        }

    running = false;
    audio.join();

    // No build may time out here, since the audio thread releases its slot after each short block.
    // buildOutputLayout also builds a format that is already active, as in the first attempt, so
    // each call counts.
    EXPECT_EQ (built, attempts);
    EXPECT_EQ (torn.load(), 0);
}

TEST_F (ProcessorOutputLayout, AnEditorChoiceWaitsForAPrepareOnAnotherThread)
{
    processor->outputChannelCount = 50;

    // A prepareToPlay on a host thread holds the lock while it builds; the editor's choice must
    // not build into the same idle layout meanwhile.
    std::unique_lock<std::mutex> preparing (processor->hrtfPrepareMutex);
    std::atomic<bool> applied { false };
    std::thread messageThread ([&] {
        processor->applyOutputFormat (quad);
        applied = true;
    });

    // Gives the other thread time to reach the lock; the unchanged flag and slot index then show
    // that it is blocked before building.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (applied.load());
    EXPECT_EQ (processor->activeOutputLayout.load(), 0);

    // Must come before the join, or the thread would wait for the lock while this one waits for
    // the thread.
    preparing.unlock();
    messageThread.join();
    EXPECT_TRUE (applied.load());
    EXPECT_EQ (active().formatId, quad);
}

TEST_F (ProcessorOutputLayout, PreparesAndEditorChoicesOnTwoThreadsLeaveWholeLayouts)
{
    const int formats[] = { quad, surround51, atmos714, 0, fourthOrderAmbi, 1 };
    std::map<int, double> expected;
    for (int formatId : formats)
        expected[formatId] = freshFingerprint (formatId);
    // The prepares set the channel count to the 16-channel bus, where fourth-order ambisonics
    // falls back to this format. It is not in the list above, so its reference has to be added.
    expected[atmos916] = freshFingerprint (atmos916);

    std::atomic<bool> running { true };
    std::thread host ([&] {
        for (int round = 0; round < 40; ++round)
        {
            processor->configOutputFormat = formats[round % (int) std::size (formats)];
            processor->prepareToPlay (48000.0, 64);
        }
        running = false;
    });

    // Editor choices keep coming until the host thread has finished its 40 prepares, so the two
    // contend throughout.
    while (running)
        for (int formatId : formats)
            processor->applyOutputFormat (formatId);
    host.join();
    processor->releaseResources();

    // The idle slot is checked too: it holds an earlier build, which must be just as complete as
    // the active one.
    for (const auto& block : processor->outputLayouts)
    {
        const auto known = expected.find (block.formatId);
        ASSERT_NE (known, expected.end()) << block.formatId;
        EXPECT_EQ (fingerprint (block), known->second) << block.formatId;
    }
    // The two indices must still name different slots, or the next build would write into the
    // active layout.
    EXPECT_EQ (processor->idleOutputLayout, 1 - processor->activeOutputLayout.load());
}
