#include "engine/StereoPanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float degrees = 0.017453292f;
}

TEST (StereoPanner, ModesPanAsTheirNamesSay)
{
    struct Case
    {
        int mode;
        float azimuthDeg;
        float left, right;
    };
    const Case cases[] = {
        { StereoPanner::equalPower, 0.0f, 0.70710677f, 0.70710677f },
        { StereoPanner::equalPower, 90.0f, 1.0f, 0.0f },
        { StereoPanner::equalPower, -90.0f, 0.0f, 1.0f },
        { StereoPanner::equalPower, 180.0f, 0.70710677f, 0.70710677f },
        { StereoPanner::stereoVbap, 30.0f, 1.0f, 0.0f },
        { StereoPanner::stereoVbap, 60.0f, 1.0f, 0.0f },
        { StereoPanner::stereoVbap, -30.0f, 0.0f, 1.0f },
        { StereoPanner::stereoVbap, 0.0f, 0.70710677f, 0.70710677f },
        { StereoPanner::xyPair, 45.0f, 1.0f, 0.5f },
        { StereoPanner::xyPair, -45.0f, 0.5f, 1.0f },
        { StereoPanner::msEncode, 0.0f, 1.0f, 1.0f },
        { StereoPanner::msEncode, 180.0f, 0.5f, 0.5f },
        { StereoPanner::msEncode, 90.0f, 1.75f, -0.25f },
        { StereoPanner::blumlein, 45.0f, 1.0f, 0.0f },
        { StereoPanner::blumlein, 30.0f, std::cos (1.5707964f * (0.5f - 0.70710677f * 0.5f)),
          std::sin (1.5707964f * (0.5f - 0.70710677f * 0.5f)) },
        { 7, 90.0f, 1.0f, 0.0f },
        { -1, -90.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
        for (const auto distanceGain : { 1.0f, 0.4f })
        {
            const auto gains = StereoPanner::computeGains (c.mode, c.azimuthDeg * degrees, distanceGain);
            EXPECT_NEAR (gains.left, c.left * distanceGain, 2.0e-6f) << c.mode << " " << c.azimuthDeg;
            EXPECT_NEAR (gains.right, c.right * distanceGain, 2.0e-6f) << c.mode << " " << c.azimuthDeg;
        }
}
