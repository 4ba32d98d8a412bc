/*
 * Runs second-order filters over the taps, one sample at a time or in place over a block. Once per
 * block, update glides the user's settings and rewrites the two shared coefficient sets, while
 * updateAirAbsorption moves one tap's own corner and rewrites that tap's air coefficients. The
 * process calls only read those coefficients and advance each filter's two state values, so the
 * updates have to come first for a block to hear them. The two switches the updates set decide
 * whether a process call filters or leaves its input alone.
 */
#include "engine/TapFilterBank.h"

#include <cmath>

namespace
{
// The fraction is taken per block, so the length of a glide in seconds depends on the block size.
// At 0.3, about 2.8 % of the gap is left after ten blocks (0.7^10).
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

// Covers the given fraction of the remaining gap, so the steps shrink: from 20000 toward 10000 at
// 0.3 the value goes to 17000, then 14900.
void glide (std::atomic<float>& value, float target, float amount)
{
    const auto current = value.load (std::memory_order_relaxed);
    value.store (current + amount * (target - current), std::memory_order_relaxed);
}

// Compares with the values the coefficients were last computed for, not with the previous block,
// so steps too small to count on their own add up until they pass the threshold.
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

    // Each value is loaded once, so that the applied pair records exactly what the coefficients
    // were made from. If the message thread changes a glide value in between, the next block sees
    // the difference and recomputes.
    const auto corner = smoothedCorner.load (std::memory_order_relaxed);
    const auto q = smoothedQ.load (std::memory_order_relaxed);
    // make returns six values including a0; the assignment divides by a0 and keeps the five that
    // the filters read.
    coefficients = make (sampleRate, corner, q);
    appliedCorner.store (corner, std::memory_order_relaxed);
    appliedQ.store (q, std::memory_order_relaxed);
}
} // namespace

// Works on local copies of the state and writes them back after the loop, so the next block
// continues where this one ended. With numSamples 0 the state stays as it was.
void TapFilterBank::FilterState::processBlock (const float* c, float* samples, int numSamples)
{
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    auto z1 = s1, z2 = s2;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = samples[n];
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        samples[n] = y;
    }
    s1 = z1;
    s2 = z2;
}

TapFilterBank::TapFilterBank()
    : lowPassCoefficients (new Coefficients()),
      highPassCoefficients (new Coefficients())
{
    // Every coefficient object is made here as a second-order one (all zeros until the first
    // update) and only rewritten in place later, so that nothing is allocated on the audio thread.
    for (int i = 0; i < numTaps; ++i)
        airCoefficients[(size_t) i] = new Coefficients();

    reset();
}

void TapFilterBank::prepare (double sampleRate)
{
    globalLowPass = {};
    globalHighPass = {};

    for (int i = 0; i < numTaps; ++i)
    {
        tapLowPass[(size_t) i] = {};
        tapHighPass[(size_t) i] = {};
    }

    // Has to precede the loop below, where resetAirFilter copies these values into every air
    // filter.
    neutralCoefficients = makeLowPass (sampleRate, neutralCornerHz, butterworthQ);

    for (int i = 0; i < numTaps; ++i)
    {
        airLowPass[(size_t) i] = {};
        resetAirFilter (i);
        // resetAirFilter sets coefficients only, so the corner that the air glide starts from is
        // put back separately.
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
        tapLowPass[(size_t) i] = {};
        tapHighPass[(size_t) i] = {};
        airLowPass[(size_t) i] = {};
    }
}

void TapFilterBank::resetGlobal()
{
    globalLowPass = {};
    globalHighPass = {};
}

float TapFilterBank::processTap (int tap, float x)
{
    // Returning here leaves both filter states frozen; unless a reset comes first, they resume
    // from the same values when the filters are switched on again.
    if (bypass)
        return x;

    return tapHighPass[(size_t) tap].processSample (highPassCoefficients->getRawCoefficients(),
                                                    tapLowPass[(size_t) tap].processSample (lowPassCoefficients->getRawCoefficients(), x));
}

void TapFilterBank::processTapBlock (int tap, float* samples, int numSamples)
{
    if (bypass)
        return;

    // Filtering the whole block with one filter and then the other gives the same result as
    // alternating per sample, since each filter depends only on its own input and state.
    tapLowPass[(size_t) tap].processBlock (lowPassCoefficients->getRawCoefficients(), samples, numSamples);
    tapHighPass[(size_t) tap].processBlock (highPassCoefficients->getRawCoefficients(), samples, numSamples);
}

float TapFilterBank::processAir (int tap, float x)
{
    if (! airOn)
        return x;

    return airLowPass[(size_t) tap].processSample (airCoefficients[(size_t) tap]->getRawCoefficients(), x);
}

