/*
 * Runs the panning algorithms over speaker layouts and compares their gains with general rules and
 * with values worked out independently. Most tests go through pan, which fills a gain array with a
 * sentinel, calls computeGains with the layout's panning context and returns the array. The broad
 * tests feed a grid of directions through each speaker layout, while the later ones pin a single
 * algorithm to its formula, mostly on the four-speaker layout. A final test calls the algorithms
 * directly, with everything prepared beforehand, to show that they do not touch the heap.
 */
#include "engine/AmbisonicsAlgorithm.h"
#include "engine/ConstantPowerAlgorithm.h"
#include "engine/DBAPAlgorithm.h"
#include "engine/DirectBinauralAlgorithm.h"
#include "engine/HeadModelProfiles.h"
#include "engine/KNNAlgorithm.h"
#include "engine/MDAPAlgorithm.h"
#include "engine/OutputFormatTable.h"
#include "engine/VBAPAlgorithm.h"
#include "engine/VBIPAlgorithm.h"
#include "engine/Vector3.h"
#include "support/AllocationCounter.h"
#include "support/PannerFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
// Format ids as makeOutputLayout takes them, also used as indices into outputFormats.
constexpr int quadraphonic = 2;
constexpr int fivePointOnePointTwo = 9;

// Far above any expected gain and exact as a float, so an entry that was not written can be
// recognised by plain equality.
constexpr float sentinel = 12345.0f;
using Gains = std::array<float, SpeakerLayout::maxSpeakers>;

// One instance of each algorithm. The lists below hold pointers to these members, so a Panners
// object must outlive any list taken from it.
struct Panners
{
    AmbisonicsAlgorithm ambisonics;
    ConstantPowerAlgorithm constantPower;
    DBAPAlgorithm dbap;
    KNNAlgorithm knn;
    MDAPAlgorithm mdap;
    VBAPAlgorithm vbap;
    VBIPAlgorithm vbip;
    DirectBinauralAlgorithm directBinaural;

    // The panners whose gains have unit power.
    std::vector<const SpatializationAlgorithm*> unitPower() const
    {
        // VBIP is left out because its gains sum to one instead: a pair at 0.5 each has a power of
        // only 0.5. Direct binaural is left out because it gives zeros for speakers.
        return { &ambisonics, &constantPower, &dbap, &knn, &mdap, &vbap };
    }

    std::vector<const SpatializationAlgorithm*> all() const
    {
        return { &ambisonics, &constantPower, &dbap, &knn, &mdap, &vbap, &vbip, &directBinaural };
    }
};

// Returns the full array, including entries beyond the speaker count. Those still hold the
// sentinel, so callers must limit sums and comparisons to the layout's speakers.
Gains pan (const SpatializationAlgorithm& algorithm, const OutputLayout& layout, const SourceDirection& direction)
{
    Gains gains;
    gains.fill (sentinel);
    algorithm.computeGains (direction, layout.makePanningContext(), gains.data(), layout.layout.speakerCount);
    return gains;
}

// The count matters: one sentinel taken into the sum would swamp the gains.
float sumOfSquares (const Gains& gains, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += gains[(size_t) i] * gains[(size_t) i];
    return sum;
}

// Gives 8 elevations x 25 azimuths x 3 distances = 600 directions. Both -180 and 180 are included,
// so the wrap behind the listener is met from either side, and distance 0 puts the source in the
// centre. Steps of 15 are exact in float, so the loop does reach 180.
std::vector<SourceDirection> directionGrid()
{
    std::vector<SourceDirection> grid;
    for (float elevation : { -60.0f, -30.0f, -10.0f, 0.0f, 10.0f, 30.0f, 60.0f, 85.0f })
        for (float azimuth = -180.0f; azimuth <= 180.0f; azimuth += 15.0f)
            for (float distance : { 0.0f, 0.5f, 1.0f })
                grid.push_back (directionDegrees (azimuth, elevation, distance));
    return grid;
}

// Builds the failure text. Angles are turned back from radians to degrees so that a failing case
// can be found in the grid or typed into a test.
std::string describe (const OutputLayout& layout, const SpatializationAlgorithm& algorithm, const SourceDirection& d)
{
    return std::string (outputFormats[(size_t) layout.formatId].name) + " / " + algorithm.getName().toStdString()
           + " at az " + std::to_string (d.azimuth / SourceDirection::degreesToRadians) + " el "
           + std::to_string (d.elevation / SourceDirection::degreesToRadians) + " dist " + std::to_string (d.distance);
}

