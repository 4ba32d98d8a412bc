#pragma once

// The five stereo modes of the Stereo output format: a tap's azimuth (radians, positive to the
// left) and distance gain become one gain per channel. Pure functions, any thread.
namespace StereoPanner
{
enum Mode
{
    equalPower = 0,
    stereoVbap = 1,
    xyPair = 2,
    msEncode = 3,
    blumlein = 4,
    numModes
};

struct Gains
{
    float left = 0.0f;
    float right = 0.0f;
};

// A mode outside 1..4 pans as "Equal Power".
Gains computeGains (int mode, float azimuthRad, float distanceGain);
} // namespace StereoPanner
