#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/SpatialMapComponent.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "engine/MotionInput.h"
#include "engine/TrajectoryEngine.h"
#include "engine/TrajectoryShape.h"
#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int mapWidth = 556;
constexpr int mapHeight = 408;
// Centre and outer ring radius at that size, worked out by hand: (556 / 2, 408 / 2), 0.45 x 408.
const juce::Point<float> mapCentre { 278.0f, 204.0f };
constexpr float mapRadius = 183.6f;

juce::Colour tapColour (int index)
{
    return juce::Colour (tapColours[(size_t) index]);
}

// Where an object's dot is centred: azimuth 0 up, positive azimuth to the left, whole pixels.
juce::Point<float> dotCentre (float azimuthDeg, float distance)
{
    const auto a = juce::degreesToRadians (azimuthDeg);
    return { std::round (mapCentre.x - std::sin (a) * distance * mapRadius),
             std::round (mapCentre.y - std::cos (a) * distance * mapRadius) };
}

// A colour drawn at some alpha over another.
juce::Colour over (juce::Colour background, juce::Colour colour, float alpha)
{
    return background.interpolatedWith (colour, alpha);
}

// The share of the pixels whose centres lie between two distances from a point that show a colour.
float shareOfRing (const juce::Image& image, juce::Point<float> centre, float inner, float outer, juce::Colour colour,
                   int tolerance)
{
    int inside = 0;
    int matching = 0;
    for (int y = (int) (centre.y - outer) - 1; y <= (int) (centre.y + outer) + 1; ++y)
    {
        for (int x = (int) (centre.x - outer) - 1; x <= (int) (centre.x + outer) + 1; ++x)
        {
            const auto d = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
            if (d < inner || d > outer || ! image.getBounds().contains (x, y))
                continue;
            ++inside;
            if (ComponentImage::near (image.getPixelAt (x, y), colour, tolerance))
                ++matching;
        }
    }
    return inside > 0 ? (float) matching / (float) inside : 0.0f;
}

float shareOfDisc (const juce::Image& image, juce::Point<float> centre, float radius, juce::Colour colour, int tolerance)
{
    return shareOfRing (image, centre, 0.0f, radius, colour, tolerance);
}