// Calls check with the layout, the algorithm, the direction and the gains. A failed ASSERT inside
// check leaves only that one call, so the remaining combinations still run.
template <typename Check>
void forEveryLayoutAndDirection (const std::vector<const SpatializationAlgorithm*>& algorithms, Check check)
{
    const auto grid = directionGrid();
    for (int formatId = OutputFormatIds::firstSpeakerLayout; formatId <= OutputFormatIds::lastSpeakerLayout; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        for (const auto* algorithm : algorithms)
            for (const auto& direction : grid)
                check (*layout, *algorithm, direction, pan (*algorithm, *layout, direction));
    }
}
} // namespace

TEST (Panners, GainsHaveUnitPowerEverywhereOnEveryLayout)
{
    Panners panners;
    forEveryLayoutAndDirection (panners.unitPower(), [] (const auto& layout, const auto& algorithm, const auto& d, const Gains& g) {
        const auto n = layout.layout.speakerCount;
        ASSERT_NEAR (sumOfSquares (g, n), 1.0f, 1.0e-4f) << describe (layout, algorithm, d);
        // Squares hide the sign, so negative gains need their own check.
        for (int i = 0; i < n; ++i)
            ASSERT_GE (g[(size_t) i], 0.0f) << describe (layout, algorithm, d);
    });
}

TEST (Panners, VbipGainsSumToOne)
{
    Panners panners;
    forEveryLayoutAndDirection ({ &panners.vbip }, [] (const auto& layout, const auto& algorithm, const auto& d, const Gains& g) {
        float sum = 0.0f;
        // The plain sum is taken here, not the power.
        for (int i = 0; i < layout.layout.speakerCount; ++i)
            sum += g[(size_t) i];
        ASSERT_NEAR (sum, 1.0f, 1.0e-4f) << describe (layout, algorithm, d);
    });
}

TEST (Panners, NothingIsWrittenAtOrPastTheSpeakerCount)
{
    Panners panners;
    forEveryLayoutAndDirection (panners.all(), [] (const auto& layout, const auto& algorithm, const auto& d, const Gains& g) {
        // The two loops complement each other: the tail must be untouched, and each speaker's
        // entry must have been written. Direct binaural is included, so it has to write its zeros
        // even for a layout it does not support.
        for (int i = layout.layout.speakerCount; i < SpeakerLayout::maxSpeakers; ++i)
            ASSERT_EQ (g[(size_t) i], sentinel) << describe (layout, algorithm, d) << " entry " << i;
        for (int i = 0; i < layout.layout.speakerCount; ++i)
            ASSERT_NE (g[(size_t) i], sentinel) << describe (layout, algorithm, d) << " entry " << i;
    });
}

TEST (Panners, ASourceOnASpeakerPlaysFromThatSpeakerAlone)
{
    Panners panners;
    for (int formatId = OutputFormatIds::firstSpeakerLayout; formatId <= OutputFormatIds::lastSpeakerLayout; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        for (int s = 0; s < layout->layout.speakerCount; ++s)
        {
            const auto& speaker = layout->layout.speakers[(size_t) s];
            // Uses the speaker's own stored angles, so there is no rounding from degrees between
            // source and speaker.
            const SourceDirection onSpeaker { speaker.azimuth, speaker.elevation, 1.0f };

            // With the weights of the Knn test below, a speaker at angle 0 weighs 1 / 1.0e-6 =
            // 1,000,000 while one 90 degrees away weighs about 0.4. The neighbours therefore get
            // some gain, but far less than the tolerance.
            for (const auto* algorithm : std::vector<const SpatializationAlgorithm*> { &panners.vbap, &panners.knn })
            {
                const auto g = pan (*algorithm, *layout, onSpeaker);
                for (int i = 0; i < layout->layout.speakerCount; ++i)
                    EXPECT_NEAR (g[(size_t) i], i == s ? 1.0f : 0.0f, 1.0e-4f)
                        << describe (*layout, *algorithm, onSpeaker) << " speaker " << i;
            }

            // Constant power favours the speaker it points at.
            const auto g = pan (panners.constantPower, *layout, onSpeaker);
            // The loop also compares the speaker with itself, and the small margin absorbs
            // rounding where another gain is equally large.
            for (int i = 0; i < layout->layout.speakerCount; ++i)
                EXPECT_LE (g[(size_t) i], g[(size_t) s] + 1.0e-6f) << describe (*layout, panners.constantPower, onSpeaker);
        }
    }
}

