/*
 * Turns the sine of the azimuth into an angle of 0 to pi/2 whose cosine and sine weight left and
 * right, which keeps the summed power constant; the XY and mid/side modes compute each channel
 * directly instead.
 */
#include "engine/StereoPanner.h"

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace StereoPanner
{
namespace
{
constexpr float quarterPi = 0.7853982f;
constexpr float halfPi = Angles::halfPi;
constexpr float inverseSqrt2 = 0.70710677f;

// Mid weight of "MS Encode": 1 in front, 0.5 behind.
constexpr float msMidBase = 0.75f;
constexpr float msMidFrontBack = 0.25f;

Gains sineCosine (float theta, float distanceGain)
{
    return { distanceGain * std::cos (theta), distanceGain * std::sin (theta) };
}
} // namespace

Gains computeGains (int mode, float azimuthRad, float distanceGain)
{
    const auto sine = std::sin (azimuthRad);

    switch (mode)
    {
        case stereoVbap:
            // Hard left from 30 degrees on: a sine of 0.5 gives angle 0, so the weights are 1 and
            // 0.
            return sineCosine (halfPi * std::clamp (0.5f - sine, 0.0f, 1.0f), distanceGain);

        case xyPair:
            return { distanceGain * (0.5f + 0.5f * std::cos (azimuthRad - quarterPi)),
                     distanceGain * (0.5f + 0.5f * std::cos (azimuthRad + quarterPi)) };

        case msEncode:
        {
            const auto mid = msMidBase + msMidFrontBack * std::cos (azimuthRad);
            // At azimuth pi/2 mid is 0.75, so the weights are 1.75 and -0.25: the far channel
            // turns negative.
            return { distanceGain * (mid + sine), distanceGain * (mid - sine) };
        }

        case blumlein:
            // The scaled sine reaches hard left at 45 degrees.
            return sineCosine (halfPi * std::clamp (0.5f - inverseSqrt2 * sine, 0.0f, 1.0f), distanceGain);

        default:
            return sineCosine (quarterPi * (1.0f - sine), distanceGain);
    }
}
} // namespace StereoPanner
