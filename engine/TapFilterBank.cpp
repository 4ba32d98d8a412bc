#include "engine/TapFilterBank.h"

#include <cmath>

namespace
{
constexpr float userGlidePerBlock = 0.3f;
constexpr float airGlidePerBlock = 0.2f;
constexpr float cornerThresholdHz = 0.01f;
constexpr float resonanceThreshold = 0.0001f;

constexpr float neutralCornerHz = 20000.0f;
constexpr float butterworthQ = 0.70710678f;

constexpr float airMaximumHz = 20000.0f;
constexpr float airMinimumHz = 500.0f;
constexpr float airCurve = 3.1f;

// A bilinear biquad at or above Nyquist is unstable; 98 % of Nyquist leaves 20 kHz untouched
// from about 40.8 kHz up.
constexpr double highestCornerPerSampleRate = 0.49;
// The lowest corner and resonance the knobs reach; values below them (a damaged preset) would
// give infinite coefficients.
constexpr float lowestCornerHz = 20.0f;
constexpr float lowestQ = 0.1f;

void glide (std::atomic<float>& value, float target, float amount)
{
    const auto current = value.load (std::memory_order_relaxed);
    value.store (current + amount * (target - current), std::memory_order_relaxed);
}

bool hasMoved (const std::atomic<float>& smoothed, const std::atomic<float>& applied, float threshold)
{
    return std::abs (smoothed.load (std::memory_order_relaxed) - applied.load (std::memory_order_relaxed)) > threshold;
}

// Recomputes one shared coefficient set in place when its glided corner or resonance has moved
// away from the values it was computed for.
template <typename Coefficients, typename Make>
void refresh (Coefficients& coefficients, Make make, double sampleRate, const std::atomic<float>& smoothedCorner,
              const std::atomic<float>& smoothedQ, std::atomic<float>& appliedCorner, std::atomic<float>& appliedQ)
{
    if (! hasMoved (smoothedCorner, appliedCorner, cornerThresholdHz) && ! hasMoved (smoothedQ, appliedQ, resonanceThreshold))
        return;

    const auto corner = smoothedCorner.load (std::memory_order_relaxed);
    const auto q = smoothedQ.load (std::memory_order_relaxed);
    coefficients = make (sampleRate, corner, q);
    appliedCorner.store (corner, std::memory_order_relaxed);
    appliedQ.store (q, std::memory_order_relaxed);
}
} // namespace

TapFilterBank::TapFilterBank()
    : lowPassCoefficients (new Coefficients()),
      highPassCoefficients (new Coefficients())
{
    // Every filter gets its second-order coefficient object here and sizes its state for it, so
    // that neither happens on the audio thread.
    globalLowPass.coefficients = lowPassCoefficients;
    globalHighPass.coefficients = highPassCoefficients;

    for (int i = 0; i < numTaps; ++i)
    {
        tapLowPass[(size_t) i].coefficients = lowPassCoefficients;
        tapHighPass[(size_t) i].coefficients = highPassCoefficients;
        airCoefficients[(size_t) i] = new Coefficients();
        airLowPass[(size_t) i].coefficients = airCoefficients[(size_t) i];
    }

    reset();
}

void TapFilterBank::prepare (double sampleRate)
{
    globalLowPass.reset();
    globalHighPass.reset();

    for (int i = 0; i < numTaps; ++i)
    {
        tapLowPass[(size_t) i].reset();
        tapHighPass[(size_t) i].reset();
    }

    neutralCoefficients = makeLowPass (sampleRate, neutralCornerHz, butterworthQ);

    for (int i = 0; i < numTaps; ++i)
    {
        airLowPass[(size_t) i].reset();
        resetAirFilter (i);
        airCutoffs[(size_t) i] = neutralCornerHz;
    }
}