// The brightest red, green or blue value of the pixels in a box.
int brightestIn (const juce::Image& image, juce::Rectangle<int> box)
{
    int brightest = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getBounds().contains (x, y))
            {
                const auto c = image.getPixelAt (x, y);
                brightest = std::max ({ brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
            }
    return brightest;
}

int brightestAround (const juce::Image& image, juce::Point<float> point, int reach)
{
    return brightestIn (image, juce::Rectangle<int> ((int) point.x - reach, (int) point.y - reach, 2 * reach + 1, 2 * reach + 1));
}

// The map as the editor lays it out, with the editor's look-and-feel; no stars, so that probes
// see only what they look for.
class SpatialMapRendering : public EditorTest
{
protected:
    SpatialMapRendering()
    {
        map.setLookAndFeel (lookAndFeel.get());
        map.setSize (mapWidth, mapHeight);
        map.stars.clear();
    }

    ~SpatialMapRendering() override { map.setLookAndFeel (nullptr); }

    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
    SpatialMapComponent map;
    const juce::Colour background { Palette::mapBackground };
};

TEST_F (SpatialMapRendering, FieldIsTheMapBackgroundDarkenedTowardsTheEdges)
{
    const auto image = ComponentImage::paint (map);
    // Black at alpha 0.5 beyond the gradient's radius (the corners), the plain colour near the centre.
    const auto edge = over (background, juce::Colours::black, 0.5f);
    for (const auto corner : { juce::Point<float> { 8.0f, 8.0f }, { 548.0f, 8.0f }, { 8.0f, 400.0f }, { 548.0f, 400.0f } })
        EXPECT_GT (shareOfDisc (image, corner, 6.0f, edge, 1), 0.99f) << corner.toString();
    EXPECT_GT (shareOfDisc (image, mapCentre + juce::Point<float> { 20.0f, -28.0f }, 4.0f, background, 1), 0.99f);
}

TEST_F (SpatialMapRendering, FieldFollowsEveryChangeOfSize)
{
    map.setSize (0, 0);
    ComponentImage::paint (map);
    map.setSize (200, 120);
    ComponentImage::paint (map);
    map.setSize (mapWidth, mapHeight);
    const auto image = ComponentImage::paint (map);

    const auto edge = over (background, juce::Colours::black, 0.5f);
    EXPECT_GT (shareOfDisc (image, { 548.0f, 400.0f }, 6.0f, edge, 1), 0.99f);
    EXPECT_GT (shareOfDisc (image, mapCentre + juce::Point<float> { 20.0f, -28.0f }, 4.0f, background, 1), 0.99f);
}

TEST_F (SpatialMapRendering, StarDriftsOutwardFromTheCentreAndFades)
{
    const auto field = ComponentImage::paint (map);
    const juce::Colour starColour (0xffe0f0fau);
    // One star of size 2 whose drift starts half-way out (0.159 x phase = 0.5).
    map.stars = { { 0.9f, 0.2f, 3.1447f, 1.0f, 2.0f, starColour } };

    struct Case
    {
        float time;
        juce::Point<int> pixel; // fully inside the star's disc
        float alpha;            // (0.25 sin (rate t + phase) + 0.4) sin (pi m)
    };
    // m = drift + 0.5 with drift 0.04 t: at scale 0.3 + 0.7 m from the centre, 2 (0.8 + 0.7 m)
    // pixels wide; gone when m wraps to 0 after 12.5 s.
    const Case cases[] = {
        { 0.0f, { 423, 125 }, 0.3992f },  // top-left corner (422.56, 124.44), 2.3 wide
        { 6.25f, { 462, 104 }, 0.2882f }, // (461.48, 103.02), 2.65 wide
        { 12.5f, { 345, 168 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "t " << c.time);
        map.animationTime = c.time;
        const auto image = ComponentImage::paint (map);
        const auto expected = over (field.getPixelAt (c.pixel.x, c.pixel.y), starColour, c.alpha);
        EXPECT_TRUE (ComponentImage::near (image.getPixelAt (c.pixel.x, c.pixel.y), expected, 3))
            << ComponentImage::describe (image.getPixelAt (c.pixel.x, c.pixel.y)) << " " << ComponentImage::describe (expected);
        // Nowhere else.
        for (const auto& other : cases)
            if (other.pixel != c.pixel)
                EXPECT_TRUE (ComponentImage::near (image.getPixelAt (other.pixel.x, other.pixel.y),
                                                   field.getPixelAt (other.pixel.x, other.pixel.y), 1));
    }
}

TEST_F (SpatialMapRendering, RingsLieAtQuartersOfTheMapRadius)
{
    const auto image = ComponentImage::paint (map);
    // Along a ray clear of the axes, the diagonals and the labels.
    const juce::Point<float> ray { std::cos (juce::degreesToRadians (20.0f)), -std::sin (juce::degreesToRadians (20.0f)) };
    for (int k = 1; k <= 4; ++k)
    {
        SCOPED_TRACE (testing::Message() << "ring " << k);
        const auto r = mapRadius * 0.25f * (float) k;
        EXPECT_GE (brightestAround (image, mapCentre + ray * r, 1), 25);
        // Half-way to the next ring, and beyond the outer one: nothing.
        EXPECT_LE (brightestAround (image, mapCentre + ray * (r + mapRadius * 0.125f), 2), 6);
    }
}

TEST_F (SpatialMapRendering, DotsShowTheirObjectsColourWhereTheirPositionPutsThem)
{
    struct Case
    {
        int index;
        float azimuth, distance, elevation;
        float level = 0.0f, pulse = 0.0f;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.5f, 0.0f },          // up
        { 3, 90.0f, 0.8f, 0.0f },         // left
        { 6, -60.0f, 0.3f, 20.0f },       // right and up, above the horizon
        { 9, 150.0f, 0.9f, 5.0f },        // down and left
        { 2, -135.0f, 0.6f, -30.0f },     // below the horizon: filled at alpha 0.3
        { 7, 30.0f, 0.7f, 0.0f, 1.0f, 0.03f }, // a pulse starting: brightened 1.5 times
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "object " << c.index);
        map.objects = {};
        map.levels = {};
        map.pulsePhases = {};
        map.setObjectPosition (c.index, c.azimuth, c.elevation, c.distance, true);
        map.levels[(size_t) c.index] = c.level;
        map.pulsePhases[(size_t) c.index] = c.pulse;
        const auto image = ComponentImage::paint (map);

        auto fill = tapColour (c.index);
        if (c.pulse > 0.0f)
        {
            const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / 1.5f); };
            fill = juce::Colour (lift (fill.getRed()), lift (fill.getGreen()), lift (fill.getBlue()));
        }
        if (c.elevation < 0.0f)
            fill = over (background, fill, 0.3f);

        // D = 14 + 5 sin (el) above the horizon, + 3 sin (el) below; look inside the outline, where
        // the number leaves most pixels in the fill colour.
        const auto s = std::sin (juce::degreesToRadians (c.elevation));
        const auto diameter = 14.0f + s * (s >= 0.0f ? 5.0f : 3.0f);
        const auto centre = dotCentre (c.azimuth, c.distance);
        EXPECT_GT (shareOfDisc (image, centre, diameter * 0.5f - 1.0f, fill, 3), 0.35f);

        // Nothing of it where a flipped axis would have put it.
        for (const auto wrong : { dotCentre (c.azimuth + 180.0f, c.distance), dotCentre (-c.azimuth, c.distance),
                                  dotCentre (180.0f - c.azimuth, c.distance) })
            if (wrong.getDistanceFrom (centre) > diameter)
                EXPECT_LT (shareOfDisc (image, wrong, diameter * 0.5f - 1.0f, fill, 3), 0.05f) << wrong.toString();
    }
}

