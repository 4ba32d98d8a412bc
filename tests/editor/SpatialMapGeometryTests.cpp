/*
 * Checks the spatial map's arithmetic without showing it: conversion between object positions and
 * pixels, hit testing, the star table and the pulse phases. Each test builds its own maps, so no
 * state passes between tests. Where pixels matter, setSize() comes first, because the centre and
 * ring radius follow from the size. Tests then set objects, selection or levels directly and query
 * the map. The round trip only shows that the two conversions undo each other; the tests with
 * fixed numbers pin down the orientation and scale.
 */
#include "editor/SpatialMapComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int editorMapWidth = 556;
constexpr int editorMapHeight = 408;

// The smallest difference between two azimuths in degrees, across the ±180° seam.
float azimuthDifference (float a, float b)
{
    // fmod leaves a value between -360 and 360, and one turn more or less brings it to the short
    // way round. For 179.9 and -179.9: 359.8, then -0.2, so the result is 0.2.
    auto d = std::fmod (a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return std::abs (d);
}

struct MapSize
{
    int width;
    int height;
};

// Azimuth in degrees, distance as a fraction of the outer ring's radius: 0 is the centre, 1 the
// rim.
struct MapPoint
{
    float azimuth;
    float distance;
};

TEST (SpatialMapGeometry, ScreenPositionsRoundTripOnSquareAndOblongMaps)
{
    // The shorter side is the height, then either one, then the width, so a radius taken from a
    // fixed side would show.
    const MapSize sizes[] = { { editorMapWidth, editorMapHeight }, { 300, 300 }, { 200, 500 } };
    // No point has distance 0, because every azimuth lands on the same pixel there and could not
    // be recovered. Distance 0.01 is still 1.8 pixels from the centre on the largest map.
    const MapPoint points[] = {
        { 0.0f, 0.5f }, { 90.0f, 1.0f }, { -90.0f, 0.25f }, { 45.0f, 0.75f }, { -135.0f, 1.0f },
        { 179.9f, 0.8f }, { -179.9f, 0.8f }, { 180.0f, 0.6f }, { 12.5f, 0.01f },
    };

    for (const auto size : sizes)
    {
        SpatialMapComponent map;
        map.setSize (size.width, size.height);
        for (const auto point : points)
        {
            SCOPED_TRACE (testing::Message() << size.width << "x" << size.height << " az " << point.azimuth
                                             << " d " << point.distance);
            const auto back = map.screenToObject (map.objectToScreen (point.azimuth, point.distance));
            // Not a plain comparison, since 180 may come back as -180, which is the same
            // direction.
            EXPECT_LT (azimuthDifference (back.azimuth, point.azimuth), 2.0e-3f);
            EXPECT_NEAR (back.distance, point.distance, 1.0e-5f);
            EXPECT_GE (back.azimuth, -180.0f);
            EXPECT_LE (back.azimuth, 180.0f);
        }
    }
}

TEST (SpatialMapGeometry, ObjectsLieOnTheRingsAroundTheCentreOfTheShorterSide)
{
    // 556 x 408: centre (278, 204), outer ring 0.45 x 408 = 183.6 pixels. Azimuth 0 is up,
    // positive azimuth to the left.
    struct Case
    {
        MapPoint object;
        float x, y;
    };
    // For azimuth 30 at distance 0.5 the radius is 91.8 pixels: sin 30 moves the point 45.9 to the
    // left, cos 30 moves it 79.50165 up. At distance 0 the azimuth has no effect.
    const Case cases[] = {
        { { 0.0f, 1.0f }, 278.0f, 20.4f },
        { { 90.0f, 1.0f }, 94.4f, 204.0f },
        { { -90.0f, 1.0f }, 461.6f, 204.0f },
        { { 180.0f, 0.5f }, 278.0f, 295.8f },
        { { 30.0f, 0.5f }, 278.0f - 45.9f, 204.0f - 79.50165f },
        { { -60.0f, 0.0f }, 278.0f, 204.0f },
    };

    SpatialMapComponent map;
    map.setSize (editorMapWidth, editorMapHeight);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "az " << c.object.azimuth << " d " << c.object.distance);
        const auto p = map.objectToScreen (c.object.azimuth, c.object.distance);
        EXPECT_NEAR (p.x, c.x, 1.0e-3f);
        EXPECT_NEAR (p.y, c.y, 1.0e-3f);
    }
}

