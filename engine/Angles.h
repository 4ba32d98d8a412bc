#pragma once

// The angle constants the engine uses, in single precision. Parameters, presets and OSC hold
// degrees; everything that computes with a direction works in radians.
namespace Angles
{
inline constexpr float degreesToRadians = 0.017453292f;
inline constexpr float pi = 3.14159265f;
inline constexpr float halfPi = 1.5707964f;
} // namespace Angles
