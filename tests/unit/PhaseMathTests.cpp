#include "engine/PhaseMath.h"

#include <gtest/gtest.h>

#include <cmath>

// The phase vocoder's fast functions against the library's, over their whole working range.
TEST (PhaseMath, Atan2FollowsTheLibraryOnEveryQuadrantAxisAndSignedZero)
{
    double worst = 0.0;
    for (int i = -600; i <= 600; ++i)
        for (int j = -600; j <= 600; ++j)
        {
            // Magnitudes from 1e-6 to 1e3, as the bins of a frame have them.
            const auto y = (float) i * 1.7f * std::pow (10.0f, (float) (j % 7) - 4.0f);
            const auto x = (float) j * 0.9f;
            worst = std::max (worst, std::abs ((double) PhaseMath::fastAtan2 (y, x) - std::atan2 ((double) y, (double) x)));
        }
    EXPECT_LT (worst, 3.0e-7);

    for (const auto y : { 0.0f, -0.0f, 1.0f, -1.0f })
        for (const auto x : { 0.0f, -0.0f, 1.0f, -1.0f })
            EXPECT_NEAR (PhaseMath::fastAtan2 (y, x), std::atan2 (y, x), 3.0e-7f) << y << ", " << x;
}

TEST (PhaseMath, SinCosFollowTheLibraryOverManyTurns)
{
    double worst = 0.0;
    for (auto x = -400.0f; x < 400.0f; x += 1.0e-3f)
    {
        float sine = 0.0f, cosine = 0.0f;
        PhaseMath::fastSinCos (x, sine, cosine);
        worst = std::max ({ worst, std::abs ((double) sine - std::sin ((double) x)), std::abs ((double) cosine - std::cos ((double) x)) });
    }
    EXPECT_LT (worst, 2.0e-7);
}

TEST (PhaseMath, WrapAndRoundKeepTheirRanges)
{
    const std::pair<double, double> wraps[] = { { 0.0, 0.0 }, { 7.0, 7.0 - 6.283185307179586 }, { -3.2, -3.2 + 6.283185307179586 },
                                                { 1000.0, 1000.0 - 159.0 * 6.283185307179586 }, { 3.0, 3.0 } };
    for (const auto& [x, wrapped] : wraps)
        EXPECT_NEAR (PhaseMath::wrapPhase (x), wrapped, 1.0e-12) << x;

    // Halves away from zero, as the bin mapping always rounded them (a shift of an octave lands
    // on them).
    const std::pair<double, int> rounds[] = { { 0.0, 0 }, { 0.49, 0 }, { 0.5, 1 }, { 2.5, 3 }, { 1023.4999, 1023 }, { 511.5, 512 } };
    for (const auto& [x, rounded] : rounds)
        EXPECT_EQ (PhaseMath::roundNonNegative (x), rounded) << x;
}