void TapFilterBank::processAirBlock (int tap, float* samples, int numSamples)
{
    if (! airOn)
        return;

    airLowPass[(size_t) tap].processBlock (airCoefficients[(size_t) tap]->getRawCoefficients(), samples, numSamples);
}

void TapFilterBank::processAirAndTapBlock (int tap, float* samples, int numSamples)
{
    // The joint loop is for both stages being active. Otherwise at least one of these two calls
    // returns at once, and the other does the remaining work.
    if (! airOn || bypass)
    {
        processAirBlock (tap, samples, numSamples);
        processTapBlock (tap, samples, numSamples);
        return;
    }

    // Each filter's coefficients and state in locals, the same operations as processSample.
    struct Section
    {
        float b0, b1, b2, a1, a2, z1, z2;

        Section (const float* c, const FilterState& state)
            : b0 (c[0]), b1 (c[1]), b2 (c[2]), a1 (c[3]), a2 (c[4]), z1 (state.s1), z2 (state.s2) {}

        float run (float x)
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        // Without this the next block would start from the state as it was before this one.
        void storeInto (FilterState& state) const
        {
            state.s1 = z1;
            state.s2 = z2;
        }
    };

    auto& airState = airLowPass[(size_t) tap];
    auto& lowState = tapLowPass[(size_t) tap];
    auto& highState = tapHighPass[(size_t) tap];
    Section air (airCoefficients[(size_t) tap]->getRawCoefficients(), airState);
    Section low (lowPassCoefficients->getRawCoefficients(), lowState);
    Section high (highPassCoefficients->getRawCoefficients(), highState);
    for (int n = 0; n < numSamples; ++n)
        samples[n] = high.run (low.run (air.run (samples[n])));
    air.storeInto (airState);
    low.storeInto (lowState);
    high.storeInto (highState);
}

void TapFilterBank::updateAirAbsorption (int tap, double sampleRate, float distance, bool enabled, bool moved, bool changed)
{
    // One flag serves all taps and is set before the early return, so a still object's call also
    // passes the switch on to the process calls.
    airOn = enabled;

    if (! enabled || ! (moved || changed))
        return;

    auto& cutoff = airCutoffs[(size_t) tap];
    // From 20000 Hz at distance 1 the target is about 901 Hz, so the first step lands near 16180
    // Hz.
    cutoff += airGlidePerBlock * (airAbsorptionTargetHz (distance) - cutoff);
    *airCoefficients[(size_t) tap] = makeLowPass (sampleRate, cutoff, butterworthQ);
}

// Leaves the tap's corner and filter state alone: the next step of updateAirAbsorption glides on
// from the corner held before.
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

// -1 is further than either threshold from any corner or resonance of 0 or more, so the next
// refresh recomputes both sets even if no glide has moved.
void TapFilterBank::invalidate()
{
    appliedLowPass.store (-1.0f, std::memory_order_relaxed);
    appliedHighPass.store (-1.0f, std::memory_order_relaxed);
    appliedLowPassQ.store (-1.0f, std::memory_order_relaxed);
    appliedHighPassQ.store (-1.0f, std::memory_order_relaxed);
}

// Distance 0.5 gives about 9214 Hz and distance 1 about 901 Hz; the 500 Hz floor takes effect only
// beyond a distance of about 1.09.
float TapFilterBank::airAbsorptionTargetHz (float distance)
{
    return juce::jlimit (airMinimumHz, airMaximumHz, airMaximumHz * std::exp (-airCurve * distance * distance));
}

float TapFilterBank::limitCornerHz (double sampleRate, float cornerHz)
{
    const auto highest = static_cast<float> (sampleRate * highestCornerPerSampleRate);
    // At 32 kHz the upper limit is 15680 Hz, so a 20 kHz request is lowered to that. The jmax
    // keeps the upper limit from falling below the lower one at very small rates: at rate 0 both
    // are 20 Hz.
    return juce::jlimit (lowestCornerHz, juce::jmax (lowestCornerHz, highest), cornerHz);
}

float TapFilterBank::getAirCutoffHz (int tap) const
{
    return airCutoffs[(size_t) tap];
}

// Allocates nothing, since the values come back in a fixed-size array. The corner is limited here,
// so callers pass and remember the unlimited one.
TapFilterBank::BiquadValues TapFilterBank::makeLowPass (double sampleRate, float cornerHz, float q)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitCornerHz (sampleRate, cornerHz), juce::jmax (lowestQ, q));
}

// Has the same signature as makeLowPass, so that refresh can take either as its make argument.
TapFilterBank::BiquadValues TapFilterBank::makeHighPass (double sampleRate, float cornerHz, float q)
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, limitCornerHz (sampleRate, cornerHz), juce::jmax (lowestQ, q));
}
