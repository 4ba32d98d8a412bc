/*
 * Re-tunes the near-field filters as objects move and runs the filters of several ambisonic orders
 * side by side. In each block update comes first, so that processOrders filters with the current
 * distance. Every processOrders overload copies coefficients and state out of allPassBank, filters
 * the block and writes the state back, so the overloads can be mixed freely from one block to the
 * next. One or two taps pass through processTaps, which turns the run-time order into a template
 * argument, to processFixedOrders and runChains. Four taps take an SSE path when all their filters
 * are first order, and otherwise run as two pairs.
 */
#include "engine/NearFieldFilterBank.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double speedOfSound = 343.0;
constexpr double initialAllPassHz = 1000.0;
// The share of the remaining difference covered per call of update, not per second, so the glide
// takes longer with larger blocks. After ten blocks 0.85^10, about 20 percent, of a jump is left.
constexpr float distanceSmoothing = 0.15f;
constexpr float retuneThresholdMetres = 0.01f;
// Keeps the division by the distance in nearFieldCoefficients finite. It also limits the
// low-frequency cut to about 0.05 / 1.5, or 1/30.
constexpr float minimumDistanceMetres = 0.05f;
// Smoothed distances are not negative, so this value is at least 1 m away from any of them and
// exceeds the re-tune threshold even for an object at distance 0.
constexpr float neverTuned = -1.0f;

// Biquad::processSample for Chains filters side by side, each on its own input, their states held
// in registers. With FirstOrder the second states are known to be 0 and stay 0 (b2 = a2 = 0):
// the same results.
template <int Chains, bool FirstOrder>
void runChains (const std::array<Biquad::Coefficients, (std::size_t) Chains>& c, std::array<float, (std::size_t) Chains>& state1,
                std::array<float, (std::size_t) Chains>& state2, const std::array<const float*, (std::size_t) Chains>& inputs,
                const std::array<float*, (std::size_t) Chains>& outputs, int numSamples)
{
    // Local copies, because a write through the float outputs could alias the referenced arrays
    // and would force the states to be reloaded for every sample.
    auto z1 = state1;
    auto z2 = state2;
    for (int n = 0; n < numSamples; ++n)
        for (std::size_t m = 0; m < (std::size_t) Chains; ++m)
        {
            const auto& k = c[m];
            // The input is read again for each chain after earlier chains have written their
            // sample n. An output that shares the input's buffer would therefore feed filtered
            // samples to the higher orders.
            const auto x = inputs[m][n];
            const auto y = k.b0 * x + z1[m];
            if constexpr (FirstOrder)
            {
                z1[m] = k.b1 * x - k.a1 * y;
            }
            else
            {
                // Uses z2 from the previous sample, so it has to run before z2 is overwritten.
                z1[m] = k.b1 * x - k.a1 * y + z2[m];
                z2[m] = k.b2 * x - k.a2 * y;
            }
            outputs[m][n] = y;
        }
    state1 = z1;
    state2 = z2;
}
} // namespace

void NearFieldFilterBank::prepare (double newSampleRate)
{
    // Kept for update, which computes new coefficients from it later.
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
    // The coefficients still match nearFieldTunedDistances, so no re-tuning is needed afterwards.
    for (auto& filters : allPassBank)
        for (auto& filter : filters)
            filter.reset();
}

// Bilinear transform of a first-order shelf with the two corners nearHz and referenceHz. The gain
// at 0 Hz is (b0 + b1) / (1 + a1) = k / j, about r / 1.5, and at half the sample rate it is
// exactly 1. Order 1 at 3 m has corners near 18.2 and 36.4 Hz, which gives a low-frequency gain of
// about 2.
Biquad::Coefficients NearFieldFilterBank::nearFieldCoefficients (int order, float distanceMetres, double rate)
{
    const auto r = std::max ((double) minimumDistanceMetres, (double) distanceMetres);
    // At a quarter of the rate the tangent is 1, so j and k stay in 0..1 and a1 stays above -1 and
    // at most 0, which keeps the filter stable.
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
    // A target of 5 m (distance 0.5) moves a fresh tap to 0.75 m in the first block and to 1.3875
    // m in the second.
    smoothed += distanceSmoothing * (metresPerDistance * distance - smoothed);

    auto& tuned = nearFieldTunedDistances[(std::size_t) tap];
    // Compares with the distance last tuned for, not with the previous block's, so a slow drift
    // adds up until it passes 1 cm. A resting object costs no tangents.
    if (std::abs (smoothed - tuned) <= retuneThresholdMetres)
        return;

    for (int m = 1; m <= std::min (order, maximumOrder); ++m)
        allPassBank[(std::size_t) tap][(std::size_t) m - 1].setCoefficients (nearFieldCoefficients (m, smoothed, sampleRate));

    tuned = smoothed;
}