TEST_F (SpatialMapRendering, DotsSitOnWholePixelsWithHalvesRoundedAwayFromZero)
{
    // Odd sizes put the centre on a half pixel: 278.5 and 204.5 round up to 279 and 205 (rounding
    // halves to even would give 278 and 204).
    map.setSize (557, 409);
    map.setObjectPosition (3, 0.0f, 0.0f, 0.0f, true);
    const auto image = ComponentImage::paint (map);

    // The fill covers the 14 pixels each way around (279, 205).
    const auto dot = ComponentImage::boundsOf (image, tapColour (3), 3);
    EXPECT_EQ (dot, juce::Rectangle<int> (272, 198, 14, 14)) << dot.toString();
}

TEST_F (SpatialMapRendering, DisabledObjectsAreNotDrawn)
{
    map.setObjectPosition (5, 70.0f, 0.0f, 0.6f, false);
    const auto image = ComponentImage::paint (map);
    EXPECT_EQ (shareOfDisc (image, dotCentre (70.0f, 0.6f), 13.0f, tapColour (5), 40), 0.0f);
}

TEST_F (SpatialMapRendering, SelectionAndLevelLightTheRingAroundTheDot)
{
    struct Case
    {
        const char* what;
        bool selected;
        float elevation, level;
        float inner, outer; // an annulus outside the dot's outline
        float alpha;        // of the object's colour there
    };
    const Case cases[] = {
        { "selected: halo of diameter D + 8", true, 0.0f, 0.0f, 10.5f, 12.5f, 0.3f },           // D 18
        { "selected below the horizon", true, -1.0f, 0.0f, 10.5f, 12.5f, 0.15f },               // D 17.95
        { "plain and silent", false, 0.0f, 0.0f, 9.0f, 15.0f, 0.0f },                            // D 14
        { "sounding: glow of radius D / 2 + 8 + 6 L", false, 0.0f, 0.5f, 9.5f, 17.5f, 0.1f },   // to 18
        { "quiet", false, 0.0f, 0.25f, 9.5f, 16.0f, 0.05f },                                     // to 16.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Half-way between the first two rings, between the vertical axis and a diagonal.
        map.setObjectPosition (4, 22.5f, c.elevation, 0.375f, true);
        map.selectedObject = c.selected ? 4 : -1;
        map.levels[4] = c.level;
        map.pulsePhases[4] = 0.5f; // past the pulse ring
        const auto image = ComponentImage::paint (map);

        const auto centre = dotCentre (22.5f, 0.375f);
        const auto expected = over (background, tapColour (4), c.alpha);
        EXPECT_GT (shareOfRing (image, centre, c.inner, c.outer, expected, 3), 0.95f);
        // Just beyond: the field again (the rings are 22.95 pixels away).
        EXPECT_GT (shareOfRing (image, centre, c.outer + 1.5f, c.outer + 3.5f, background, 2), 0.95f);
    }
}