TEST (SpatialMapGeometry, ScreenPointsGiveTheMouseAngleAndAClampedDistance)
{
    struct Case
    {
        float x, y;
        float azimuth, distance;
    };
    // Centre (278, 204), outer ring 183.6 pixels.
    const Case cases[] = {
        { 278.0f, 204.0f - 91.8f, 0.0f, 0.5f },                        // straight up
        { 278.0f + 91.8f, 204.0f, -90.0f, 0.5f },                      // right
        { 278.0f - 91.8f, 204.0f, 90.0f, 0.5f },                       // left
        { 277.9f, 204.0f + 91.8f, 180.0f, 0.5f },                      // down, left of the centre line
        { 278.1f, 204.0f + 91.8f, -180.0f, 0.5f },                     // down, right of it
        { 278.0f, 0.0f, 0.0f, 1.0f },                                  // beyond the outer ring
        { 0.0f, 204.0f, 90.0f, 1.0f },
        { 278.0f - 300.0f, 204.0f - 300.0f, 45.0f, 1.0f },
        { 278.0f + 183.6f, 204.0f + 183.6f, -135.0f, 1.0f },
    };

    SpatialMapComponent map;
    map.setSize (editorMapWidth, editorMapHeight);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "(" << c.x << ", " << c.y << ")");
        const auto position = map.screenToObject ({ c.x, c.y });
        // The tolerance covers the two points just beside the vertical: 0.1 pixel over 91.8 is
        // about 0.06 degrees, so they give about 179.94 and -179.94. The sign still has to be
        // right.
        EXPECT_NEAR (position.azimuth, c.azimuth, 0.1f);
        EXPECT_NEAR (position.distance, c.distance, 1.0e-4f);
    }

    // Onto the centre: distance 0 (the azimuth there is whatever atan2 gives and is inaudible).
    EXPECT_EQ (map.screenToObject ({ 278.0f, 204.0f }).distance, 0.0f);
}

TEST (SpatialMapGeometry, MapWithoutAreaPutsEveryPointAtTheCentre)
{
    const MapSize sizes[] = { { 0, 0 }, { 0, 100 }, { 100, 0 } };
    for (const auto size : sizes)
    {
        SCOPED_TRACE (testing::Message() << size.width << "x" << size.height);
        SpatialMapComponent map;
        map.setSize (size.width, size.height);
        // The shorter side is 0 in each case, and so is the radius. Dividing by it would give no
        // usable distance, so exact zeros are expected instead.
        const auto position = map.screenToObject ({ 30.0f, -12.0f });
        EXPECT_EQ (position.azimuth, 0.0f);
        EXPECT_EQ (position.distance, 0.0f);
    }
}

