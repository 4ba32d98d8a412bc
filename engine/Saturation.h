#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// e^r - 1 for |r| <= ln 2 / 2: its Taylor series to r^7 (the rest is below 1e-8), summed in pairs
// of terms so that the chain of dependent steps stays short.
inline float expm1Reduced (float r)
{
    const auto r2 = r * r;
    const auto low = 1.0f / 2.0f + r * (1.0f / 6.0f);
    const auto middle = 1.0f / 24.0f + r * (1.0f / 120.0f);
    const auto high = 1.0f / 720.0f + r * (1.0f / 5040.0f);
    return r + r2 * (low + r2 * (middle + r2 * high));
}

// tanh within 3e-7 of the exact value, without branches, so that a loop over samples vectorises:
// tanh |x| = m / (m + 2) with m = e^(2|x|) - 1, where e^y = 2^k e^r (k the nearest integer to
// y / ln 2, |r| <= ln 2 / 2). Beyond |x| = 9 tanh is 1 in float.
inline float fastTanh (float x)
{
    constexpr float largest = 9.0f;
    constexpr float log2e = 1.44269504f;
    // ln 2 split so that k · ln2High is exact.
    constexpr float ln2High = 0.693359375f;
    constexpr float ln2Low = -2.12194440e-4f;
    // Adding 1.5 · 2^23 rounds to the nearest integer and leaves it in the low mantissa bits.
    constexpr float roundingShift = 12582912.0f;
    constexpr std::int32_t roundingShiftBits = 0x4B400000;
    constexpr std::int32_t exponentBias = 127;
    constexpr int mantissaBits = 23;

    const auto y = std::min (std::abs (2.0f * x), 2.0f * largest);
    const auto shifted = y * log2e + roundingShift;
    const auto k = shifted - roundingShift;
    const auto r = (y - k * ln2High) - k * ln2Low;
    const auto expm1R = expm1Reduced (r);

    std::int32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
    // Shifted unsigned: for a NaN input (whose result is thrown away) the bits are arbitrary.
    const auto powerBits = static_cast<std::uint32_t> (shiftedBits - roundingShiftBits + exponentBias) << mantissaBits;
    float power; // 2^k
    std::memcpy (&power, &powerBits, sizeof (power));

    const auto m = power * expm1R + (power - 1.0f);
    return std::copysign (m / (m + 2.0f), x);
}

// fastTanh for |x| <= smallTanhLimit, where k is 0 and e^r - 1 is all there is: the same values
// with a third of the work.
constexpr float smallTanhLimit = 0.17f;
inline float fastTanhSmall (float x)
{
    const auto m = expm1Reduced (std::abs (2.0f * x));
    return std::copysign (m / (m + 2.0f), x);
}

// The output stage's saturation: linear for small signals, never beyond ±1.2589 (+2 dB). Branch
// free, for the output stage's loops over many channels.
constexpr float outputCeiling = 1.2589f;
constexpr float outputDrive = 0.7943442f; // 1 / outputCeiling, so the slope at 0 is 1

inline float saturateOutput (float x)
{
    const auto y = outputCeiling * fastTanh (outputDrive * x);
    return std::abs (x) <= std::numeric_limits<float>::max() ? y : 0.0f; // false for NaN too
}

// saturateOutput for |x| <= smallOutputLimit (finite by that): the same values.
constexpr float smallOutputLimit = smallTanhLimit / outputDrive;
inline float saturateSmallOutput (float x)
{
    return outputCeiling * fastTanhSmall (outputDrive * x);
}
