#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Small deterministic signals and measures shared by the tests.
namespace TestSignals
{
inline constexpr double pi = 3.14159265358979323846;

// Uniform noise in [-1, 1) from a fixed seed (a 32-bit linear congruential generator).
inline std::vector<float> noise (int numSamples, std::uint32_t seed = 1)
{
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (float) ((double) (seed >> 8) / (double) (1u << 23) - 1.0);
    }
    return samples;
}

// A sine of `cyclesPerSample` (frequency / sample rate).
inline std::vector<float> sine (int numSamples, double cyclesPerSample, float amplitude = 1.0f)
{
    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * cyclesPerSample * i);
    return samples;
}

inline std::vector<float> impulse (int numSamples, int position = 0, float amplitude = 1.0f)
{
    std::vector<float> samples ((size_t) numSamples, 0.0f);
    if (position >= 0 && position < numSamples)
        samples[(size_t) position] = amplitude;
    return samples;
}

inline double energy (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    return sum;
}

inline double rms (const float* samples, int numSamples)
{
    return numSamples > 0 ? std::sqrt (energy (samples, numSamples) / numSamples) : 0.0;
}

// Magnitude of one DFT bin of a Hann-windowed stretch (bin k = k cycles per numSamples).
inline double windowedBinMagnitude (const float* samples, int numSamples, int bin)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = 0.5 * (1.0 - std::cos (2.0 * pi * i / numSamples));
        const auto angle = 2.0 * pi * bin * i / numSamples;
        re += w * samples[i] * std::cos (angle);
        im -= w * samples[i] * std::sin (angle);
    }
    return std::sqrt (re * re + im * im);
}
} // namespace TestSignals