TEST (SpatialMapGeometry, HitRadiusFollowsTheDotSizeButIsNeverBelowTenPixels)
{
    struct Case
    {
        bool selected;
        float elevation;
        float hitRadius; // max (10, D / 2 + 2), D = 14 or 18 plus 5 sin (el) above, 3 sin (el) below
    };
    // Selected at elevation -30: D = 18 - 1.5 = 16.5, and 16.5 / 2 + 2 = 10.25. Plain at 0: 14 / 2
    // + 2 = 9, raised to 10.
    const Case cases[] = {
        { false, 0.0f, 10.0f },   // D 14
        { false, 90.0f, 11.5f },  // D 19
        { false, 30.0f, 10.25f }, // D 16.5
        { false, -90.0f, 10.0f }, // D 11: the floor
        { true, 0.0f, 11.0f },    // D 18
        { true, 90.0f, 13.5f },   // D 23
        { true, 30.0f, 12.25f },  // D 20.5
        { true, -30.0f, 10.25f }, // D 16.5
        { true, -90.0f, 10.0f },  // D 15: the floor
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.selected ? "selected" : "plain") << " el " << c.elevation);
        SpatialMapComponent map;
        map.setSize (editorMapWidth, editorMapHeight);
        map.setObjectPosition (4, -40.0f, c.elevation, 0.7f, true);
        // The plain cases select object 7 and not -1, which shows that another object's selection
        // does not enlarge this dot.
        map.selectedObject = c.selected ? 4 : 7;

        const auto dot = map.objectToScreen (-40.0f, 0.7f);
        // Along a diagonal, so that both coordinates count.
        const juce::Point<float> direction { 0.6f, -0.8f };
        EXPECT_TRUE (map.hitsObject (4, dot));
        // Probing 0.02 pixels to each side of the limit avoids depending on rounding or on whether
        // the limit itself counts.
        EXPECT_TRUE (map.hitsObject (4, dot + direction * (c.hitRadius - 0.02f)));
        EXPECT_FALSE (map.hitsObject (4, dot + direction * (c.hitRadius + 0.02f)));
    }
}

TEST (SpatialMapGeometry, DisabledOrUnknownObjectsAreNeverHit)
{
    SpatialMapComponent map;
    map.setSize (editorMapWidth, editorMapHeight);
    map.setObjectPosition (3, 20.0f, 0.0f, 0.5f, false);
    // Selected although disabled: selection must not make a disabled object hittable.
    map.selectedObject = 3;
    const auto dot = map.objectToScreen (20.0f, 0.5f);

    EXPECT_FALSE (map.hitsObject (3, dot));
    // The indices just outside 0..11 have to give false and must not reach the object array.
    EXPECT_FALSE (map.hitsObject (-1, dot));
    EXPECT_FALSE (map.hitsObject (12, dot));
    EXPECT_EQ (map.findObjectAt (dot), -1);

    // An index outside 0..11 is ignored.
    map.setObjectPosition (12, 20.0f, 0.0f, 0.5f, true);
    map.setObjectPosition (-1, 20.0f, 0.0f, 0.5f, true);
    EXPECT_EQ (map.findObjectAt (dot), -1);
}

TEST (SpatialMapGeometry, OverlappingDotsTakeTheSelectedObjectThenTheHighestIndex)
{
    struct Case
    {
        std::vector<int> enabledAtSpot; // all at the same position
        int selected;
        int expected;
    };
    // Object 7 is enabled in every case but lies elsewhere, so selecting it must not win. In the
    // last case object 3 is selected but never enabled, so nothing is hit and -1 comes back.
    const Case cases[] = {
        { { 2, 5, 9 }, -1, 9 },
        { { 2, 5, 9 }, 2, 2 },
        { { 2, 5, 9 }, 5, 5 },
        { { 2, 5, 9 }, 7, 9 },  // selected elsewhere
        { { 0, 11 }, 0, 0 },
        { { 0, 11 }, -1, 11 },
        { { 0, 11 }, 12, 11 }, // out of range selection is no selection
        { { 6 }, -1, 6 },
        { {}, 3, -1 },
    };

    const MapPoint spot { 75.0f, 0.4f };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "selected " << c.selected);
        // A new map for each case, so that dots enabled for an earlier one are gone.
        SpatialMapComponent map;
        map.setSize (editorMapWidth, editorMapHeight);
        for (int index : c.enabledAtSpot)
            map.setObjectPosition (index, spot.azimuth, 0.0f, spot.distance, true);
        // The selected object elsewhere, when it is not at the spot.
        map.setObjectPosition (7, -100.0f, 0.0f, 0.9f, true);
        map.selectedObject = c.selected;

        // A little off the centre, still within every dot.
        EXPECT_EQ (map.findObjectAt (map.objectToScreen (spot.azimuth, spot.distance) + juce::Point<float> { 3.0f, 2.0f }),
                   c.expected);
    }
}