template <int Taps>
void NearFieldFilterBank::processTaps (int order, const std::array<int, (std::size_t) Taps>& taps,
                                       const std::array<const float*, (std::size_t) Taps>& inputs,
                                       const std::array<float* const*, (std::size_t) Taps>& outputs, int numSamples)
{
    // Each case fixes the number of chains at compile time. An order above 6 runs as 6; 0 or less
    // matches no case and leaves the outputs unwritten.
    switch (std::clamp (order, 0, maximumOrder))
    {
        case 1: processFixedOrders<1, Taps> (taps, inputs, outputs, numSamples); break;
        case 2: processFixedOrders<2, Taps> (taps, inputs, outputs, numSamples); break;
        case 3: processFixedOrders<3, Taps> (taps, inputs, outputs, numSamples); break;
        case 4: processFixedOrders<4, Taps> (taps, inputs, outputs, numSamples); break;
        case 5: processFixedOrders<5, Taps> (taps, inputs, outputs, numSamples); break;
        case 6: processFixedOrders<6, Taps> (taps, inputs, outputs, numSamples); break;
        default: break;
    }
}

void NearFieldFilterBank::processOrders (int tap, int order, const float* input, float* const* outputs, int numSamples)
{
    const std::array<int, 1> taps { tap };
    const std::array<const float*, 1> inputs { input };
    const std::array<float* const*, 1> tapOutputs { outputs };
    processTaps<1> (order, taps, inputs, tapOutputs, numSamples);
}

void NearFieldFilterBank::processOrders (int firstTap, int secondTap, int order, const float* firstInput, const float* secondInput,
                                         float* const* firstOutputs, float* const* secondOutputs, int numSamples)
{
    const std::array<int, 2> taps { firstTap, secondTap };
    const std::array<const float*, 2> inputs { firstInput, secondInput };
    const std::array<float* const*, 2> tapOutputs { firstOutputs, secondOutputs };
    processTaps<2> (order, taps, inputs, tapOutputs, numSamples);
}

template <int Order, int Taps>
void NearFieldFilterBank::processFixedOrders (const std::array<int, (std::size_t) Taps>& taps,
                                              const std::array<const float*, (std::size_t) Taps>& inputs,
                                              const std::array<float* const*, (std::size_t) Taps>& outputs, int numSamples)
{
    constexpr auto chains = (std::size_t) (Order * Taps);
    std::array<Biquad::Coefficients, chains> c {};
    std::array<float, chains> z1 {}, z2 {};
    std::array<const float*, chains> x {};
    std::array<float*, chains> y {};
    // A tuned near-field filter is first order; its second state stays 0 and can be left out.
    auto firstOrder = true;
    for (std::size_t t = 0; t < (std::size_t) Taps; ++t)
        for (std::size_t m = 0; m < (std::size_t) Order; ++m)
        {
            const auto& filter = allPassBank[(std::size_t) taps[t]][m];
            // Chains are grouped by tap: with three orders and two taps, order 2 of the second tap
            // is chain 1 * 3 + 1 = 4.
            const auto chain = t * (std::size_t) Order + m;
            c[chain] = filter.getCoefficients();
            filter.getState (z1[chain], z2[chain]);
            x[chain] = inputs[t];
            y[chain] = outputs[t][m];
            // The state is tested as well as the coefficients, because a filter that has just been
            // re-tuned may still hold a second state from before. The general path uses it up in
            // the first sample and leaves 0, so the next block can take the short path.
            firstOrder = firstOrder && c[chain].b2 == 0.0f && c[chain].a2 == 0.0f && z2[chain] == 0.0f;
        }

    if (firstOrder)
        runChains<(int) chains, true> (c, z1, z2, x, y, numSamples);
    else
        runChains<(int) chains, false> (c, z1, z2, x, y, numSamples);

    for (std::size_t t = 0; t < (std::size_t) Taps; ++t)
        for (std::size_t m = 0; m < (std::size_t) Order; ++m)
            allPassBank[(std::size_t) taps[t]][m].setState (z1[t * (std::size_t) Order + m], z2[t * (std::size_t) Order + m]);
}

