#pragma once

// Trajectory numbers of the oldest state and preset formats, which knew six shapes.
namespace LegacyTrajectoryShapes
{
// The current shape id of an old trajectory number; 0 ("None") for any number outside 0..5.
int remapLegacyTrajectoryShape (int number);
} // namespace LegacyTrajectoryShapes