TEST_F (SpatialMapRendering, PulseRingTravelsOutwardAndFades)
{
    // Mean red of thin rings around the dot of object 0 (red), from outside the dot to just inside
    // the edge of the glow (radius 18 at level 0.5).
    const auto profile = [this] (const juce::Image& image, juce::Point<float> centre) {
        std::vector<std::pair<float, float>> redByRadius;
        for (float r = 9.0f; r < 17.0f; r += 0.25f)
        {
            float sum = 0.0f;
            int n = 0;
            for (int i = 0; i < 720; ++i)
            {
                const auto angle = juce::MathConstants<float>::twoPi * (float) i / 720.0f;
                const auto pixel = image.getPixelAt ((int) (centre.x + r * std::cos (angle)), (int) (centre.y + r * std::sin (angle)));
                sum += (float) pixel.getRed();
                ++n;
            }
            redByRadius.push_back ({ r, sum / (float) n - (float) background.getRed() });
        }
        return redByRadius;
    };

    struct Case
    {
        float pulse;
        float ringRadius; // s (D / 2 + 4) with D 14; 0 for no ring
    };
    const Case cases[] = {
        { 0.05f, 1.12f * 11.0f },
        { 0.07f, 1.24f * 11.0f },
        { 0.1f, 1.3833333f * 11.0f },
        { 0.25f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pulse " << c.pulse);
        map.setObjectPosition (0, 22.5f, 0.0f, 0.375f, true);
        map.levels[0] = 0.5f;
        map.pulsePhases[0] = c.pulse;
        const auto redByRadius = profile (ComponentImage::paint (map), dotCentre (22.5f, 0.375f));
        const auto [lowest, highest] = std::minmax_element (redByRadius.begin(), redByRadius.end(),
                                                            [] (const auto& a, const auto& b) { return a.second < b.second; });
        if (c.ringRadius > 0.0f)
            EXPECT_NEAR (highest->first, c.ringRadius, 0.5f);
        else // the glow alone: alpha 0.1 everywhere
            EXPECT_LT (highest->second - lowest->second, 4.0f);
    }
}

TEST_F (SpatialMapRendering, ElevationLabelSitsAboveOrBelowTheSelectedDot)
{
    struct Case
    {
        bool selected;
        float elevation;
        bool above, below;
    };
    const Case cases[] = {
        { true, 30.0f, true, false },
        { true, -30.0f, false, true },
        { true, 1.0f, false, false }, // within a degree of the horizon: no label
        { false, 30.0f, false, false },
    };

    const auto labelColour = over (background, tapColour (1), 0.85f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "selected " << c.selected << " el " << c.elevation);
        map.setObjectPosition (1, -20.0f, c.elevation, 0.4f, true);
        map.selectedObject = c.selected ? 1 : -1;
        const auto image = ComponentImage::paint (map);

        // Boxes 36 x 12 centred on the dot, from D / 2 + 14 above its centre or D / 2 + 2 below.
        const auto centre = dotCentre (-20.0f, 0.4f);
        const auto s = std::sin (juce::degreesToRadians (c.elevation));
        const auto diameter = (c.selected ? 18.0f : 14.0f) + s * (s >= 0.0f ? 5.0f : 3.0f);
        const juce::Rectangle<int> aboveBox ((int) centre.x - 18, (int) std::round (centre.y - diameter * 0.5f - 14.0f), 36, 12);
        const juce::Rectangle<int> belowBox ((int) centre.x - 18, (int) std::round (centre.y + diameter * 0.5f + 2.0f), 36, 12);
        EXPECT_EQ (ComponentImage::count (image, aboveBox, labelColour, 50) > 3, c.above);
        EXPECT_EQ (ComponentImage::count (image, belowBox, labelColour, 50) > 3, c.below);
    }
}