TEST (Vbap, ClosingPairOfQuadraphonicBySineLaw)
{
    const auto layout = makeOutputLayout (quadraphonic);
    VBAPAlgorithm vbap;

    // Speakers 45, -45, 135, -135: +179 lies between 135 and -135 + 360.
    const auto g = pan (vbap, *layout, directionDegrees (179.0f, 0.0f));
    // The source is 44 degrees from speaker 2 and 46 from speaker 3, and each gain is the sine of
    // the angle to the other speaker. The pair is 90 degrees apart, so sin 46 squared plus sin 44
    // squared is already 1 and no scaling is needed.
    EXPECT_NEAR (g[2], std::sin (46.0f * SourceDirection::degreesToRadians), 2.0e-4f);
    EXPECT_NEAR (g[3], std::sin (44.0f * SourceDirection::degreesToRadians), 2.0e-4f);
    // Exact zero: speakers outside the chosen pair take no part at all.
    EXPECT_EQ (g[0], 0.0f);
    EXPECT_EQ (g[1], 0.0f);

    // 190 degrees is -170 degrees.
    const auto wrapped = pan (vbap, *layout, directionDegrees (190.0f, 0.0f));
    const auto direct = pan (vbap, *layout, directionDegrees (-170.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (wrapped[(size_t) i], direct[(size_t) i], 1.0e-5f);
}

TEST (Vbap, PairGainsFollowTheTangentLawOracle)
{
    // Between two speakers at +-45 degrees, VBAP's sine law equals the tangent law
    // (gL - gR) / (gL + gR) = tan (az) / tan (45).
    const auto layout = makeOutputLayout (quadraphonic);
    VBAPAlgorithm vbap;
    for (float azimuth = -40.0f; azimuth <= 40.0f; azimuth += 5.0f)
    {
        const auto g = pan (vbap, *layout, directionDegrees (azimuth, 0.0f));
        // The divisor tan (45) is 1 and drops out. At 20 degrees the ratio is tan 20 = 0.364,
        // positive because speaker 0 stands on the positive side.
        const auto ratio = (g[0] - g[1]) / (g[0] + g[1]);
        EXPECT_NEAR (ratio, std::tan (azimuth * SourceDirection::degreesToRadians), 1.0e-4f) << azimuth;
    }
}

TEST (Vbap, TripletGainsReconstructTheDirection)
{
    // Inside the speaker hull the triplet gains, before unit-power scaling, rebuild the source
    // vector: the scaled gains point the same way.
    VBAPAlgorithm vbap;
    // All of these have triplets. The elevations stay above the horizon, as a direction below it
    // may have no triplet around it.
    for (int formatId : { 9, 10, 12, 15, 16 })
    {
        const auto layout = makeOutputLayout (formatId);
        for (float azimuth = -170.0f; azimuth <= 170.0f; azimuth += 20.0f)
            for (float elevation : { 5.0f, 20.0f, 40.0f })
            {
                const auto d = directionDegrees (azimuth, elevation);
                const auto g = pan (vbap, *layout, d);
                Vector3 sum;
                for (int i = 0; i < layout->layout.speakerCount; ++i)
                {
                    const auto& speaker = layout->layout.speakers[(size_t) i];
                    sum = sum + directionToVector (speaker.azimuth, speaker.elevation) * g[(size_t) i];
                }
                const auto p = directionToVector (d.azimuth, d.elevation);
                // Unit-power gains do not keep the length of the sum, so it is normalised first.
                // The dot product of two unit vectors is 1 only when they point the same way.
                EXPECT_NEAR (dot (normalisedIfLong (sum, 1.0e-6f), p), 1.0f, 1.0e-4f) << describe (*layout, vbap, d);
            }
    }
}

TEST (Vbap, WrapsAnyAzimuthWithoutHanging)
{
    const auto layout = makeOutputLayout (quadraphonic);
    VBAPAlgorithm vbap;

    // Many turns away is the same direction.
    const auto far = pan (vbap, *layout, { 100.0f * 6.2831853f + 0.3f, 0.0f, 0.5f });
    const auto near = pan (vbap, *layout, { 0.3f, 0.0f, 0.5f });
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (far[(size_t) i], near[(size_t) i], 1.0e-3f);

    // The pair panners wrap the azimuth turn by turn; such values must not keep them looping.
    Panners panners;
    // At 1e30 one turn is far smaller than the gap between floats, so adding or subtracting it
    // changes nothing, and the same holds for infinity. NaN fails every ordered comparison but
    // would spread into the gains.
    for (float azimuth : { 1.0e30f, -1.0e30f, INFINITY, -INFINITY, NAN })
        for (const auto* algorithm : std::vector<const SpatializationAlgorithm*> { &panners.vbap, &panners.vbip, &panners.mdap })
        {
            const auto g = pan (*algorithm, *layout, { azimuth, 0.0f, 0.5f });
            // Such an azimuth has no meaningful direction, so only finite gains are required, not
            // particular ones.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE (std::isfinite (g[(size_t) i])) << algorithm->getName() << " at " << azimuth;
        }
}

TEST (Vbap, BelowTheHorizonOfAHeightLayoutTheNearestSpeakerPlaysAlone)
{
    const auto layout = makeOutputLayout (fivePointOnePointTwo);
    // Without triplets the source would be panned between a pair and the test would check
    // something else.
    ASSERT_FALSE (layout->triplets.empty());

    VBAPAlgorithm vbap;
    const auto g = pan (vbap, *layout, directionDegrees (0.0f, -10.0f));
    // Compared exactly: the fallback gives the one speaker a gain of 1 and leaves the others at 0,
    // with no rounding from a division.
    for (int i = 0; i < layout->layout.speakerCount; ++i)
        EXPECT_EQ (g[(size_t) i], i == 2 ? 1.0f : 0.0f) << i;
}

TEST (Vbip, HalfwayBetweenAPairGivesHalfEach)
{
    const auto layout = makeOutputLayout (quadraphonic);
    VBIPAlgorithm vbip;
    const auto g = pan (vbip, *layout, directionDegrees (0.0f, 0.0f));
    // The source is 45 degrees from both speakers. Unit power would give 0.7071 each, whereas
    // VBIP's gains add up to one, hence 0.5.
    EXPECT_NEAR (g[0], 0.5f, 1.0e-5f);
    EXPECT_NEAR (g[1], 0.5f, 1.0e-5f);
    EXPECT_EQ (g[2], 0.0f);
    EXPECT_EQ (g[3], 0.0f);
}

TEST (Mdap, MatchesVbapSummedOverAConeWhoseAngleNarrowsWithTheSpeakerCount)
{
    // Speaker count -> cone angle in degrees.
    const std::pair<int, double> spreads[] = { { 4, 30.0 },  { 5, 30.0 },        { 7, 23.142857 },  { 8, 20.25 },
                                               { 9, 18.0 },  { 11, 14.727273 },  { 13, 12.461538 }, { 15, 10.8 } };

    // Oracle: VBAP at the source and at eight directions on a cone of that angle around it,
    // starting at the horizontal tangent (y, -x, 0), summed and scaled to unit power. Where
    // overlapping triplets meet, VBAP jumps; a source whose cone touches such a seam is skipped,
    // as rounding alone decides there.
    VBAPAlgorithm vbap;
    MDAPAlgorithm mdap;
    int checked = 0;
    int skipped = 0;
    for (int formatId = OutputFormatIds::firstSpeakerLayout; formatId <= OutputFormatIds::lastSpeakerLayout; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        const auto n = layout->layout.speakerCount;
        // Stays negative if the table has no entry for this speaker count. The assertion then
        // stops the test before it compares against a meaningless cone.
        double spreadDeg = -1.0;
        for (const auto& [count, angle] : spreads)
            if (count == n)
                spreadDeg = angle;
        ASSERT_GT (spreadDeg, 0.0) << n;

        const auto vbapAt = [&] (double azimuthRad, double elevationRad) {
            return pan (vbap, *layout, { (float) azimuthRad, (float) elevationRad, 0.5f });
        };
        // Moves the direction by 0.001 radians each way in azimuth and elevation. Smooth panning
        // changes a gain by roughly that much, so a change above 0.01, ten times the step, is
        // taken as a jump between triplets.
        const auto onSeam = [&] (double azimuthRad, double elevationRad) {
            constexpr double nudge = 1.0e-3;
            const auto centre = vbapAt (azimuthRad, elevationRad);
            for (const auto& [da, de] : { std::pair { nudge, 0.0 }, { -nudge, 0.0 }, { 0.0, nudge }, { 0.0, -nudge } })
            {
                const auto nudged = vbapAt (azimuthRad + da, elevationRad + de);
                for (int i = 0; i < n; ++i)
                    if (std::abs (nudged[(size_t) i] - centre[(size_t) i]) > 0.01f)
                        return true;
            }
            return false;
        };

        const auto spreadRad = spreadDeg * 3.14159265358979 / 180.0;
        for (float azimuth : { -150.0f, -65.0f, 10.0f, 100.0f, 160.0f })
            for (float elevation : { 0.0f, 25.0f })
            {
                const auto d = directionDegrees (azimuth, elevation);
                const double az = d.azimuth, el = d.elevation;
                // Same axes as directionToVector: azimuth 0 is +y and azimuth 90 degrees is +x.
                // The oracle works in double and narrows to float only when it calls VBAP.
                const double v[3] = { std::sin (az) * std::cos (el), std::cos (az) * std::cos (el), std::sin (el) };
                // The horizontal length is the cosine of the elevation. It must not be zero, so a
                // source straight up or down cannot be added to the lists above.
                const double tLength = std::hypot (v[1], v[0]);
                const double t[3] = { v[1] / tLength, -v[0] / tLength, 0.0 };
                // The cross product of v and t. As v and t are perpendicular unit vectors, the
                // three form an orthonormal frame, which the cone formula below depends on.
                const double vxt[3] = { v[1] * t[2] - v[2] * t[1], v[2] * t[0] - v[0] * t[2], v[0] * t[1] - v[1] * t[0] };

                // The source itself comes first, so it counts as much as each of the eight
                // directions around it.
                std::vector<std::pair<double, double>> sources { { az, el } };
                for (int k = 0; k < 8; ++k)
                {
                    const auto phi = k * 3.14159265358979 / 4.0;
                    double p[3];
                    // Cosine times v plus sine times a unit vector perpendicular to v stays at
                    // unit length and lies exactly the spread angle away from v. For a source
                    // straight ahead, k = 0 gives the point above it and k = 2 the one along t, in
                    // steps of 45 degrees.
                    for (int c = 0; c < 3; ++c)
                        p[c] = v[c] * std::cos (spreadRad) + std::sin (spreadRad) * (t[c] * std::sin (phi) - vxt[c] * std::cos (phi));
                    // Inverts the axes above: atan2 takes x before y because azimuth is measured
                    // from +y.
                    sources.emplace_back (std::atan2 (p[0], p[1]), std::asin (p[2]));
                }

                bool seam = false;
                std::array<double, SpeakerLayout::maxSpeakers> expected {};
                for (const auto& [sourceAzimuth, sourceElevation] : sources)
                {
                    // Once a seam is found the remaining directions are no longer probed, which
                    // saves the four extra VBAP calls for each.
                    seam = seam || onSeam (sourceAzimuth, sourceElevation);
                    const auto g = vbapAt (sourceAzimuth, sourceElevation);
                    for (int i = 0; i < n; ++i)
                        expected[(size_t) i] += g[(size_t) i];
                }
                if (seam)
                {
                    // Pairs pan continuously: only height layouts have seams.
                    EXPECT_TRUE (hasElevatedSpeaker (layout->layout)) << describe (*layout, mdap, d);
                    ++skipped;
                    // Leaves before the count of checked sources goes up, so that count holds only
                    // sources that were really compared.
                    continue;
                }

                double power = 0.0;
                // Runs over the whole array. Entries past the speaker count were never added to
                // and contribute zero.
                for (auto g : expected)
                    power += g * g;

                ++checked;
                const auto g = pan (mdap, *layout, d);
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR (g[(size_t) i], expected[(size_t) i] / std::sqrt (power), 1.0e-3)
                        << describe (*layout, mdap, d) << " speaker " << i;
            }
    }
    // Keeps the skipping from hollowing out the test: with 30 sources skipped, more than 20 must
    // have been compared. With none skipped, at least one comparison is still required.
    EXPECT_GT (checked, 2 * skipped / 3);
}

TEST (ConstantPower, ASourceStraightDownInAHorizontalLayoutIsSilent)
{
    const auto layout = makeOutputLayout (quadraphonic);
    ConstantPowerAlgorithm constantPower;
    const auto g = pan (constantPower, *layout, directionDegrees (0.0f, -90.0f));
    // Each speaker is 90 degrees away, so its cosine is zero apart from rounding. The bound also
    // shows that this remainder is not scaled up to unit power. The direction grid ends at -60
    // degrees, so the unit-power test does not meet this case.
    EXPECT_LT (sumOfSquares (g, 4), 1.0e-12f);
}

TEST (ConstantPower, GainsAreTheClampedCosinesScaled)
{
    const auto layout = makeOutputLayout (quadraphonic);
    ConstantPowerAlgorithm constantPower;
    // At 60 degrees: cosines to 45, -45, 135, -135 are cos 15, cos 105 (<0), cos 75, cos 195 (<0).
    const auto g = pan (constantPower, *layout, directionDegrees (60.0f, 0.0f));
    const auto a = std::cos (15.0f * SourceDirection::degreesToRadians);
    const auto b = std::cos (75.0f * SourceDirection::degreesToRadians);
    // As 15 and 75 add up to 90 degrees, the squares add up to 1 and the norm is 1 here: the
    // expected gains are about 0.966 and 0.259.
    const auto norm = std::sqrt (a * a + b * b);
    EXPECT_NEAR (g[0], a / norm, 1.0e-5f);
    EXPECT_EQ (g[1], 0.0f);
    EXPECT_NEAR (g[2], b / norm, 1.0e-5f);
    EXPECT_EQ (g[3], 0.0f);
}

TEST (Dbap, AtTheCentreEverySpeakerIsEqual)
{
    DBAPAlgorithm dbap;
    for (int formatId = OutputFormatIds::firstSpeakerLayout; formatId <= OutputFormatIds::lastSpeakerLayout; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        const auto n = layout->layout.speakerCount;
        // At distance 0 the direction must not matter: the source is equally far from each
        // speaker. With four speakers, for example, each gain is 0.5.
        const auto g = pan (dbap, *layout, directionDegrees (70.0f, 20.0f, 0.0f));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (g[(size_t) i], 1.0f / std::sqrt ((float) n), 1.0e-5f) << formatId;
    }
}

TEST (Dbap, WeightsFollowTheInverseSquaredDistance)
{
    const auto layout = makeOutputLayout (quadraphonic);
    DBAPAlgorithm dbap;
    const auto d = directionDegrees (20.0f, 0.0f, 0.6f);
    // Speakers sit at distance 1 from the centre, so at 0.6 the source is at least 0.4 from each
    // of them and the division below cannot meet zero.
    const auto source = directionToVector (d.azimuth, d.elevation) * d.distance;

    std::array<float, 4> expected {};
    float power = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const auto& speaker = layout->layout.speakers[(size_t) i];
        const auto offset = source - directionToVector (speaker.azimuth, speaker.elevation);
        // For speaker 0, 25 degrees away, the squared distance is 1 + 0.36 - 1.2 x cos 25 = 0.272,
        // which gives a weight of about 3.67.
        expected[(size_t) i] = 1.0f / dot (offset, offset);
        power += expected[(size_t) i] * expected[(size_t) i];
    }

    const auto g = pan (dbap, *layout, d);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (g[(size_t) i], expected[(size_t) i] / std::sqrt (power), 1.0e-5f) << i;
}

TEST (Knn, ThreeNearestByInverseSquaredAngleWithTiesToTheEarlierSpeaker)
{
    const auto layout = makeOutputLayout (quadraphonic);
    KNNAlgorithm knn;

    // At 0 degrees speakers 0 and 1 are 45 degrees away, speakers 2 and 3 tie at 135 degrees:
    // the earlier one, speaker 2, takes the third place.
    const auto g = pan (knn, *layout, directionDegrees (0.0f, 0.0f));
    // Angles are in radians: 45 degrees weighs about 1.621 and 135 degrees about 0.180. After
    // scaling, the near speakers get about 0.705 each and the far one 0.078. The added 1.0e-6
    // keeps the weight finite when a source sits on a speaker.
    const auto nearWeight = 1.0f / (0.785398f * 0.785398f + 1.0e-6f);
    const auto farWeight = 1.0f / (2.356194f * 2.356194f + 1.0e-6f);
    const auto norm = std::sqrt (2.0f * nearWeight * nearWeight + farWeight * farWeight);
    EXPECT_NEAR (g[0], nearWeight / norm, 1.0e-4f);
    EXPECT_NEAR (g[1], nearWeight / norm, 1.0e-4f);
    EXPECT_NEAR (g[2], farWeight / norm, 1.0e-4f);
    // Exactly zero, as only three speakers share the sound and this one lost the tie.
    EXPECT_EQ (g[3], 0.0f);
}

TEST (DirectBinaural, PansNoSpeakerLayout)
{
    DirectBinauralAlgorithm directBinaural;
    const auto layout = makeOutputLayout (quadraphonic);
    EXPECT_FALSE (directBinaural.supportsLayout (layout->layout));
    EXPECT_TRUE (directBinaural.isBinaural());

    // Panning to an unsupported layout is still allowed, and yields written zeros, not stale
    // values.
    const auto g = pan (directBinaural, *layout, directionDegrees (30.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (g[(size_t) i], 0.0f);
}

TEST (Panners, NamesAndKinds)
{
    Panners panners;
    // Pointers into panners, so the comparisons below identify the instance itself.
    const std::pair<const SpatializationAlgorithm*, const char*> names[] = {
        { &panners.ambisonics, "Ambisonics (HOA)" }, { &panners.constantPower, "Constant Power" },
        { &panners.dbap, "DBAP" },                   { &panners.knn, "KNN" },
        { &panners.mdap, "MDAP" },                   { &panners.vbap, "VBAP" },
        { &panners.vbip, "VBIP" },                   { &panners.directBinaural, "Direct Binaural" },
    };

    const auto layout = makeOutputLayout (quadraphonic);
    for (const auto& [algorithm, name] : names)
    {
        EXPECT_EQ (algorithm->getName(), juce::String (name));
        EXPECT_EQ (algorithm->isAmbisonic(), algorithm == &panners.ambisonics) << name;
        EXPECT_EQ (algorithm->isBinaural(), algorithm == &panners.directBinaural) << name;
        EXPECT_EQ (algorithm->supportsLayout (layout->layout), algorithm != &panners.directBinaural) << name;

        // Asks for cues with a default context. The speaker panners must answer with silence on
        // both ears, while the result of direct binaural is not checked here.
        const auto cues = algorithm->computeBinauralCues (directionDegrees (90.0f, 0.0f), {});
        if (algorithm != &panners.directBinaural)
        {
            EXPECT_EQ (cues.gainLeft, 0.0f) << name;
            EXPECT_EQ (cues.gainRight, 0.0f) << name;
        }
    }
}

TEST (Panners, ComputeGainsAndCuesDoNotAllocate)
{
    Panners panners;
    // The layouts, the grid and the list of algorithms are vectors and allocate, so they have to
    // be complete before the counter is created.
    std::vector<std::unique_ptr<OutputLayout>> layouts;
    for (int formatId = OutputFormatIds::firstSpeakerLayout; formatId <= OutputFormatIds::lastSpeakerLayout; ++formatId)
        layouts.push_back (makeOutputLayout (formatId));
    const auto grid = directionGrid();
    const auto algorithms = panners.all();

    const BinauralContext binaural { 3, 48000.0, headModelProfiles.data() };
    Gains gains {};
    float checksum = 0.0f;

    // Counting covers the loop below. No assertion belongs inside it, because a failure message
    // would allocate as well.
    AllocationCounter counter;
    for (const auto& layout : layouts)
    {
        const auto context = layout->makePanningContext();
        for (const auto* algorithm : algorithms)
            for (size_t i = 0; i < grid.size(); i += 7)
            {
                algorithm->computeGains (grid[i], context, gains.data(), layout->layout.speakerCount);
                const auto cues = algorithm->computeBinauralCues (grid[i], binaural);
                // Uses one value from each result, so the finite check at the end depends on the
                // calls made in the loop.
                checksum += gains[0] + cues.gainLeft;
            }
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (checksum));
}
