/*
 * Tests the feedback read of a delay line and the saturation that follows it, with known impulses,
 * a hand-computed recurrence and seeded noise. FeedbackPath keeps two pieces of state that the
 * tests watch: a running crossfade from an old span to the new one, and the last smoothed feedback
 * sample. The block versions are compared with the per-sample ones and must match them exactly,
 * state included.
 */
#include "engine/FeedbackPath.h"

#include "engine/Saturation.h"
#include "engine/StereoDelayLine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace
{
// A line whose mono mean at whole position p is value (p).
template <typename Function>
void fillByPosition (StereoDelayLine& line, int count, Function value)
{
    for (int n = 0; n < count; ++n)
    {
        // The line is filled oldest first, so position counts back from the newest sample. Of 5000
        // writes, the one at n = 3999 ends up at position 1000 and the last at 0.
        const auto position = count - 1 - n;
        line.writeDelayLine (value (position), value (position));
    }
}
} // namespace

TEST (FeedbackPath, ReadsTheSpanAndCrossfadesFromTheOldOneOver1024Samples)
{
    StereoDelayLine line;
    line.prepare (22050.0);
    // The read position is span times delay, so with a delay of 1000 a span of 1 hits the +1 and a
    // span of 3 hits the -1.
    fillByPosition (line, 5000, [] (int position) { return position == 1000 ? 1.0f : (position == 3000 ? -1.0f : 0.0f); });

    FeedbackPath path;
    path.reset();
    EXPECT_FALSE (path.isCrossfading());
    EXPECT_EQ (path.readCrossfaded (line, 1.0f, 1000.0f), 1.0f);
    EXPECT_EQ (path.readCrossfaded (line, 3.0f, 1000.0f), -1.0f);

    path.restartCrossfade (1.0f);
    for (int k = 0; k < FeedbackPath::crossfadeSamples; ++k)
    {
        ASSERT_TRUE (path.isCrossfading());
        // The weight starts at 0, on the old span, and grows by 1/1024 per read: at k = 512 it is
        // 0.5 and the two impulses cancel to 0.
        const auto p = (float) k / FeedbackPath::crossfadeSamples;
        ASSERT_NEAR (path.readCrossfaded (line, 3.0f, 1000.0f), 1.0f + p * (-1.0f - 1.0f), 1.0e-5f) << k;
    }
    EXPECT_FALSE (path.isCrossfading());
    EXPECT_EQ (path.readCrossfaded (line, 3.0f, 1000.0f), -1.0f);

    path.restartCrossfade (1.0f);
    path.finishCrossfade();
    EXPECT_EQ (path.readCrossfaded (line, 3.0f, 1000.0f), -1.0f);
}

TEST (FeedbackPath, SpanReadsStayInsideTheLine)
{
    StereoDelayLine line;
    line.prepare (22050.0);
    FeedbackPath path;
    // The two extremes: a position far beyond the line's length, then a delay of zero.
    EXPECT_TRUE (std::isfinite (path.readCrossfaded (line, 12.0f, 1.0e9f)));
    EXPECT_TRUE (std::isfinite (path.readCrossfaded (line, 1.0f, 0.0f)));
}

TEST (FeedbackPath, SaturatesDrivesAndSmoothesTheLoop)
{
    FeedbackPath path;
    path.reset();

    float expected = 0.0f;
    for (const auto [x, feedback] : { std::pair { 0.5f, 0.3f }, { 2.0f, 1.0f }, { -3.0f, 0.8f }, { 0.0f, 0.0f } })
    {
        ASSERT_TRUE (path.saturate (x, feedback));
        // Drive grows with the square of the feedback, then a one-pole filter moves 0.3 of the way
        // to the clipped value. For x = 2 and feedback 1 the drive is 1.2, so 2.4 enters the
        // clipper.
        expected += 0.3f * (softClip ((1.0f + 0.2f * feedback * feedback) * x) - expected);
        EXPECT_NEAR (path.getLastFeedbackSample(), expected, 1.0e-7f);
    }
}

