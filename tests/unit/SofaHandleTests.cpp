/*
 * Compares SofaHandle with libmysofa, which serves as the reference for the same data at the same
 * rate. For each profile and rate, both open the embedded data set, testDirections builds a list
 * of positions from the reference's own measurements, and both are asked for filters and delays at
 * each position. The results must agree bit for bit, so a change in the order of the float
 * arithmetic can already fail here.
 */
#include "engine/HrtfProfiles.h"
#include "engine/SofaHandle.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Direction
{
    float x, y, z;
};

// Random directions on the sphere, at the measured radius and off it, every measurement's own
// position, the midpoints between a measurement and each of its neighbours (where two candidates
// are equally near), the axes and the poles.
std::vector<Direction> testDirections (const MYSOFA_EASY& easy)
{
    std::vector<Direction> directions;
    // The fixed seed repeats the same directions on each run, so a reported mismatch can be found
    // again.
    std::mt19937 random (7);
    // Three independent normal values, divided by their length, give directions spread evenly over
    // the sphere.
    std::normal_distribution<float> gauss;
    for (int i = 0; i < 20000; ++i)
    {
        const auto x = gauss (random), y = gauss (random), z = gauss (random);
        const auto length = std::sqrt (x * x + y * y + z * z);
        // Every tenth direction leaves radius 1 for one of seven radii from 0.3 to 2.7: i = 10
        // gives 0.3 + 0.4 * 3 = 1.5.
        const auto radius = i % 10 == 0 ? 0.3f + 0.4f * (float) (i % 7) : 1.0f;
        // A vector this short would make the division below inexact or divide by zero.
        if (length > 1.0e-3f)
            directions.push_back ({ x / length * radius, y / length * radius, z / length * radius });
    }

    const auto& hrtf = *easy.hrtf;
    const auto* positions = hrtf.SourcePosition.values;
    for (unsigned m = 0; m < hrtf.M; ++m)
    {
        const auto* p = positions + (size_t) m * hrtf.C;
        directions.push_back ({ p[0], p[1], p[2] });

        const auto* neighbours = mysofa_neighborhood (easy.neighborhood, (int) m);
        // A measurement has six neighbour slots, and a negative entry marks an empty one.
        for (int k = 0; neighbours != nullptr && k < 6; ++k)
            if (neighbours[k] >= 0)
            {
                const auto* q = positions + (size_t) neighbours[k] * hrtf.C;
                directions.push_back ({ 0.5f * (p[0] + q[0]), 0.5f * (p[1] + q[1]), 0.5f * (p[2] + q[2]) });
            }
    }

    for (const auto& axis : { Direction { 1, 0, 0 }, Direction { -1, 0, 0 }, Direction { 0, 1, 0 },
                              Direction { 0, -1, 0 }, Direction { 0, 0, 1 }, Direction { 0, 0, -1 } })
        directions.push_back (axis);
    return directions;
}

class SofaFetch : public ::testing::TestWithParam<int>
{
};
} // namespace

// The handle's own lookup blending gives libmysofa's HRIRs and delays to the bit, for every data
// set at both common rates.
TEST_P (SofaFetch, MatchesLibmysofaExactly)
{
    const auto profile = GetParam();
    const auto resource = EmbeddedResources::get (hrtfProfiles[(size_t) profile].resourceName);
    if (resource.size == 0)
        GTEST_SKIP() << "the data set is not in this build's data folder";

    for (const auto rate : { 44100.0, 48000.0 })
    {
        SofaHandle handle;
        ASSERT_TRUE (handle.open (resource.data, resource.size, rate));

        int length = 0, error = 0;
        auto* easy = mysofa_open_data (reinterpret_cast<const char*> (resource.data), (long) resource.size, (float) rate, &length, &error);
        ASSERT_NE (easy, nullptr);
        // Stops here on a difference, because both sides write into buffers of this one length.
        ASSERT_EQ (length, handle.getFilterLength());

        const auto n = (size_t) length;
        std::vector<float> left (n), right (n), expectedLeft (n), expectedRight (n);
        auto mismatches = 0;
        const auto directions = testDirections (*easy);
        for (const auto& d : directions)
        {
            // The start values differ between the two sides, so a delay that either leaves
            // unwritten shows up as a mismatch.
            float delayLeft = -1, delayRight = -1, expectedDelayLeft = -2, expectedDelayRight = -2;
            ASSERT_TRUE (handle.fetch (d.x, d.y, d.z, left.data(), right.data(), delayLeft, delayRight));
            mysofa_getfilter_float (easy, d.x, d.y, d.z, expectedLeft.data(), expectedRight.data(), &expectedDelayLeft, &expectedDelayRight);

            const auto same = std::memcmp (left.data(), expectedLeft.data(), n * sizeof (float)) == 0
                              && std::memcmp (right.data(), expectedRight.data(), n * sizeof (float)) == 0
                              && delayLeft == expectedDelayLeft && delayRight == expectedDelayRight;
            // Counts every mismatch but describes just the first three, which keeps the log short
            // when a whole data set differs.
            if (! same && ++mismatches <= 3)
                ADD_FAILURE() << "profile " << profile << " at " << rate << " Hz differs at (" << d.x << ", " << d.y << ", " << d.z << ")";
        }
        EXPECT_EQ (mismatches, 0) << "of " << directions.size() << " directions";
        mysofa_close (easy);
    }
}

// The range leaves out profile 0 and ends at numHrtfProfiles - 1.
INSTANTIATE_TEST_SUITE_P (AllProfiles, SofaFetch, ::testing::Range (1, numHrtfProfiles),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::string ("Profile") + std::to_string (info.param); });
