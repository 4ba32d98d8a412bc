#pragma once

#include "engine/Biquad.h"

#include <array>
#include <cstddef>

// Near-field compensation of the ambisonic encoding: per object and ambisonic order 1..6 one
// first-order filter that scales order m at low frequencies by about r / 1.5 (r the object's
// distance in metres, 0..10 for the distance 0..1) and passes high frequencies unchanged. Each
// object's distance is smoothed per block and its filters are re-tuned when it moved by more than
// 1 cm. prepare runs on a non-audio thread; update, processSample and processOrders on the audio thread, without
// allocating.
class NearFieldFilterBank
{
public:
    static constexpr int numObjects = 12;
    static constexpr int maximumOrder = 6;
    static constexpr float metresPerDistance = 10.0f;
    static constexpr float referenceDistanceMetres = 1.5f;

    // Every filter becomes a 1000 Hz all-pass (unit gain) with cleared state; the smoothed
    // distances start at 0 and count as never tuned, so the first update re-tunes.
    void prepare (double sampleRate);
    // Silences every filter; coefficients and distances stay.
    void resetStates();

    // Once per block for each sounding object: smooths its distance (0..1) and re-tunes orders
    // 1..min(order, 6) when it moved.
    void update (int tap, float distance, int order);

    // Order 1..6; one call per sample period for every order the encoding uses.
    float processSample (int tap, int order, float x) { return allPassBank[(std::size_t) tap][(std::size_t) order - 1].processSample (x); }
    // processSample over a block for orders 1 .. order (at most 6) at once: order m's output
    // goes to outputs[m - 1]. The orders' recursions are independent, so running them side by
    // side keeps the processor busy where one alone would wait for each sample.
    void processOrders (int tap, int order, const float* input, float* const* outputs, int numSamples);
    // processOrders for two different taps at once, the same results as one call for each.
    void processOrders (int firstTap, int secondTap, int order, const float* firstInput, const float* secondInput,
                        float* const* firstOutputs, float* const* secondOutputs, int numSamples);
    // processOrders for four different taps at once (taps[t]'s input inputs[t], its order m's
    // output outputs[t][m - 1]), the same results as one call for each: tuned filters run the
    // four taps in the lanes of one vector.
    void processOrders (const std::array<int, 4>& taps, int order, const std::array<const float*, 4>& inputs,
                        const std::array<float* const*, 4>& outputs, int numSamples);

    // The filter that compensates order m for a source at distanceMetres.
    static Biquad::Coefficients nearFieldCoefficients (int order, float distanceMetres, double sampleRate);

    float getSmoothedDistanceMetres (int tap) const { return nearFieldDistances[(std::size_t) tap]; }
    const Biquad& getFilter (int tap, int order) const { return allPassBank[(std::size_t) tap][(std::size_t) order - 1]; }

private:
    // processFixedOrders at the order given at run time.
    template <int Taps>
    void processTaps (int order, const std::array<int, (std::size_t) Taps>& taps, const std::array<const float*, (std::size_t) Taps>& inputs,
                      const std::array<float* const*, (std::size_t) Taps>& outputs, int numSamples);
    template <int Order, int Taps>
    void processFixedOrders (const std::array<int, (std::size_t) Taps>& taps, const std::array<const float*, (std::size_t) Taps>& inputs,
                             const std::array<float* const*, (std::size_t) Taps>& outputs, int numSamples);

    std::array<std::array<Biquad, maximumOrder>, numObjects> allPassBank;
    std::array<float, numObjects> nearFieldDistances {};
    std::array<float, numObjects> nearFieldTunedDistances {};
    double sampleRate = 44100.0;
};
