#include "engine/NearFieldFilterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double speedOfSound = 343.0;
constexpr double initialAllPassHz = 1000.0;
constexpr float distanceSmoothing = 0.15f;
constexpr float retuneThresholdMetres = 0.01f;
constexpr float minimumDistanceMetres = 0.05f;
constexpr float neverTuned = -1.0f;
} // namespace

void NearFieldFilterBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto allPass = Biquad::Coefficients::allPass (sampleRate, initialAllPassHz);

    for (auto& filters : allPassBank)
        for (auto& filter : filters)
        {
            filter.setCoefficients (allPass);
            filter.reset();
        }

    nearFieldDistances.fill (0.0f);
    nearFieldTunedDistances.fill (neverTuned);
}

void NearFieldFilterBank::resetStates()
{
    for (auto& filters : allPassBank)
        for (auto& filter : filters)
            filter.reset();
}

Biquad::Coefficients NearFieldFilterBank::nearFieldCoefficients (int order, float distanceMetres, double rate)
{
    const auto r = std::max ((double) minimumDistanceMetres, (double) distanceMetres);
    const auto highest = rate / 4.0;
    const auto nearHz = std::min (speedOfSound * order / (2.0 * pi * r), highest);
    // The same corner for the reference distance of 1.5 m: 2π × 1.5 = 3π.
    const auto referenceHz = std::min (speedOfSound * order / (3.0 * pi), highest);
    const auto j = std::tan (pi * nearHz / rate);
    const auto k = std::tan (pi * referenceHz / rate);

    return Biquad::Coefficients::firstOrder ((float) ((k + 1.0) / (j + 1.0)),
                                             (float) ((k - 1.0) / (j + 1.0)),
                                             (float) ((j - 1.0) / (j + 1.0)));
}

void NearFieldFilterBank::update (int tap, float distance, int order)
{
    auto& smoothed = nearFieldDistances[(std::size_t) tap];
    smoothed += distanceSmoothing * (metresPerDistance * distance - smoothed);

    auto& tuned = nearFieldTunedDistances[(std::size_t) tap];
    if (std::abs (smoothed - tuned) <= retuneThresholdMetres)
        return;

    for (int m = 1; m <= std::min (order, maximumOrder); ++m)
        allPassBank[(std::size_t) tap][(std::size_t) m - 1].setCoefficients (nearFieldCoefficients (m, smoothed, sampleRate));

    tuned = smoothed;
}

void NearFieldFilterBank::processOrders (int tap, int order, const float* input, float* const* outputs, int numSamples)
{
    order = std::clamp (order, 0, maximumOrder);
    auto& filters = allPassBank[(std::size_t) tap];

    std::array<Biquad::Coefficients, maximumOrder> c {};
    std::array<float, maximumOrder> z1 {}, z2 {};
    for (int m = 0; m < order; ++m)
    {
        c[(std::size_t) m] = filters[(std::size_t) m].getCoefficients();
        filters[(std::size_t) m].getState (z1[(std::size_t) m], z2[(std::size_t) m]);
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = input[n];
        for (int m = 0; m < order; ++m)
        {
            const auto& k = c[(std::size_t) m];
            const auto y = k.b0 * x + z1[(std::size_t) m];
            z1[(std::size_t) m] = k.b1 * x - k.a1 * y + z2[(std::size_t) m];
            z2[(std::size_t) m] = k.b2 * x - k.a2 * y;
            outputs[m][n] = y;
        }
    }

    for (int m = 0; m < order; ++m)
        filters[(std::size_t) m].setState (z1[(std::size_t) m], z2[(std::size_t) m]);
}
