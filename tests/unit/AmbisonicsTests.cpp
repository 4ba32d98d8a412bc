/*
 * Checks three layers in turn: the spherical harmonics, the decoder matrix and the speaker gains.
 * Channel c of degree n and order m sits at c = n * n + n + m, and the tests recover m from that
 * formula, so channel 8 is n 2, m 2. The harmonics are compared with hand values and with a
 * separate double-precision formula. The decoder reference takes its input from the engine's own
 * harmonics, so an error there enters both sides of that comparison and has to show in the
 * harmonic tests.
 */
#include "engine/AmbisonicDecoder.h"
#include "engine/AmbisonicsAlgorithm.h"
#include "engine/SphericalHarmonics.h"
#include "support/PannerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Format id of the four-speaker layout; building it gives four decoder rows.
constexpr int quadraphonic = 2;

// Turns degrees into the radians the harmonics take, so degrees (90.0f) reads as the angle meant.
float degrees (float value)
{
    return value * SourceDirection::degreesToRadians;
}

// Associated Legendre function without the Condon-Shortley phase.
double associatedLegendre (int n, int m, double x)
{
    // Builds the value for n = m first, as the product 1 * 3 * 5 ... times the m-th power of the
    // root below; m = 2 at x = 0 gives 3. Callers must pass 0 <= m <= n.
    double pmm = 1.0;
    // The factored form keeps its precision near the poles, where 1 - x * x would cancel.
    const auto somx2 = std::sqrt ((1.0 - x) * (1.0 + x));
    double factor = 1.0;
    for (int i = 1; i <= m; ++i)
    {
        pmm *= factor * somx2;
        factor += 2.0;
    }
    if (n == m)
        return pmm;

    // Degree m + 1 follows from degree m alone; when n is m + 1 the loop below doesn't run and
    // this is the result.
    auto pmmp1 = x * (2.0 * m + 1.0) * pmm;
    for (int l = m + 2; l <= n; ++l)
    {
        // Climbs one degree at a time from the two before it. For n = 2, m = 0, x = 0 it gives (0
        // - 1 * 1) / 2 = -0.5, the value expected of channel 6 at the front.
        const auto pll = (x * (2.0 * l - 1.0) * pmmp1 - (l + m - 1.0) * pmm) / (l - m);
        pmm = pmmp1;
        pmmp1 = pll;
    }
    return pmmp1;
}

// The largest argument here is n + |m| = 12, whose factorial a double holds exactly.
double factorial (int n)
{
    return n <= 1 ? 1.0 : n * factorial (n - 1);
}

// Schmidt semi-normalised real harmonic of degree n and order m.
double schmidtHarmonic (int n, int m, double azimuth, double elevation)
{
    const auto am = std::abs (m);
    // The factor 2 applies to the sine and cosine pairs but not to m = 0. For n = 2, m = 2 the
    // norm is sqrt (2 / 24) = 0.2887, and times the Legendre value 3 that is the 0.8660 of channel
    // 8.
    const auto norm = std::sqrt ((am == 0 ? 1.0 : 2.0) * factorial (n - am) / factorial (n + am));
    const auto azimuthTerm = m < 0 ? std::sin (am * azimuth) : m > 0 ? std::cos (am * azimuth) : 1.0;
    return norm * associatedLegendre (n, am, std::sin (elevation)) * azimuthTerm;
}

// The fixed scale of the encoder's harmonics relative to Schmidt semi-normalisation, by degree n
// and |m|: 1 up to degree 3 and for m = 0.
double scaleOverSchmidt (int n, int absM)
{
    // Indexed by |m|, so each table has n + 1 entries and absM must not exceed n. Channel 24 (n 4,
    // m 4) is 0.7395 in Schmidt form, and times 3 that gives the 2.2185 of the hand values.
    const double order4[] = { 1, 1, 1, 1, 3 };
    const double order5[] = { 1, 1, std::sqrt (2.0), 2.0 * std::sqrt (2.0), 3, 4 };
    const double order6[] = { 1, 2, std::sqrt (2.0), 2.0 * std::sqrt (6.0), 4, 4, 4.0 * std::sqrt (2.0) };
    switch (n)
    {
        case 4: return order4[absM];
        case 5: return order5[absM];
        case 6: return order6[absM];
        default: return 1.0;
    }
}
} // namespace

