#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Every filter of the delay that the user controls: the global low-pass and high-pass pair, run
// once in the feedback path (processGlobal) and once on every tap (processTap), and one
// air-absorption low-pass per object whose corner falls with the object's distance (processAir).
// The user's corners and resonances glide from block to block; coefficients are recomputed only
// when a glide has moved enough, always into coefficient objects made at construction, so the
// audio thread never allocates.
//
// Threads: prepare on the message thread while the audio thread is stopped; update,
// updateAirAbsorption, the process calls, reset, resetGlobal and resetAirFilter on the audio
// thread; setSmoothedValues and invalidate on the message thread while audio may run (a preset
// load), which is why the glide values are relaxed atomics. Frequencies in Hz, taps 0..11.
class TapFilterBank
{
public:
    static constexpr int numTaps = 12;

    TapFilterBank();

    // Clears every filter, makes the neutral 20 kHz low-pass for this rate, gives it to every
    // air filter and puts every air corner at 20 kHz. Leaves the glides alone: call invalidate
    // afterwards so that the next update computes the user filters for the new rate.
    void prepare (double sampleRate);

    // Once per block: glides the four user values 30 % toward their targets and recomputes the
    // shared low-pass and high-pass coefficients when a glide moved. The coefficients follow the
    // knobs even while the filters are switched off, so switching on takes effect at once.
    void update (double sampleRate, float lowPassHz, float highPassHz, float lowPassQ, float highPassQ, bool enabled);

    // Clears the state of all 38 filters; coefficients stay.
    void reset();
    // Clears the state of the two feedback-path filters (after a non-finite feedback sample).
    void resetGlobal();

    // Per sample. x unchanged while the user filters are off, else high-pass(low-pass(x)).
    float processGlobal (float x)
    {
        if (bypass)
            return x;
        return globalHighPass.processSample (highPassCoefficients->getRawCoefficients(),
                                             globalLowPass.processSample (lowPassCoefficients->getRawCoefficients(), x));
    }
    // True while the user filters are off: processGlobal and processTap pass x unchanged.
    bool userFiltersOff() const { return bypass; }
    float processTap (int tap, float x);
    // Per sample. The object's air low-pass while air absorption is on, else x unchanged.
    float processAir (int tap, float x);
    // processTap and processAir over a block, in place.
    void processTapBlock (int tap, float* samples, int numSamples);
    void processAirBlock (int tap, float* samples, int numSamples);
    // processAirBlock, then processTapBlock, in one pass: the filters' recursions overlap.
    void processAirAndTapBlock (int tap, float* samples, int numSamples);

    // Once per block for every sounding object. Only while enabled and when the object moved
    // or the switch just changed does its corner take one 20 % step toward the corner for its
    // distance (0..1); a still object keeps its filter.
    void updateAirAbsorption (int tap, double sampleRate, float distance, bool enabled, bool moved, bool changed);

    // The object's air filter becomes the neutral 20 kHz low-pass (the object fell silent).
    void resetAirFilter (int tap);

    // Jumps the four glides to a preset's values; with invalidate the next block applies them.
    void setSmoothedValues (float lowPassHz, float highPassHz, float lowPassQ, float highPassQ);
    // Forgets which values the current coefficients were computed for.
    void invalidate();

    // Corner for an object at this distance (0..1), before gliding: 20 kHz · e^(-3.1 d²),
    // clamped to 500..20000 Hz.
    static float airAbsorptionTargetHz (float distance);

    // The corner that the coefficients are computed for: the requested one, kept between the
    // lowest knob value (20 Hz) and a small margin under Nyquist, where the bilinear biquad is
    // stable; 20 kHz passes unchanged from about 40.8 kHz up. Resonances below the knob's 0.1
    // are raised to it the same way.
    static float limitCornerHz (double sampleRate, float cornerHz);

    bool isBypassed() const { return bypass; }
    bool isAirOn() const { return airOn; }
    float getAirCutoffHz (int tap) const;
    float getSmoothedLowPassHz() const { return smoothedLowPass.load (std::memory_order_relaxed); }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using BiquadValues = std::array<float, 6>;

    // One filter's state (transposed direct form II); the coefficients are shared.
    struct FilterState
    {
        float s1 = 0.0f, s2 = 0.0f;

        // c: the normalised (b0, b1, b2, a1, a2) of a second-order coefficient object.
        float processSample (const float* c, float x)
        {
            const auto y = c[0] * x + s1;
            s1 = c[1] * x - c[3] * y + s2;
            s2 = c[2] * x - c[4] * y;
            return y;
        }

        void processBlock (const float* c, float* samples, int numSamples);
    };

    static BiquadValues makeLowPass (double sampleRate, float cornerHz, float q);
    static BiquadValues makeHighPass (double sampleRate, float cornerHz, float q);

    FilterState globalLowPass, globalHighPass;
    std::array<FilterState, numTaps> tapLowPass, tapHighPass;
    std::array<FilterState, numTaps> airLowPass;

    // Shared by globalLowPass and every tapLowPass (likewise the high-pass); rewritten in place.
    Coefficients::Ptr lowPassCoefficients, highPassCoefficients;
    // One per air filter, rewritten in place.
    std::array<Coefficients::Ptr, numTaps> airCoefficients;
    // The 20 kHz Butterworth low-pass for the prepared rate, as (b0, b1, b2, a0, a1, a2).
    BiquadValues neutralCoefficients {};

    std::array<float, numTaps> airCutoffs {};

    std::atomic<float> smoothedLowPass { 20000.0f };
    std::atomic<float> smoothedHighPass { 20.0f };
    std::atomic<float> smoothedLowPassQ { 0.707f };
    std::atomic<float> smoothedHighPassQ { 0.707f };

    std::atomic<float> appliedLowPass { -1.0f };
    std::atomic<float> appliedHighPass { -1.0f };
    std::atomic<float> appliedLowPassQ { -1.0f };
    std::atomic<float> appliedHighPassQ { -1.0f };

    bool bypass = true;
    bool airOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapFilterBank)
};
