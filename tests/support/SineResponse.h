#pragma once

#include <cmath>
#include <complex>

// Gain of a per-sample process at one frequency: a sine runs through `process` until it has
// settled, then the Hann-windowed spectra of input and output are compared at that frequency, so
// the result needs no whole number of periods.
constexpr double sineResponsePi = 3.14159265358979323846;

template <typename Process>
double measureSineGain (Process&& process, double frequencyHz, double sampleRate, double settleSeconds = 0.1, double measureSeconds = 0.1)
{
    const auto settleSamples = static_cast<int> (settleSeconds * sampleRate);
    const auto measureSamples = static_cast<int> (measureSeconds * sampleRate);
    const auto omega = 2.0 * sineResponsePi * frequencyHz / sampleRate;

    for (int n = 0; n < settleSamples; ++n)
        process (static_cast<float> (std::sin (omega * n)));

    std::complex<double> in, out;

    for (int k = 0; k < measureSamples; ++k)
    {
        const auto n = settleSamples + k;
        const auto x = static_cast<float> (std::sin (omega * n));
        const auto y = static_cast<double> (process (x));
        const auto window = 0.5 - 0.5 * std::cos (2.0 * sineResponsePi * k / measureSamples);
        const auto rotation = std::polar (window, -omega * n);
        in += static_cast<double> (x) * rotation;
        out += y * rotation;
    }

    return std::abs (out) / std::abs (in);
}

inline double gainToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}
