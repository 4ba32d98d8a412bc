#pragma once

// Fixed data of the trajectory shapes: the corners of the polygon shapes and the amplitudes of
// the sines that make up the "Random" shape.
namespace TrajectoryShapeTables
{
// A corner as offsets from the trajectory's centre, in units of the room around it: lateral to
// the left of the centre's direction, radial away from the listener.
struct ShapeCorner
{
    float lateral;
    float radial;
};

// Scaled by 0.7071 of the room, so the square fits inside the circle of the room.
constexpr ShapeCorner squareCorners[] = { { -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }, { -1.0f, -1.0f } };
constexpr float squareScale = 0.7071f;

constexpr ShapeCorner triangleCorners[] = { { 0.0f, 1.0f }, { 0.8660254f, -0.5f }, { -0.8660254f, -0.5f } };

// One axis of the "Random" shape: a sum of sines, each with a frequency drawn from
// lowestFrequency + frequencySpan · u (u uniform in 0..1, in multiples of the object's rate), a
// phase drawn from 0..2π and a fixed amplitude with a random sign.
struct RandomAxis
{
    float lowestFrequency;
    float frequencySpan;
    float amplitudes[4];
};

constexpr int randomAngleSines = 4;
constexpr int randomDistanceSines = 3;

// Amplitudes in degrees for the angles, in units of the room for the distance (three sines).
constexpr RandomAxis randomAzimuth { 0.15f, 1.75f, { 50.0f, 27.0f, 19.0f, 11.0f } };
constexpr RandomAxis randomElevation { 0.15f, 1.75f, { 30.0f, 16.0f, 12.0f, 8.0f } };
constexpr RandomAxis randomDistance { 0.15f, 1.25f, { 0.5f, 0.3f, 0.2f, 0.0f } };
} // namespace TrajectoryShapeTables