void TapFilterBank::update (double sampleRate, float lowPassHz, float highPassHz, float lowPassQ, float highPassQ, bool enabled)
{
    glide (smoothedLowPass, lowPassHz, userGlidePerBlock);
    glide (smoothedHighPass, highPassHz, userGlidePerBlock);
    glide (smoothedLowPassQ, lowPassQ, userGlidePerBlock);
    glide (smoothedHighPassQ, highPassQ, userGlidePerBlock);

    bypass = ! enabled;

    refresh (*lowPassCoefficients, makeLowPass, sampleRate, smoothedLowPass, smoothedLowPassQ, appliedLowPass, appliedLowPassQ);
    refresh (*highPassCoefficients, makeHighPass, sampleRate, smoothedHighPass, smoothedHighPassQ, appliedHighPass, appliedHighPassQ);
}

void TapFilterBank::reset()
{
    resetGlobal();

    for (int i = 0; i < numTaps; ++i)
    {
        tapLowPass[(size_t) i].reset();
        tapHighPass[(size_t) i].reset();
        airLowPass[(size_t) i].reset();
    }
}

void TapFilterBank::resetGlobal()
{
    globalLowPass.reset();
    globalHighPass.reset();
}

float TapFilterBank::processGlobal (float x)
{
    if (bypass)
        return x;

    return globalHighPass.processSample (globalLowPass.processSample (x));
}

float TapFilterBank::processTap (int tap, float x)
{
    if (bypass)
        return x;

    return tapHighPass[(size_t) tap].processSample (tapLowPass[(size_t) tap].processSample (x));
}

float TapFilterBank::processAir (int tap, float x)
{
    if (! airOn)
        return x;

    return airLowPass[(size_t) tap].processSample (x);
}

void TapFilterBank::updateAirAbsorption (int tap, double sampleRate, float distance, bool enabled, bool moved, bool changed)
{
    airOn = enabled;

    if (! enabled || ! (moved || changed))
        return;

    auto& cutoff = airCutoffs[(size_t) tap];
    cutoff += airGlidePerBlock * (airAbsorptionTargetHz (distance) - cutoff);
    *airCoefficients[(size_t) tap] = makeLowPass (sampleRate, cutoff, butterworthQ);
}

void TapFilterBank::resetAirFilter (int tap)
{
    *airCoefficients[(size_t) tap] = neutralCoefficients;
}

void TapFilterBank::setSmoothedValues (float lowPassHz, float highPassHz, float lowPassQ, float highPassQ)
{
    smoothedLowPass.store (lowPassHz, std::memory_order_relaxed);
    smoothedHighPass.store (highPassHz, std::memory_order_relaxed);
    smoothedLowPassQ.store (lowPassQ, std::memory_order_relaxed);
    smoothedHighPassQ.store (highPassQ, std::memory_order_relaxed);
}

void TapFilterBank::invalidate()
{
    appliedLowPass.store (-1.0f, std::memory_order_relaxed);
    appliedHighPass.store (-1.0f, std::memory_order_relaxed);
    appliedLowPassQ.store (-1.0f, std::memory_order_relaxed);
    appliedHighPassQ.store (-1.0f, std::memory_order_relaxed);
}

float TapFilterBank::airAbsorptionTargetHz (float distance)
{
    return juce::jlimit (airMinimumHz, airMaximumHz, airMaximumHz * std::exp (-airCurve * distance * distance));
}

float TapFilterBank::limitCornerHz (double sampleRate, float cornerHz)
{
    const auto highest = static_cast<float> (sampleRate * highestCornerPerSampleRate);
    return juce::jlimit (lowestCornerHz, juce::jmax (lowestCornerHz, highest), cornerHz);
}

float TapFilterBank::getAirCutoffHz (int tap) const
{
    return airCutoffs[(size_t) tap];
}

TapFilterBank::BiquadValues TapFilterBank::makeLowPass (double sampleRate, float cornerHz, float q)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitCornerHz (sampleRate, cornerHz), juce::jmax (lowestQ, q));
}

TapFilterBank::BiquadValues TapFilterBank::makeHighPass (double sampleRate, float cornerHz, float q)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, limitCornerHz (sampleRate, cornerHz), juce::jmax (lowestQ, q));
}
