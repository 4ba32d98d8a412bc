#include "engine/FeedbackPath.h"

#include "engine/Saturation.h"
#include "engine/StereoDelayLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A line whose mono mean at whole position p is value (p).
template <typename Function>
void fillByPosition (StereoDelayLine& line, int count, Function value)
{
    for (int n = 0; n < count; ++n)
    {
        const auto position = count - 1 - n;
        line.writeDelayLine (value (position), value (position));
    }
}
} // namespace

TEST (FeedbackPath, ReadsTheSpanAndCrossfadesFromTheOldOneOver1024Samples)
{
    StereoDelayLine line;
    line.prepare (22050.0);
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
    EXPECT_TRUE (path.saturate (0.1f, 0.5f));
}
