#pragma once

#include "engine/SpatializationAlgorithm.h"

// Vector-base amplitude panning as VBAP, VBIP and MDAP share it: triplets when the layout has
// them, the nearest speaker for a height layout without them, sine-law pairs for a horizontal
// layout. Audio thread; no allocation, no state.
namespace VbapPanning
{
// Writes speakers 0 .. speakerCount - 1 (cleared first) for a direction in radians.
void computeGains (float azimuthRad, float elevationRad, const PanningContext& context, float* gains,
                   int speakerCount) noexcept;

// Adds the same gains to those already in gains: only the few speakers it pans to change.
void addGains (float azimuthRad, float elevationRad, const PanningContext& context, float* gains, int speakerCount) noexcept;
} // namespace VbapPanning