TEST_F (SpatialMapRendering, SelectedObjectIsDrawnOverTheOthers)
{
    map.setObjectPosition (2, -20.0f, 0.0f, 0.7f, true);
    map.setObjectPosition (9, -20.0f, 0.0f, 0.7f, true);
    const auto centre = dotCentre (-20.0f, 0.7f);

    // Without a selection the higher index lies on top; a selected object lies on top of all.
    for (const auto [selected, visible] : { std::pair { -1, 9 }, std::pair { 2, 2 }, std::pair { 9, 9 } })
    {
        SCOPED_TRACE (testing::Message() << "selected " << selected);
        map.selectedObject = selected;
        const auto image = ComponentImage::paint (map);
        EXPECT_GT (shareOfRing (image, centre, 4.0f, 6.0f, tapColour (visible), 3), 0.5f);
    }
}

TEST_F (SpatialMapRendering, OscTagSitsBelowTheDotOrBelowTheElevationLabel)
{
    const auto accent = juce::Colour (Palette::accent);
    struct Case
    {
        bool held, selected;
        float elevation;
        int boxTop; // below the dot's centre: D / 2 + 1, or D / 2 + 14 under an elevation label
        float diameter;
    };
    const Case cases[] = {
        { true, false, 0.0f, 8, 14.0f },
        { true, true, 0.0f, 10, 18.0f },
        { true, true, -90.0f, 22, 15.0f }, // 7.5 + 14 = 21.5, rounded away from zero
        { false, false, 0.0f, 8, 14.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "held " << c.held << " selected " << c.selected << " el " << c.elevation);
        map.setObjectPosition (1, 0.0f, c.elevation, 0.4f, true);
        map.selectedObject = c.selected ? 1 : -1;
        map.oscHeld[1] = c.held;
        const auto image = ComponentImage::paint (map);

        const auto centre = dotCentre (0.0f, 0.4f);
        const auto halfWidth = (int) std::round (c.diameter * 0.5f + 2.0f);
        const juce::Rectangle<int> box ((int) centre.x - halfWidth, (int) centre.y + c.boxTop, 2 * halfWidth, 10);
        const auto inTag = ComponentImage::count (image, box, accent, 60);
        if (c.held)
            EXPECT_GT (inTag, 3);
        else
            EXPECT_EQ (inTag, 0);
        // Nothing in the accent colour elsewhere around the dot.
        EXPECT_EQ (ComponentImage::count (image, box.translated (0, -40), accent, 60), 0);
    }
}

class SpatialMapPreview : public SpatialMapRendering
{
protected:
    SpatialMapPreview()
    {
        // The dot away from its path, so that the path is seen on its own.
        map.setObjectPosition (selected, -150.0f, 0.0f, 0.95f, true);
        map.selectedObject = selected;
    }

