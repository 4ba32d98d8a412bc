/*
 * Builds three icons as fillable paths in fixed coordinates. Every builder calls fixBounds first
 * and then appends overlapping shapes to the same path; lines are thin rectangles or strokes
 * turned into outlines, so a single fill paints the whole icon. The functions share no state and
 * return a new path at each call.
 */
#include "editor/Icons.h"

#include <array>

namespace
{
// A lone move widens a path's bounds but leaves nothing to fill. Shapes added later must stay
// inside the box, or the bounds grow past it.
void fixBounds (juce::Path& path, float width, float height)
{
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (width, height);
}

// A note head: an ellipse of the given size centred at (x, y), tilted like an engraved head.
void addTiltedNoteHead (juce::Path& path, float centreX, float centreY, float width, float height)
{
    constexpr float tiltDegrees = -20.0f;
    // The head is turned in a path of its own, so that the rotation leaves the shapes already in
    // the caller's path alone.
    juce::Path head;
    head.addEllipse (centreX - width / 2.0f, centreY - height / 2.0f, width, height);
    head.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (tiltDegrees), centreX, centreY));
    path.addPath (head);
}
} // namespace

juce::Path createTripletIcon()
{
    juce::Path path;
    fixBounds (path, 30.0f, 34.0f);

    constexpr std::array<float, 3> stemX { 7.0f, 17.0f, 27.0f };
    for (const auto x : stemX)
        path.addRectangle (x, 5.0f, 1.1f, 18.0f);

    // The beam ends at 28.1, flush with the right edge of the last stem (27 + 1.1).
    path.addRoundedRectangle (7.0f, 4.0f, 21.1f, 2.2f, 0.4f);

    constexpr std::array<float, 3> headX { 5.0f, 15.0f, 25.0f };
    for (const auto x : headX)
        addTiltedNoteHead (path, x, 23.5f, 8.4f, 6.0f);

    return path;
}

juce::Path createDottedNoteIcon()
{
    juce::Path path;
    fixBounds (path, 32.0f, 36.0f);

    path.startNewSubPath (16.5f, 6.0f);
    path.cubicTo (16.5f, 6.0f, 20.0f, 9.0f, 20.0f, 13.5f);
    path.cubicTo (20.0f, 16.0f, 17.5f, 17.0f, 16.5f, 15.0f);
    path.lineTo (16.5f, 6.0f);
    path.closeSubPath();

    path.addRectangle (15.5f, 6.0f, 1.2f, 20.0f);
    addTiltedNoteHead (path, 11.0f, 26.0f, 10.0f, 7.0f);
    path.addEllipse (22.0f, 23.5f, 5.0f, 5.0f);

    return path;
}

juce::Path createLogoIcon()
{
    // Eight nodes on a zig-zag that climbs to the right, each a little smaller than the one
    // before: a sound and its fading repeats.
    constexpr float width = 250.0f;
    constexpr float height = 230.0f;
    constexpr float barThickness = 8.0f;
    constexpr int numNodes = 8;
    constexpr float firstX = 25.0f;
    constexpr float stepX = 28.5f;
    constexpr float firstY = 200.0f;
    constexpr float climbPerNode = 20.0f;
    constexpr float peakLift = 40.0f;
    constexpr float firstRadius = 22.0f;
    constexpr float radiusStep = 1.5f;

    // Odd nodes get the extra lift: node 0 lies at (25, 200), node 1 at (53.5, 140), node 2 at
    // (82, 160).
    std::array<juce::Point<float>, numNodes> nodes;
    for (int i = 0; i < numNodes; ++i)
        nodes[(size_t) i] = { firstX + stepX * (float) i,
                              firstY - climbPerNode * (float) i - ((i % 2) == 1 ? peakLift : 0.0f) };

    juce::Path path;
    fixBounds (path, width, height);

    const juce::PathStrokeType barStroke (barThickness);
    for (int i = 1; i < numNodes; ++i)
    {
        juce::Path segment;
        segment.startNewSubPath (nodes[(size_t) i - 1]);
        segment.lineTo (nodes[(size_t) i]);
        juce::Path bar;
        barStroke.createStrokedPath (bar, segment);
        path.addPath (bar);
    }

    // The radius falls from 22 to 11.5 at node 7, still more than half the bar thickness, so the
    // nodes cover the bar ends.
    for (int i = 0; i < numNodes; ++i)
    {
        const auto radius = firstRadius - radiusStep * (float) i;
        path.addEllipse (nodes[(size_t) i].x - radius, nodes[(size_t) i].y - radius, radius * 2.0f, radius * 2.0f);
    }

    return path;
}
