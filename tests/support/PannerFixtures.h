#pragma once

#include "engine/OutputLayout.h"

#include <memory>

// A speaker format's output layout built as the processor builds it (radians, triplets, decoder).
inline std::unique_ptr<OutputLayout> makeOutputLayout (int formatId)
{
    auto layout = std::make_unique<OutputLayout>();
    layout->build (formatId);
    return layout;
}

inline SourceDirection directionDegrees (float azimuthDeg, float elevationDeg, float distance = 0.5f)
{
    return { azimuthDeg * SourceDirection::degreesToRadians, elevationDeg * SourceDirection::degreesToRadians, distance };
}