    // The strongest share of the object's colour over the field (0 none, 1 all) among the pixel
    // at a point and its neighbours, so that one pixel fully inside a line counts.
    float peakShareAt (const juce::Image& image, juce::Point<float> point) const
    {
        const auto colour = tapColour (selected);
        float peak = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto pixel = image.getPixelAt ((int) point.x + dx, (int) point.y + dy);
                peak = std::max (peak, ((float) pixel.getRed() - (float) background.getRed())
                                           / ((float) colour.getRed() - (float) background.getRed()));
            }
        return peak;
    }

    // The weakest of the peak shares at evenly spaced points between two points (ends excluded):
    // a line drawn from one to the other would leave none of them dark.
    float faintestAlong (const juce::Image& image, juce::Point<float> from, juce::Point<float> to) const
    {
        float faintest = 1.0f;
        for (int i = 1; i < 10; ++i)
            faintest = std::min (faintest, peakShareAt (image, from + (to - from) * ((float) i / 10.0f)));
        return faintest;
    }

    juce::Point<float> pathPoint (const TrajectoryEngine::ShapePosition& p) const { return map.objectToScreen (p.azimuth, p.distance); }

    static constexpr int selected = 0; // red: the share is measured on the red channel
};

TEST_F (SpatialMapPreview, TrajectoryLightsUpAroundTheCurrentPhaseAndOverhead)
{
    // Alpha (0.55 e + 0.05) x (0.7 t + 0.3): e = 1 - 6 d with d the phase distance from now, taken
    // the short way round the cycle; t = elevation / 180 + 0.5. Probes keep clear of the rim, which
    // the circle touches at the start of its cycle and where the outer ring lies under it.
    struct Case
    {
        float now, probe, elevation;
        float emphasis;
    };
    const Case cases[] = {
        { 0.25f, 0.25f, 0.0f, 1.0f },
        { 0.25f, 0.3f, 0.0f, 0.7f },   // d 0.05
        { 0.25f, 0.75f, 0.0f, 0.0f },  // half a cycle away
        { 0.98f, 0.1f, 0.0f, 0.28f },  // d 0.12 across the start of the cycle
        { 0.25f, 0.25f, 60.0f, 1.0f }, // overhead: brighter (and thicker)
        { 0.25f, 0.25f, -60.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "now " << c.now << " at " << c.probe << " el " << c.elevation);
        map.previews[selected] = { 30.0f, c.elevation, 0.4f, TrajectoryShape::circle, c.now, true, 0.0f };
        const auto image = ComponentImage::paint (map);

        const auto point = TrajectoryEngine::evaluateShape (TrajectoryShape::circle, c.probe, 30.0f, c.elevation, 0.4f, true);
        const auto depth = point.elevation / 180.0f + 0.5f;
        EXPECT_NEAR (peakShareAt (image, pathPoint (point)), (0.55f * c.emphasis + 0.05f) * (0.7f * depth + 0.3f), 0.04f);
        // The cross at the base position: alpha 0.5, its 1.2-pixel line centred on a pixel edge,
        // so that each of the two rows it touches is 0.6 or 0.4 covered.
        EXPECT_NEAR (peakShareAt (image, dotCentre (30.0f, 0.4f) + juce::Point<float> { 5.0f, 0.0f }), 0.3f, 0.04f);
    }
}

TEST_F (SpatialMapPreview, NoPreviewWithoutAShapeASelectionOrAnEnabledObject)
{
    map.previews[selected] = { 30.0f, 0.0f, 0.4f, TrajectoryShape::none, 0.25f, true, 0.0f };
    EXPECT_LE (brightestAround (ComponentImage::paint (map), dotCentre (30.0f, 0.4f), 8), 6);

    map.previews[selected].shape = TrajectoryShape::circle;
    map.selectedObject = -1;
    EXPECT_LE (brightestAround (ComponentImage::paint (map), dotCentre (30.0f, 0.4f), 8), 6);

    map.selectedObject = selected;
    map.objects[selected].enabled = false;
    EXPECT_LE (brightestAround (ComponentImage::paint (map), dotCentre (30.0f, 0.4f), 8), 6);
}