// The taps must differ: two lanes with the same tap would start from the same state, and the later
// write would replace the earlier one.
void NearFieldFilterBank::processOrders (const std::array<int, 4>& taps, int order, const std::array<const float*, 4>& inputs,
                                         const std::array<float* const*, 4>& outputs, int numSamples)
{
    constexpr std::size_t lanes = 4;
    order = std::clamp (order, 0, maximumOrder);

    auto firstOrder = true;
    for (std::size_t t = 0; t < lanes; ++t)
        for (std::size_t m = 0; m < (std::size_t) order; ++m)
        {
            const auto& filter = allPassBank[(std::size_t) taps[t]][m];
            float z1, z2;
            filter.getState (z1, z2);
            firstOrder = firstOrder && filter.getCoefficients().b2 == 0.0f && filter.getCoefficients().a2 == 0.0f && z2 == 0.0f;
        }
    // A single filter that is not first order sends all four taps down the slower path, since the
    // lanes share one sequence of operations.
    if (! firstOrder)
    {
        processOrders (taps[0], taps[1], order, inputs[0], inputs[1], outputs[0], outputs[1], numSamples);
        processOrders (taps[2], taps[3], order, inputs[2], inputs[3], outputs[2], outputs[3], numSamples);
        return;
    }

    // Lane t holds tap t: the first-order recursion of Biquad::processSample, the same operations
    // in the same order per lane, on four samples of each tap turned into four vectors of one
    // sample of every tap.
    __m128 b0[maximumOrder] {}, b1[maximumOrder] {}, a1[maximumOrder] {}, z1[maximumOrder] {};
    for (std::size_t m = 0; m < (std::size_t) order; ++m)
    {
        std::array<float, lanes> laneB0 {}, laneB1 {}, laneA1 {}, laneZ1 {};
        for (std::size_t t = 0; t < lanes; ++t)
        {
            const auto& filter = allPassBank[(std::size_t) taps[t]][m];
            float z2;
            filter.getState (laneZ1[t], z2);
            laneB0[t] = filter.getCoefficients().b0;
            laneB1[t] = filter.getCoefficients().b1;
            laneA1[t] = filter.getCoefficients().a1;
        }
        // Unaligned loads and stores throughout, as neither these arrays nor the callers' buffers
        // are bound to 16-byte alignment.
        b0[m] = _mm_loadu_ps (laneB0.data());
        b1[m] = _mm_loadu_ps (laneB1.data());
        a1[m] = _mm_loadu_ps (laneA1.data());
        z1[m] = _mm_loadu_ps (laneZ1.data());
    }

    // For 50 samples this is 48, leaving 2 for the end; below 4 samples it is 0 and the states
    // pass through the vectors unchanged.
    const auto vectorSamples = numSamples - numSamples % (int) lanes;
    for (int n = 0; n < vectorSamples; n += (int) lanes)
    {
        auto x0 = _mm_loadu_ps (inputs[0] + n), x1 = _mm_loadu_ps (inputs[1] + n);
        auto x2 = _mm_loadu_ps (inputs[2] + n), x3 = _mm_loadu_ps (inputs[3] + n);
        // Before this x0 holds four successive samples of the first tap; afterwards it holds
        // sample n of all four taps, and x3 holds sample n + 3.
        _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
        for (std::size_t m = 0; m < (std::size_t) order; ++m)
        {
            const auto step = [&] (__m128 x) {
                const auto y = _mm_add_ps (_mm_mul_ps (b0[m], x), z1[m]);
                z1[m] = _mm_sub_ps (_mm_mul_ps (b1[m], x), _mm_mul_ps (a1[m], y));
                return y;
            };
            // These four steps must stay in time order, because each reads the z1[m] that the one
            // before it left.
            auto y0 = step (x0);
            auto y1 = step (x1);
            auto y2 = step (x2);
            auto y3 = step (x3);
            // Transposes back, so that each vector again holds four successive samples of one tap
            // and can be stored in one go.
            _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
            _mm_storeu_ps (outputs[0][m] + n, y0);
            _mm_storeu_ps (outputs[1][m] + n, y1);
            _mm_storeu_ps (outputs[2][m] + n, y2);
            _mm_storeu_ps (outputs[3][m] + n, y3);
        }
    }

    // Has to precede the remaining samples, whose processOrders call takes its starting state from
    // allPassBank. The second state is written as 0, which the check above has established.
    for (std::size_t m = 0; m < (std::size_t) order; ++m)
    {
        std::array<float, lanes> laneZ1 {};
        _mm_storeu_ps (laneZ1.data(), z1[m]);
        for (std::size_t t = 0; t < lanes; ++t)
            allPassBank[(std::size_t) taps[t]][m].setState (laneZ1[t], 0.0f);
    }

    // The last few samples one tap at a time.
    if (vectorSamples < numSamples)
        for (std::size_t t = 0; t < lanes; ++t)
        {
            std::array<float*, maximumOrder> rest {};
            for (std::size_t m = 0; m < (std::size_t) order; ++m)
                rest[m] = outputs[t][m] + vectorSamples;
            processOrders (taps[t], order, inputs[t] + vectorSamples, rest.data(), numSamples - vectorSamples);
        }
}