TEST (SphericalHarmonics, HandValuesAtFrontLeftAndUp)
{
    struct Case
    {
        int channel;
        float azimuthDeg, elevationDeg, expected;
    };
    // Channel 0 is 1 in whatever direction; 1, 2 and 3 point left, up and front. The channels -1,
    // 49 and 1000 lie outside 0 to 48 and must give 0.
    const Case cases[] = {
        { 0, 37.0f, -12.0f, 1.0f },  { 3, 0.0f, 0.0f, 1.0f },       { 1, 0.0f, 0.0f, 0.0f },
        { 8, 0.0f, 0.0f, 0.8660254f }, { 15, 0.0f, 0.0f, 0.7905694f }, { 24, 0.0f, 0.0f, 2.2185299f },
        { 35, 0.0f, 0.0f, 2.8062429f }, { 48, 0.0f, 0.0f, 3.7996709f }, { 6, 0.0f, 0.0f, -0.5f },
        { 20, 0.0f, 0.0f, 0.375f },     { 42, 0.0f, 0.0f, -0.3125f },   { 13, 0.0f, 0.0f, -0.6123725f },
        { 1, 90.0f, 0.0f, 1.0f },       { 3, 90.0f, 0.0f, 0.0f },       { 9, 90.0f, 0.0f, -0.7905694f },
        { 16, 90.0f, 0.0f, 0.0f },      { 25, 90.0f, 0.0f, 2.8062429f }, { 29, 90.0f, 0.0f, 0.48412293f },
        { 11, 90.0f, 0.0f, -0.6123725f }, { 2, 0.0f, 90.0f, 1.0f },     { 2, 0.0f, -90.0f, -1.0f },
        { -1, 0.0f, 0.0f, 0.0f },       { 49, 0.0f, 0.0f, 0.0f },       { 1000, 10.0f, 10.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (realSphericalHarmonics (c.channel, degrees (c.azimuthDeg), degrees (c.elevationDeg)), c.expected, 2.0e-6f)
            << "channel " << c.channel << " at " << c.azimuthDeg << " / " << c.elevationDeg;

    // Straight up every m = 0 term is 1 and every other term vanishes.
    for (int channel = 0; channel < SphericalHarmonics::numChannels; ++channel)
    {
        const auto n = SphericalHarmonics::orderOfChannel (channel);
        const auto m = channel - n * n - n;
        EXPECT_NEAR (realSphericalHarmonics (channel, degrees (33.0f), degrees (90.0f)), m == 0 ? 1.0f : 0.0f, 1.0e-5f)
            << channel;
    }
}

TEST (SphericalHarmonics, EveryTermMatchesSchmidtHarmonicsTimesItsFixedScale)
{
    // Radians, with both signs of azimuth and elevation, so a wrong sign in a sine term can't
    // hide.
    const std::pair<double, double> directions[] = { { 0.3, 0.2 }, { 1.1, -0.7 }, { 2.0, 0.5 }, { -2.7, 1.2 }, { -0.4, -1.4 } };
    for (int channel = 0; channel < SphericalHarmonics::numChannels; ++channel)
    {
        const auto n = SphericalHarmonics::orderOfChannel (channel);
        const auto m = channel - n * n - n;
        for (const auto& [azimuth, elevation] : directions)
        {
            const auto expected = scaleOverSchmidt (n, std::abs (m)) * schmidtHarmonic (n, m, azimuth, elevation);
            EXPECT_NEAR (realSphericalHarmonics (channel, (float) azimuth, (float) elevation), expected,
                         2.0e-5 * (1.0 + std::abs (expected)))
                << "channel " << channel << " (n " << n << ", m " << m << ") at " << azimuth << " / " << elevation;
        }
    }
}

TEST (SphericalHarmonics, ChannelOrders)
{
    // The first and last channel of each degree above 0, n * n and (n + 1) * (n + 1) - 1, where
    // rounding in a square root would show.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 1 }, { 3, 1 }, { 4, 2 }, { 8, 2 }, { 9, 3 }, { 15, 3 },
                                          { 16, 4 }, { 24, 4 }, { 25, 5 }, { 35, 5 }, { 36, 6 }, { 48, 6 } };
    for (const auto& [channel, order] : cases)
        EXPECT_EQ (SphericalHarmonics::orderOfChannel (channel), order) << channel;

    for (int order = 1; order <= 6; ++order)
        EXPECT_EQ (SphericalHarmonics::channelsForOrder (order), (order + 1) * (order + 1));
}

TEST (AmbisonicDecoder, MatchesARegularisedLeastSquaresOracle)
{
    // Oracle: D = Y (Y^T Y + 0.01 I)^-1 solved in double precision by Cholesky.
    for (int formatId : { 2, 4, 8, 9, 12, 15, 16 })
    {
        const auto layout = makeOutputLayout (formatId);
        const auto n = layout->layout.speakerCount;
        ASSERT_EQ (layout->decoderRows, n);

        constexpr int k = AmbisonicDecoder::channels;
        // One row per speaker, one column per harmonic; only the first n rows are filled and read.
        double y[SpeakerLayout::maxSpeakers][k] {};
        for (int s = 0; s < n; ++s)
            for (int c = 0; c < k; ++c)
                y[s][c] = realSphericalHarmonics (c, layout->layout.speakers[(size_t) s].azimuth,
                                                  layout->layout.speakers[(size_t) s].elevation);

        // Y^T Y has rank n at most, so with fewer speakers than harmonics it is singular. The 0.01
        // on the diagonal makes it positive definite, which the square roots of the Cholesky step
        // need.
        double g[k][k] {};
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
            {
                for (int s = 0; s < n; ++s)
                    g[i][j] += y[s][i] * y[s][j];
                if (i == j)
                    g[i][j] += 0.01;
            }

        // Lower triangle with G = L L^T. Going row by row means l[j][j] is known before a later
        // row divides by it.
        double l[k][k] {};
        for (int i = 0; i < k; ++i)
            for (int j = 0; j <= i; ++j)
            {
                double sum = g[i][j];
                for (int p = 0; p < j; ++p)
                    sum -= l[i][p] * l[j][p];
                l[i][j] = i == j ? std::sqrt (sum) : sum / l[j][j];
            }

        // Each decoder row d solves G d = y_s (G is symmetric).
        for (int s = 0; s < n; ++s)
        {
            // Two triangular solves: forward for L z = y_s, then backward for L^T d = z, which
            // reads l[p][i] as the transpose.
            double z[k], d[k];
            for (int i = 0; i < k; ++i)
            {
                double sum = y[s][i];
                for (int p = 0; p < i; ++p)
                    sum -= l[i][p] * z[p];
                z[i] = sum / l[i][i];
            }
            for (int i = k - 1; i >= 0; --i)
            {
                double sum = z[i];
                for (int p = i + 1; p < k; ++p)
                    sum -= l[p][i] * d[p];
                d[i] = sum / l[i][i];
            }

            for (int c = 0; c < k; ++c)
                EXPECT_NEAR (layout->decoderMatrix[(size_t) s][(size_t) c], d[c], 2.0e-4 * (1.0 + std::abs (d[c])))
                    << "format " << formatId << " row " << s << " column " << c;
        }
    }
}

TEST (AmbisonicDecoder, LeavesRowsBeyondTheSpeakersAlone)
{
    // The 7 marks each row beforehand, so any write past the four quadraphonic rows shows as a
    // changed value.
    OutputLayout block;
    for (auto& row : block.decoderMatrix)
        row.fill (7.0f);

    block.build (quadraphonic);
    EXPECT_EQ (block.decoderRows, 4);
    for (size_t s = 4; s < block.decoderMatrix.size(); ++s)
        for (auto value : block.decoderMatrix[s])
            EXPECT_EQ (value, 7.0f);
}

TEST (AmbisonicsAlgorithm, QuadraphonicGains)
{
    const auto layout = makeOutputLayout (quadraphonic);
    AmbisonicsAlgorithm ambisonics;

    // Speakers at 45, -45, 135, -135 degrees.
    struct Case
    {
        float azimuthDeg, elevationDeg;
        std::array<float, 4> expected;
    };
    // The squares of each row sum to about 1: four gains of 0.5 give exactly 1. Straight up or
    // down the azimuth has no effect and the speakers share equally.
    const Case cases[] = {
        { 45.0f, 0.0f, { 0.987f, 0.079f, 0.079f, 0.114f } },
        { 0.0f, 0.0f, { 0.689f, 0.689f, 0.161f, 0.161f } },
        { 0.0f, 90.0f, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { 70.0f, -90.0f, { 0.5f, 0.5f, 0.5f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        std::array<float, SpeakerLayout::maxSpeakers> gains {};
        ambisonics.computeGains (directionDegrees (c.azimuthDeg, c.elevationDeg), layout->makePanningContext(), gains.data(), 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (gains[i], c.expected[i], 1.5e-3f) << c.azimuthDeg << " / " << c.elevationDeg << " speaker " << i;
    }
}

TEST (AmbisonicsAlgorithm, NeverNegativeAndSilentWithoutADecoder)
{
    const auto layout = makeOutputLayout (quadraphonic);
    AmbisonicsAlgorithm ambisonics;
    for (float azimuth = -180.0f; azimuth < 180.0f; azimuth += 10.0f)
    {
        std::array<float, SpeakerLayout::maxSpeakers> gains {};
        ambisonics.computeGains (directionDegrees (azimuth, 20.0f), layout->makePanningContext(), gains.data(), 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_GE (gains[i], 0.0f);
    }

    // This is a copy, so the layout keeps its matrix.
    auto context = layout->makePanningContext();
    context.decoderMatrix = nullptr;
    std::array<float, SpeakerLayout::maxSpeakers> gains;
    // Ones beforehand show that the four requested gains are overwritten with 0 while the fifth,
    // beyond the count passed in, stays untouched.
    gains.fill (1.0f);
    ambisonics.computeGains (directionDegrees (0.0f, 0.0f), context, gains.data(), 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (gains[i], 0.0f);
    EXPECT_EQ (gains[4], 1.0f);
}
