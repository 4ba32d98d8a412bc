#include "engine/DelayWobble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The wobble's sum of sines computed afresh from the sample count, in double precision.
double expectedSwing (int samplesElapsed, double sampleRate, double morph)
{
    const double frequencies[] = { 1.5, 3.7, 5.9, 8.1 };
    const double weights[] = { 0.55 - 0.005 * morph, 0.3 - 0.002 * morph, 0.1 + 0.002 * morph, 0.05 + 0.005 * morph };
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
        sum += weights[k] * std::sin (2.0 * M_PI * frequencies[k] * samplesElapsed / sampleRate);
    return sum;
}
} // namespace

TEST (DelayWobble, WithoutDepthThePhasesStandStill)
{
    DelayWobble wobble;
    wobble.prepare (48000.0);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (wobble.nextFactor (0.0f, 50.0f), 1.0f);
    for (const auto phase : wobble.getPhases())
        EXPECT_EQ (phase, 0.0f);
}

TEST (DelayWobble, FollowsTheFourSinesForEveryMorph)
{
    for (const auto morph : { 0.0f, 40.0f, 100.0f })
    {
        DelayWobble wobble;
        wobble.prepare (48000.0);
        double largest = 0.0;
        for (int n = 1; n <= 48000; ++n)
        {
            const auto factor = wobble.nextFactor (0.5f, morph);
            const auto expected = 1.0 + 0.006 * 0.5 * expectedSwing (n, 48000.0, morph);
            // Float phases drift by a few millionths of a cycle over a second.
            ASSERT_NEAR (factor, expected, 2.0e-5) << morph << " " << n;
            largest = std::max (largest, std::abs (factor - 1.0));
        }
        EXPECT_LE (largest, 0.003);
    }
}

TEST (DelayWobble, FullDepthWithoutMorphIsDominatedByTheSlowSine)
{
    DelayWobble wobble;
    wobble.prepare (48000.0);

    // Projections over two seconds pick out the weight of each sine.
    const int count = 96000;
    double slow = 0.0, fast = 0.0, largest = 0.0;
    for (int n = 1; n <= count; ++n)
    {
        const auto swing = (wobble.nextFactor (1.0f, 0.0f) - 1.0) / 0.006;
        slow += swing * std::sin (2.0 * M_PI * 1.5 * n / 48000.0);
        fast += swing * std::sin (2.0 * M_PI * 8.1 * n / 48000.0);
        largest = std::max (largest, std::abs (swing * 0.006));
    }
    EXPECT_LE (largest, 0.006);
    EXPECT_NEAR (2.0 * slow / count, 0.55, 0.01);
    EXPECT_NEAR (2.0 * fast / count, 0.05, 0.01);
}

TEST (DelayWobble, ABlockScalesLikeItsSamplesInTurn)
{
    // Blocks with the depth gliding up from 0, held, and falling back to 0 in the middle of a
    // chunk: the phases must end equal, the factors within the fast sine's error.
    DelayWobble block, single;
    block.prepare (48000.0);
    single.prepare (48000.0);
    for (int b = 0; b < 30; ++b)
    {
        std::vector<float> depths (500), values (500, 1.0f);
        for (int n = 0; n < 500; ++n)
            depths[(size_t) n] = b < 10 ? 0.001f * (float) (b * 500 + n) : (b < 20 || n < 230 ? 0.7f : 0.0f);

        block.scaleBlock (depths.data(), 35.0f, values.data(), 500);
        for (int n = 0; n < 500; ++n)
        {
            const auto expected = depths[(size_t) n] > 0.0f ? single.nextFactor (depths[(size_t) n], 35.0f) : 1.0f;
            ASSERT_NEAR (values[(size_t) n], expected, 2.5e-7f) << b << " " << n;
        }
        ASSERT_EQ (block.getPhases(), single.getPhases()) << b;
    }
}
