/*
 * Checks the block of layout data that is built from a format id and that the panners read:
 * speakers and channel counts, triplets with their inverse matrices, and the pointers handed out
 * in a panning context. Some tests take a fresh block from makeOutputLayout, while one rebuilds a
 * single object again and again, so that data left over from an earlier format would show.
 * directionToVector ties the parts together: the matrices are checked against its vectors, and its
 * axes have a test of their own.
 */
#include "engine/OutputFormatTable.h"
#include "engine/OutputLayout.h"
#include "engine/SpeakerLayoutTable.h"
#include "engine/Vector3.h"
#include "support/PannerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OutputLayout, TripletCountsOfEveryLayout)
{
    // Format id -> triplets (horizontal layouts have none).
    const std::pair<int, int> counts[] = { { 2, 0 },    { 3, 0 },    { 4, 0 },    { 5, 0 },    { 6, 0 },
                                           { 7, 0 },    { 8, 0 },    { 9, 25 },   { 10, 72 },  { 11, 45 },
                                           { 12, 118 }, { 13, 235 }, { 14, 190 }, { 15, 355 }, { 16, 188 } };

    for (const auto& [formatId, expected] : counts)
    {
        const auto layout = makeOutputLayout (formatId);
        EXPECT_EQ (layout->triplets.size(), expected) << outputFormats[(size_t) formatId].name;
        // The triplet count and the elevation test must agree for each id: formats 2 to 8 expect
        // zero triplets and no elevated speaker, 9 to 16 expect both.
        EXPECT_EQ (hasElevatedSpeaker (layout->layout), expected > 0) << formatId;
    }
}

TEST (OutputLayout, TripletsAreLexicographicAndInvertTheirSpeakerVectors)
{
    for (int formatId = 9; formatId <= 16; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        const auto& speakers = layout->layout.speakers;
        const auto vectorOf = [&] (int s) { return directionToVector (speakers[(size_t) s].azimuth, speakers[(size_t) s].elevation); };

        // Three unit vectors have a determinant of at most 1 in magnitude, so 1 is a neutral start
        // for the minimum.
        float smallestDeterminant = 1.0f;
        // Sorts before any triplet of valid indices, so the first comparison passes. The
        // comparison is strict, which makes a repeated triplet fail as well as one out of order.
        std::array<int, 3> previous { -1, -1, -1 };
        for (int t = 0; t < layout->triplets.size(); ++t)
        {
            const auto& triplet = layout->triplets[t];
            const auto [i, j, k] = triplet.speakers;
            ASSERT_TRUE (i < j && j < k && k < layout->layout.speakerCount);
            EXPECT_LT (previous, triplet.speakers);
            previous = triplet.speakers;

            // The scalar triple product is the determinant of the three speaker vectors. Its sign
            // depends only on their winding, so the magnitude is what tells how far they are from
            // lying in one plane.
            smallestDeterminant = std::min (smallestDeterminant, std::abs (dot (vectorOf (i), cross (vectorOf (j), vectorOf (k)))));

            // M times each speaker's own vector is that speaker's unit gain.
            for (int column = 0; column < 3; ++column)
            {
                const auto l = vectorOf (triplet.speakers[(size_t) column]);
                for (int row = 0; row < 3; ++row)
                {
                    // The matrix is stored row by row: row 2 starts at element 6.
                    const auto* m = &triplet.inverseMatrix[(size_t) (row * 3)];
                    EXPECT_NEAR (m[0] * l.x + m[1] * l.y + m[2] * l.z, row == column ? 1.0f : 0.0f, 1.0e-4f)
                        << formatId << " triplet " << t;
                }
            }
        }

        // No triple sits near the cut-off: degenerate ones are dropped, the rest are well clear.
        EXPECT_GE (smallestDeterminant, 0.0499f) << formatId;
    }
}

TEST (OutputLayout, BuildsEachFormatClass)
{
    OutputLayout block;

    block.build (4); // 5.1 Surround, degrees to radians
    EXPECT_EQ (block.formatId, 4);
    EXPECT_EQ (block.layout.speakerCount, 5);
    EXPECT_EQ (block.layout.lfeChannel, 3);
    EXPECT_EQ (block.layout.totalChannels, 6);
    EXPECT_NEAR (block.layout.speakers[3].azimuth, 1.9198622f, 1.0e-6f);
    // The LFE holds channel 3, so the speaker with index 3 moves up to channel 4, and five
    // speakers plus the LFE make six channels.
    EXPECT_EQ (block.layout.speakers[3].channelIndex, 4);
    EXPECT_EQ (block.decoderRows, 5);
    EXPECT_TRUE (block.triplets.empty());

    block.build (16); // 13.1: top speaker straight up
    EXPECT_NEAR (block.layout.speakers[12].elevation, 1.5707964f, 1.0e-6f);
    EXPECT_EQ (block.decoderRows, 13);
    EXPECT_EQ (block.triplets.size(), 188);

    // Ambisonic formats: no speakers, the format's channels.
    block.build (20);
    EXPECT_EQ (block.formatId, 20);
    EXPECT_EQ (block.layout.speakerCount, 0);
    EXPECT_EQ (block.layout.lfeChannel, -1);
    EXPECT_EQ (block.layout.totalChannels, 25);
    EXPECT_EQ (block.decoderRows, 0);
    EXPECT_TRUE (block.triplets.empty());

    // Binaural, Stereo and unknown ids: two channels, nothing else.
    for (int formatId : { 0, 1, 23, -7 })
    {
        // Fills the block with the speakers and 118 triplets of format 12 first, so the checks
        // below fail if the next build leaves any of them behind.
        block.build (12);
        block.build (formatId);
        EXPECT_EQ (block.formatId, formatId);
        EXPECT_EQ (block.layout.speakerCount, 0);
        EXPECT_EQ (block.layout.lfeChannel, -1);
        EXPECT_EQ (block.layout.totalChannels, 2);
        EXPECT_EQ (block.decoderRows, 0);
        EXPECT_TRUE (block.triplets.empty());
        // Walks the whole array, since the speaker count is 0 here: unused entries must be reset
        // too.
        for (const auto& speaker : block.layout.speakers)
            EXPECT_TRUE (speaker.azimuth == 0.0f && speaker.elevation == 0.0f && speaker.channelIndex == 0);
    }
}

TEST (OutputLayout, PanningContextPointsIntoTheBlock)
{
    const auto block = makeOutputLayout (15);
    const auto context = block->makePanningContext();
    // Addresses are compared, not contents. The context borrows from the block, so the block has
    // to outlive it.
    EXPECT_EQ (context.layout, &block->layout);
    EXPECT_EQ (context.triplets, block->triplets.data());
    EXPECT_EQ (context.tripletCount, 355);
    EXPECT_EQ (context.decoderMatrix, &block->decoderMatrix);
    EXPECT_EQ (context.decoderRows, 15);
}

TEST (OutputLayout, DirectionVectorAxes)
{
    const auto front = directionToVector (0.0f, 0.0f);
    const auto left = directionToVector (1.5707964f, 0.0f);
    // Straight up, the azimuth of 0.3 must have no effect, because the cosine of the elevation
    // scales both horizontal parts to zero.
    const auto up = directionToVector (0.3f, 1.5707964f);
    EXPECT_NEAR (front.y, 1.0f, 1.0e-6f);
    EXPECT_NEAR (left.x, 1.0f, 1.0e-6f);
    EXPECT_NEAR (up.z, 1.0f, 1.0e-6f);
    EXPECT_NEAR (length (directionToVector (-2.1f, 0.7f)), 1.0f, 1.0e-6f);
}
