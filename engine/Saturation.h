#pragma once

#include <cmath>

// The two saturation curves of the delay. Both map a non-finite value to 0, so nothing that blew
// up upstream reaches the delay line or the output. Pure functions, any thread.

// The delay line's write and feedback saturation: linear up to ±0.8, then a soft knee with slope
// 1 that peaks at ±1.3 (at ±1.8) and falls back toward ±0.8 for larger values.
inline float softClip (float x)
{
    constexpr float knee = 0.8f;

    if (! std::isfinite (x))
        return 0.0f;
    if (x > knee)
    {
        const auto over = x - knee;
        return knee + over / (1.0f + over * over);
    }
    if (x < -knee)
    {
        const auto over = x + knee;
        return -knee + over / (1.0f + over * over);
    }
    return x;
}

// The output stage's saturation: linear for small signals, never beyond ±1.2589 (+2 dB).
inline float saturateOutput (float x)
{
    constexpr float ceiling = 1.2589f;
    constexpr float drive = 0.7943442f; // 1 / ceiling, so the slope at 0 is 1

    if (! std::isfinite (x))
        return 0.0f;
    return ceiling * std::tanh (drive * x);
}
