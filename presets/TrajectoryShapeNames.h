#pragma once

#include <juce_core/juce_core.h>

#include <array>

constexpr int numTrajectoryShapes = 14;

// The names under which preset files store trajectory shapes, indexed by shape id.
inline constexpr std::array<const char*, numTrajectoryShapes> trajectoryShapeNames {
    "none", "bounce", "circle", "cross", "figure_eight", "heart", "helix",
    "infinity", "line", "orbit", "random", "spiral", "square", "triangle"
};

// The name of a shape id; "none" for any id outside 0..13.
juce::String trajectoryShapeToName (int shapeId);

// The shape id of a name (exact, case-sensitive), the two names of the older file format
// included; 0 for an unknown name.
int trajectoryShapeFromName (const juce::String& name);
