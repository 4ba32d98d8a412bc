#pragma once

// Trajectory shape ids: the values of each object's trajectory shape parameter, in the order of
// its choices.
namespace TrajectoryShape
{
enum Id
{
    none = 0,
    bounce = 1,
    circle = 2,
    cross = 3,
    figureEight = 4,
    heart = 5,
    helix = 6,
    infinity = 7,
    line = 8,
    orbit = 9,
    random = 10,
    spiral = 11,
    square = 12,
    triangle = 13
};

constexpr int numShapes = 14;
} // namespace TrajectoryShape