TEST (SpatialMapGeometry, SkyIsTheSameFixedSequenceInEveryInstance)
{
    struct Case
    {
        size_t index;
        MapStar star;
    };
    // Computed from the generator's definition in double precision, independently of the map.
    const Case cases[] = {
        { 0, { 0.3930784f, 0.8336741f, 5.4966127f, 1.6993591f, 2.0f, juce::Colour (0xffe0f0fau) } },
        { 1, { 0.1269875f, 0.3133335f, 1.4958687f, 1.2477889f, 1.0f, juce::Colour (0xffe0f0fau) } },
        { 15, { 0.3164464f, 0.4628132f, 2.8795616f, 1.8057894f, 1.0f, juce::Colour (0xfff0d8a8u) } },
        { 18, { 0.4716636f, 0.9722282f, 4.3495435f, 0.9366588f, 2.0f, juce::Colour (0xffc0a8f0u) } },
        { 79, { 0.0256661f, 0.8310495f, 3.4904881f, 0.8734245f, 1.0f, juce::Colour (0xffe0f0fau) } },
    };

    // Neither map is given a size: the stars have to be there from construction and cannot depend
    // on it.
    const SpatialMapComponent map;
    const SpatialMapComponent other;
    // Stops on failure, as the cases below index up to 79.
    ASSERT_EQ (map.stars.size(), 80u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "star " << c.index);
        const auto& star = map.stars[c.index];
        EXPECT_NEAR (star.x, c.star.x, 1.0e-6f);
        EXPECT_NEAR (star.y, c.star.y, 1.0e-6f);
        EXPECT_NEAR (star.phase, c.star.phase, 1.0e-5f);
        EXPECT_NEAR (star.twinkleRate, c.star.twinkleRate, 1.0e-6f);
        EXPECT_EQ (star.size, c.star.size);
        EXPECT_EQ (star.colour, c.star.colour);
        // Compared exactly, since the same sequence has to give identical values in both
        // instances.
        EXPECT_EQ (other.stars[c.index].x, star.x);
    }
}

TEST (SpatialMapGeometry, PulsesRunWhileThereIsLevelAndRestartInSilence)
{
    SpatialMapComponent map;
    map.levels[0] = 0.5f;
    map.levels[1] = 0.01f;   // at the threshold: silent
    map.levels[2] = 0.0101f; // just above it

    // Each tick adds 1/90, so 45 ticks make 0.5. Levels 0.5 and 0.0101 reach the same phase: the
    // level decides whether a pulse runs, not how fast.
    for (int tick = 0; tick < 45; ++tick)
        map.updatePulses();
    EXPECT_NEAR (map.pulsePhases[0], 0.5f, 1.0e-4f);
    EXPECT_EQ (map.pulsePhases[1], 0.0f);
    EXPECT_NEAR (map.pulsePhases[2], 0.5f, 1.0e-4f);

    // A pulse lasts 90 ticks and stays within [0, 1).
    for (int tick = 0; tick < 46; ++tick)
    {
        map.updatePulses();
        EXPECT_LT (map.pulsePhases[0], 1.0f);
        EXPECT_GE (map.pulsePhases[0], 0.0f);
    }
    // 45 + 46 = 91 ticks: one full pulse and one tick of the next.
    EXPECT_NEAR (map.pulsePhases[0], 1.0f / 90.0f, 1.0e-4f);

    // Silence resets at once.
    map.levels[0] = 0.0f;
    // A single silent tick takes the phase from 1/90 to exactly 0, with no run-out.
    map.updatePulses();
    EXPECT_EQ (map.pulsePhases[0], 0.0f);
}
} // namespace
