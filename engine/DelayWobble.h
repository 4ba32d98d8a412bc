#pragma once

#include <array>

// The wobble that modulates the delay time: four sines at 1.5, 3.7, 5.9 and 8.1 Hz whose weights
// (always summing to 1) the morph moves from the slowest to the fastest. At full depth the delay
// swings by at most ±0.6 %. prepare runs on a non-audio thread, the rest on the audio thread.
class DelayWobble
{
public:
    static constexpr int numSines = 4;
    static constexpr float maximumSwing = 0.006f;

    void prepare (double sampleRate);
    void reset();

    // Advances one sample and returns the factor for the delay time: 1 + 0.006 × L × depth.
    // depth 0..1, morph 0..100. At depth 0 or below the phases stand still and the factor is 1.
    float nextFactor (float depth, float morph);
    // nextFactor for each sample of a block in turn (its sines within 2e-7 of std::sin),
    // multiplied into values[n]; depths[n] is sample n's depth.
    void scaleBlock (const float* depths, float morph, float* values, int numSamples);

    const std::array<float, numSines>& getPhases() const { return wobblePhases; }

private:
    std::array<float, numSines> wobblePhases {};
    float samplePeriod = 1.0f / 44100.0f;
};