TEST (FeedbackPath, ANonFiniteReadZeroesTheLoopAndAsksForAFilterReset)
{
    FeedbackPath path;
    path.reset();
    ASSERT_TRUE (path.saturate (1.0f, 0.5f));
    ASSERT_NE (path.getLastFeedbackSample(), 0.0f);

    EXPECT_FALSE (path.saturate (std::numeric_limits<float>::quiet_NaN(), 0.5f));
    EXPECT_EQ (path.getLastFeedbackSample(), 0.0f);
    EXPECT_FALSE (path.saturate (std::numeric_limits<float>::infinity(), 0.5f));
    // The loop recovers by itself: the next finite sample is accepted without a reset.
    EXPECT_TRUE (path.saturate (0.1f, 0.5f));
}

TEST (FeedbackPath, BlockReadsAheadEqualTheReadsAfterEachWrite)
{
    // A block read before its samples are written against the reads made after each write, while
    // a crossfade runs out within the block; reads too near for that are refused untouched.
    constexpr int numSamples = 700;
    StereoDelayLine line;
    line.prepare (22050.0);
    juce::Random random (5);
    const auto noise = [&] { return 2.0f * random.nextFloat() - 1.0f; };
    for (int n = 0; n < 20000; ++n)
        line.writeDelayLine (noise(), noise());

    std::vector<float> spans ((size_t) numSamples, 4.0f), delays ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        delays[(size_t) n] = 700.0f + 0.37f * (float) n;

    // Both paths spend 500 of the 1024 crossfade reads here, leaving 524, so the fade ends inside
    // the 700-sample block.
    FeedbackPath ahead, single;
    for (auto* path : { &ahead, &single })
    {
        path->reset();
        path->restartCrossfade (2.0f);
        for (int n = 0; n < 500; ++n)
            path->readCrossfaded (line, 4.0f, 700.0f);
    }

    std::vector<float> reads ((size_t) numSamples), positions ((size_t) numSamples), oldReads ((size_t) numSamples);
    std::vector<float> shortDelays ((size_t) numSamples, 100.0f);
    // Span 4 at delay 100 reads 400 samples back, less than the block's 700, so later reads would
    // need samples not yet written. The refusal must not advance the crossfade, or the comparison
    // below would drift.
    ASSERT_FALSE (ahead.readBlockAhead (line, spans.data(), shortDelays.data(), reads.data(), positions.data(), oldReads.data(), numSamples));
    ASSERT_TRUE (ahead.isCrossfading());
    ASSERT_TRUE (ahead.readBlockAhead (line, spans.data(), delays.data(), reads.data(), positions.data(), oldReads.data(), numSamples));
    EXPECT_FALSE (ahead.isCrossfading());

    for (int n = 0; n < numSamples; ++n)
    {
        line.writeDelayLine (noise(), noise());
        ASSERT_EQ (reads[(size_t) n], single.readCrossfaded (line, spans[(size_t) n], delays[(size_t) n])) << n;
    }
}

TEST (FeedbackPath, ABlockSaturatesLikeItsSamplesAndReportsANonFiniteOne)
{
    const float xs[] = { 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 0.1f };
    const float feedbacks[] = { 0.3f, 1.0f, 0.5f, 0.8f, 0.0f };
    FeedbackPath block, single;
    block.reset();
    single.reset();

    float lastSamples[5];
    EXPECT_FALSE (block.saturateBlock (xs, feedbacks, lastSamples, 5));
    for (int n = 0; n < 5; ++n)
    {
        // Compared before the single path takes sample n, because lastSamples holds the feedback
        // value from before each sample. The NaN at index 2 therefore shows as a zero at index 3.
        EXPECT_EQ (lastSamples[n], single.getLastFeedbackSample()) << n;
        EXPECT_EQ (single.saturate (xs[n], feedbacks[n]), n != 2) << n;
    }
    EXPECT_EQ (block.getLastFeedbackSample(), single.getLastFeedbackSample());
    EXPECT_TRUE (block.saturateBlock (xs, feedbacks, lastSamples, 2));
}
