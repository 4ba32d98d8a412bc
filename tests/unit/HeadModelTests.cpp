/*
 * Checks the ear gains of DirectBinauralAlgorithm against formulas written out here: a distance
 * gain of 1 / (0.25 + 4 d) for both ears, and for the far ear a further loss of up to 8 dB times a
 * factor chosen by the profile. The helper builds a new algorithm and context for each call, so no
 * test depends on an earlier one. The last test pins the profile table itself.
 */
#include "engine/DirectBinauralAlgorithm.h"
#include "engine/HeadModelProfiles.h"
#include "support/PannerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
BinauralCues cues (int hrtfProfile, float azimuthDeg, float elevationDeg, float distance)
{
    const DirectBinauralAlgorithm headModel;
    const BinauralContext context { hrtfProfile, 48000.0, headModelProfiles.data() };
    return headModel.computeBinauralCues (directionDegrees (azimuthDeg, elevationDeg, distance), context);
}
} // namespace

TEST (HeadModel, FarEarIsLoweredByTheProfilesLevelDifference)
{
    struct Case
    {
        int hrtfProfile;
        float ildScale; // of the row the profile selects
    };
    // Ids outside 1 to 5 are expected to take the nearest end: 0 and -4 share 1.3 with profile 1,
    // 99 shares 1.0 with profile 5.
    const Case cases[] = {
        { 0, 1.3f }, { 1, 1.3f }, { 2, 0.8f }, { 3, 1.1f }, { 4, 1.5f }, { 5, 1.0f }, { -4, 1.3f }, { 99, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto nearGain = 1.0f / (0.25f + 4.0f * 0.5f);
        // At 90 degrees the full loss applies. For scale 1.3: 1 / 2.25 = 0.444, times 10^(-10.4 /
        // 20) = 0.302, gives 0.134.
        const auto farGain = nearGain * std::pow (10.0f, -8.0f * c.ildScale / 20.0f);

        const auto left = cues (c.hrtfProfile, 90.0f, 0.0f, 0.5f);
        EXPECT_NEAR (left.gainLeft, nearGain, 1.0e-6f) << c.hrtfProfile;
        EXPECT_NEAR (left.gainRight, farGain, 1.0e-5f) << c.hrtfProfile;

        // Negative azimuth is the right side, so the two expectations change ears.
        const auto right = cues (c.hrtfProfile, -90.0f, 0.0f, 0.5f);
        EXPECT_NEAR (right.gainLeft, farGain, 1.0e-5f) << c.hrtfProfile;
        EXPECT_NEAR (right.gainRight, nearGain, 1.0e-6f) << c.hrtfProfile;
    }

    // Profile 0 at 90 degrees: -10.4 dB on the right ear.
    const auto left = cues (0, 90.0f, 0.0f, 1.0f);
    EXPECT_NEAR (left.gainRight / left.gainLeft, 0.302f, 5.0e-4f);
}

TEST (HeadModel, CentredSourcesReachBothEarsEquallyAndDistanceSetsTheLevel)
{
    // Straight up and down count as centred at any azimuth, since the cosine of the elevation
    // removes the lateral part.
    for (const auto& [azimuth, elevation] : { std::pair { 0.0f, 0.0f }, { 180.0f, 0.0f }, { 63.0f, 90.0f }, { -20.0f, -90.0f } })
    {
        const auto c = cues (2, azimuth, elevation, 0.3f);
        EXPECT_NEAR (c.gainLeft, c.gainRight, 1.0e-6f) << azimuth << " / " << elevation;
    }

    // The 0.25 in the divisor keeps a source at distance 0 finite, at a gain of 4.
    EXPECT_NEAR (cues (1, 0.0f, 0.0f, 0.0f).gainLeft, 4.0f, 1.0e-6f);
    EXPECT_NEAR (cues (1, 0.0f, 0.0f, 1.0f).gainLeft, 1.0f / 4.25f, 1.0e-6f);
    // The left ear is the near one here, and turning towards it must not raise its gain above the
    // centred 0.235.
    EXPECT_NEAR (cues (1, 30.0f, 0.0f, 1.0f).gainLeft, 1.0f / 4.25f, 1.0e-6f);
}

TEST (HeadModel, LateralPartScalesTheLevelDifference)
{
    // 30 degrees up and 40 degrees to the right: L = sin(-40) cos(30), the left ear is far.
    const auto lateral = std::sin (-40.0f * SourceDirection::degreesToRadians) * std::cos (30.0f * SourceDirection::degreesToRadians);
    // Worked through: 0.643 * 0.866 = 0.557, times 1.5 * 8 dB is 6.68 dB, a ratio of about 0.463.
    // Dividing the ears cancels the distance gain.
    const auto c = cues (4, -40.0f, 30.0f, 0.5f);
    EXPECT_NEAR (c.gainLeft / c.gainRight, std::pow (10.0f, std::abs (lateral) * 1.5f * -8.0f / 20.0f), 1.0e-5f);
}

TEST (HeadModel, ProfileTable)
{
    const char* names[] = { "Immersive", "Natural", "Precise", "Spatial", "Studio Reference" };
    const float radii[] = { 0.092f, 0.085f, 0.09f, 0.0875f, 0.0875f };
    const float shadows[] = { 1200.0f, 1800.0f, 1400.0f, 1100.0f, 1500.0f };
    // The loop runs to the table's size, so a row added there needs an entry in all three arrays.
    for (size_t i = 0; i < headModelProfiles.size(); ++i)
    {
        EXPECT_STREQ (headModelProfiles[i].name, names[i]);
        EXPECT_EQ (headModelProfiles[i].headRadius, radii[i]);
        EXPECT_EQ (headModelProfiles[i].shadowFrequency, shadows[i]);
    }
}
