#include "engine/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST (Saturation, SoftClipKneePeakAndFallBack)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 0.8f, 0.8f }, { -0.8f, -0.8f }, { 1.8f, 1.3f }, { -1.8f, -1.3f }, { 3.8f, 1.1f },
    };
    for (const auto& [x, y] : cases)
        EXPECT_NEAR (softClip (x), y, 1.0e-6f) << x;

    // Continuous with slope 1 at the knee, never beyond 1.3.
    EXPECT_NEAR ((softClip (0.8001f) - softClip (0.7999f)) / 0.0002f, 1.0f, 1.0e-2f);
    for (float x = -20.0f; x < 20.0f; x += 0.01f)
        EXPECT_LE (std::abs (softClip (x)), 1.3f + 1.0e-6f) << x;
}

TEST (Saturation, NonFiniteBecomesSilence)
{
    for (const auto x : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (softClip (x), 0.0f);
        EXPECT_EQ (saturateOutput (x), 0.0f);
    }
}

TEST (Saturation, OutputIsLinearWhenSmallAndNeverAboveTwoDecibels)
{
    EXPECT_NEAR (saturateOutput (1.0e-3f), 1.0e-3f, 1.0e-8f);
    EXPECT_NEAR (saturateOutput (0.5f), 1.2589f * std::tanh (0.7943442f * 0.5f), 1.0e-7f);
    EXPECT_LE (saturateOutput (1.0e6f), 1.2589f);
    EXPECT_GE (saturateOutput (-1.0e6f), -1.2589f);
}

TEST (Saturation, OutputFollowsTheTanhCurveWithinFloatRounding)
{
    // Dense over the curve and its flat ends, and down to the smallest normal values, where a
    // tanh built from e^x - 1 would lose its relative accuracy.
    double worst = 0.0, worstRelativeSmall = 0.0;
    for (auto x = -30.0f; x < 30.0f; x += 1.0e-3f)
        worst = std::max (worst, std::abs ((double) saturateOutput (x) - 1.2589 * std::tanh (0.7943442 * (double) x)));
    for (auto x = 1.0e-37f; x < 1.0e-2f; x *= 1.05f)
        worstRelativeSmall = std::max (worstRelativeSmall, std::abs ((double) saturateOutput (-x) / (-1.2589 * std::tanh (0.7943442 * (double) x)) - 1.0));

    EXPECT_LT (worst, 3.0e-7);
    EXPECT_LT (worstRelativeSmall, 3.0e-7);
    EXPECT_EQ (saturateOutput (0.0f), 0.0f);
    EXPECT_EQ (saturateOutput (std::numeric_limits<float>::max()), 1.2589f);
}

TEST (Saturation, ShortFormForSmallSignalsGivesTheSameValues)
{
    // Bit for bit: the output stage takes the short form for whole channels whose wet signal stays
    // within the limit. Every float from 1e-3 of the limit up to it, tiny values and the limit.
    const auto same = [] (float x) {
        const auto full = saturateOutput (x), small = saturateSmallOutput (x);
        return std::memcmp (&full, &small, sizeof (full)) == 0;
    };
    auto mismatches = 0;
    for (auto x = smallOutputLimit * 1.0e-3f; x <= smallOutputLimit; x = std::nextafter (x, 1.0f))
        mismatches += (same (x) ? 0 : 1) + (same (-x) ? 0 : 1);
    for (const auto x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-6f, smallOutputLimit, -smallOutputLimit })
        EXPECT_TRUE (same (x)) << x;
    EXPECT_EQ (mismatches, 0);
}
