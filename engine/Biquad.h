#pragma once

// A second-order IIR filter (transposed direct form II) with its own coefficients, for the fixed
// and re-tuned filters of the render paths. Unlike the framework's IIR filter it never allocates,
// also not when the coefficients change from second to first order, so it can be re-tuned on the
// audio thread. Coefficients are normalised (a0 = 1).
class Biquad
{
public:
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

        // Second-order Butterworth low-pass at cornerHz.
        static Coefficients butterworthLowPass (double sampleRate, double cornerHz);
        // Second-order all-pass at centreHz with Q = 1/√2: unit gain at every frequency.
        static Coefficients allPass (double sampleRate, double centreHz);
        // First-order section, numerator (b0, b1), denominator (1, a1).
        static Coefficients firstOrder (float b0, float b1, float a1);
    };

    void setCoefficients (const Coefficients& newCoefficients) { coefficients = newCoefficients; }
    const Coefficients& getCoefficients() const { return coefficients; }

    void reset()
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    float processSample (float x)
    {
        const auto y = coefficients.b0 * x + s1;
        s1 = coefficients.b1 * x - coefficients.a1 * y + s2;
        s2 = coefficients.b2 * x - coefficients.a2 * y;
        return y;
    }

    // The state, for code that runs several filters side by side.
    void getState (float& state1, float& state2) const
    {
        state1 = s1;
        state2 = s2;
    }
    void setState (float state1, float state2)
    {
        s1 = state1;
        s2 = state2;
    }

private:
    Coefficients coefficients;
    float s1 = 0.0f, s2 = 0.0f;
};
