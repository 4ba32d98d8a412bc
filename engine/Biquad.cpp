/*
 * Computes normalised filter coefficients in double precision and stores them as floats. The
 * low-pass and the all-pass share the same denominator and need a frequency above 0 and below half
 * the sample rate.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;
} // namespace

Biquad::Coefficients Biquad::Coefficients::butterworthLowPass (double sampleRate, double cornerHz)
{
    // For a corner at a quarter of the sample rate the tangent is 1, so n is 1, b0 is about 0.293
    // and a1 is 0.
    const auto n = 1.0 / std::tan (pi * cornerHz / sampleRate);
    const auto c1 = 1.0 / (1.0 + sqrt2 * n + n * n);

    Coefficients c;
    c.b0 = (float) c1;
    c.b1 = (float) (2.0 * c1);
    c.b2 = (float) c1;
    c.a1 = (float) (2.0 * c1 * (1.0 - n * n));
    c.a2 = (float) (c1 * (1.0 - sqrt2 * n + n * n));
    return c;
}

Biquad::Coefficients Biquad::Coefficients::allPass (double sampleRate, double centreHz)
{
    const auto n = 1.0 / std::tan (pi * centreHz / sampleRate);
    const auto c1 = 1.0 / (1.0 + sqrt2 * n + n * n);
    const auto b0 = c1 * (1.0 - sqrt2 * n + n * n);
    const auto b1 = 2.0 * c1 * (1.0 - n * n);

    Coefficients c;
    // The numerator is the denominator in reverse order, which keeps the gain at 1.
    c.b0 = (float) b0;
    c.b1 = (float) b1;
    c.b2 = 1.0f;
    c.a1 = (float) b1;
    c.a2 = (float) b0;
    return c;
}

Biquad::Coefficients Biquad::Coefficients::firstOrder (float b0, float b1, float a1)
{
    Coefficients c;
    c.b0 = b0;
    c.b1 = b1;
    c.a1 = a1;
    return c;
}
