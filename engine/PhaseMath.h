#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The phase vocoder's per-bin arithmetic without library calls or branches, so that its loops
// over the bins vectorise. Pure functions, any thread. Errors are absolute, in radians or in the
// unit of the result.
namespace PhaseMath
{
constexpr float pi = 3.14159265358979f;
constexpr float halfPi = 1.57079632679490f;
constexpr float quarterPi = 0.785398163397448f;
constexpr double twoPiDouble = 6.28318530717958647692;

// x less the nearest whole number of turns (2π), for |x| < 2^51: the result lies in [-π, π]. An
// exact half turn goes to the even number of turns, where std::round would go away from zero.
inline double wrapPhase (double x)
{
    // Adding 1.5 · 2^52 rounds to the nearest integer.
    constexpr double roundingShift = 6755399441055744.0;
    const auto turns = (x * (1.0 / twoPiDouble) + roundingShift) - roundingShift;
    return x - twoPiDouble * turns;
}

// The same in float, for |x| < 2^22.
inline float wrapPhase (float x)
{
    constexpr float twoPi = 6.28318530717959f;
    // Adding 1.5 · 2^23 rounds to the nearest integer.
    constexpr float roundingShift = 12582912.0f;
    const auto turns = (x * (1.0f / twoPi) + roundingShift) - roundingShift;
    return x - twoPi * turns;
}

// The nearest integer to a non-negative x, halves away from zero as std::lround does.
inline int roundNonNegative (double x)
{
    return (int) (x + 0.5);
}

// atan2 within 3e-7 of the exact value (two float steps near π), with std::atan2's results on the axes and for signed
// zeros (atan2 (0, 0) is 0). The ratio r of the smaller to the larger magnitude is reduced to
// |t| <= tan (π/8) around π/4 (atan r = π/4 + atan ((r - 1) / (r + 1)), one division either way),
// where the Taylor series of atan to t^15 leaves less than 2e-8.
inline float fastAtan2 (float y, float x)
{
    constexpr float tanPiOver8 = 0.414213562373095f;

    const auto ax = std::abs (x), ay = std::abs (y);
    const auto larger = std::max (ax, ay), smaller = std::min (ax, ay);

    const auto reduced = smaller > tanPiOver8 * larger;
    const auto numerator = reduced ? smaller - larger : smaller;
    const auto denominator = reduced ? smaller + larger : larger;
    const auto t = denominator > 0.0f ? numerator / denominator : 0.0f;
    const auto t2 = t * t;
    const auto series = t + t * t2 * (-1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (-1.0f / 7.0f + t2 * (1.0f / 9.0f + t2 * (-1.0f / 11.0f + t2 * (1.0f / 13.0f + t2 * (-1.0f / 15.0f)))))));

    auto a = reduced ? quarterPi + series : series; // atan (r), 0 .. π/4
    a = ay > ax ? halfPi - a : a;
    a = std::signbit (x) ? pi - a : a;
    return std::copysign (a, y);
}

// sin and cos within 2e-7 of the exact values for |x| up to a few hundred radians: x reduced by
// the nearest multiple of π/2 (π/2 split in two, so that the reduction is exact), then the Taylor
// series to r^9 and r^10 on |r| <= π/4 (the rest is below 2e-9), then the quadrant.
inline void fastSinCos (float x, float& sine, float& cosine)
{
    constexpr float twoOverPi = 0.636619772367581f;
    constexpr float halfPiHigh = 1.5703125f;
    constexpr float halfPiLow = 4.83826794897e-4f;
    // Adding 1.5 · 2^23 rounds to the nearest integer.
    constexpr float roundingShift = 12582912.0f;

    const auto quadrants = (x * twoOverPi + roundingShift) - roundingShift;
    const auto r = (x - quadrants * halfPiHigh) - quadrants * halfPiLow;
    const auto r2 = r * r;
    const auto s = r + r * r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f + r2 * (1.0f / 362880.0f))));
    const auto c = 1.0f + r2 * (-0.5f + r2 * (1.0f / 24.0f + r2 * (-1.0f / 720.0f + r2 * (1.0f / 40320.0f + r2 * (-1.0f / 3628800.0f)))));

    const auto q = (std::int32_t) quadrants;
    const auto swap = (q & 1) != 0;
    const auto sinBase = swap ? c : s;
    const auto cosBase = swap ? s : c;
    sine = (q & 2) != 0 ? -sinBase : sinBase;
    cosine = ((q + 1) & 2) != 0 ? -cosBase : cosBase;
}
} // namespace PhaseMath