TEST_F (SpatialMapPreview, SpiralIsNotClosed)
{
    map.previews[selected] = { -40.0f, 0.0f, 0.5f, TrajectoryShape::spiral, 0.0f, true, 0.0f };
    const auto at = [&] (float phase) {
        return pathPoint (TrajectoryEngine::evaluateShape (TrajectoryShape::spiral, phase, -40.0f, 0.0f, 0.5f, true));
    };
    const auto first = at (0.0f);
    const auto last = at (239.0f / 240.0f);
    // The closing segment would be short enough to draw, and lit (its phase is next to now).
    ASSERT_LT (first.getDistanceFrom (last), 0.8f * mapRadius);
    ASSERT_GT (first.getDistanceFrom (last), 20.0f);

    const auto image = ComponentImage::paint (map);
    EXPECT_LT (faintestAlong (image, first, last), 0.03f);
    // The spiral itself is there, lit next to now.
    EXPECT_GT (peakShareAt (image, at (0.01f)), 0.3f);
}

TEST_F (SpatialMapPreview, RandomShapeFollowsTheProcessorsEngineAroundNow)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    MorvaneProcessor processor (false);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& engine = processor.trajectoryEngine;
    engine.setRandomSeed (7);
    MotionInput input;
    input.shape = TrajectoryShape::random;
    input.speed = 0.2f;
    input.baseAzimuth = 20.0f;
    input.baseDistance = 0.3f;
    for (int block = 0; block < 10; ++block)
        engine.advance (selected, input, 0.01f);
    const auto state = engine.getMotionState (selected);
    map.previews[selected] = { 20.0f, 0.0f, 0.3f, TrajectoryShape::random, state.phase, true, state.randomPhase };

    const auto offsetAt = [&] (float relativePhase) { return engine.evaluateRandomShape (selected, state.randomPhase + relativePhase); };
    const auto pointAt = [&] (float relativePhase) {
        const auto offset = offsetAt (relativePhase);
        return map.objectToScreen (TrajectoryEngine::wrapAzimuth (20.0f + offset.azimuth),
                                   std::clamp (0.3f + 0.7f * offset.distance, 0.0f, 1.0f));
    };
    const auto now = pointAt (0.0f);
    const auto cross = dotCentre (20.0f, 0.3f);
    ASSERT_GT (now.getDistanceFrom (cross), 10.0f);

    // Without a processor only the cross is drawn.
    {
        const auto image = ComponentImage::paint (map);
        EXPECT_NEAR (peakShareAt (image, cross + juce::Point<float> { 5.0f, 0.0f }), 0.3f, 0.04f);
        EXPECT_LT (peakShareAt (image, now), 0.03f);
    }

    map.processor = &processor;
    const auto image = ComponentImage::paint (map);
    // Now: alpha 0.6 x (0.7 t + 0.3), t = elevation / 180 + 0.5; gone a third of a cycle away.
    const auto depth = std::clamp (offsetAt (0.0f).elevation, -90.0f, 90.0f) / 180.0f + 0.5f;
    EXPECT_NEAR (peakShareAt (image, now), 0.6f * (0.7f * depth + 0.3f), 0.06f);
    float faintestLater = 1.0f;
    for (int i = 0; i < 12; ++i)
        faintestLater = std::min (faintestLater, peakShareAt (image, pointAt (0.4f + 0.05f * (float) i)));
    EXPECT_LT (faintestLater, 0.03f);
}

TEST_F (SpatialMapRendering, PaintsWithoutTheEditorsFontsAndWithFontsThatFailedToLoad)
{
    MVNLookAndFeel withoutFonts ([] (const char*) { return std::pair<const void*, size_t> { nullptr, 0 }; });
    juce::LookAndFeel_V4 plain;

    for (juce::LookAndFeel* other : { static_cast<juce::LookAndFeel*> (&withoutFonts), static_cast<juce::LookAndFeel*> (&plain) })
    {
        map.setLookAndFeel (other);
        map.setObjectPosition (8, 0.0f, 40.0f, 0.5f, true);
        map.selectedObject = 8;
        map.oscHeld[8] = true;
        const auto image = ComponentImage::paint (map);
        EXPECT_GT (shareOfDisc (image, dotCentre (0.0f, 0.5f), 6.0f, tapColour (8), 3), 0.45f);
        EXPECT_GT (ComponentImage::count (image, { 262, 120, 32, 20 }, juce::Colour (Palette::accent), 60), 3);
    }
    map.setLookAndFeel (nullptr);
}
} // namespace
