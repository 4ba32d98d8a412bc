#include "engine/DelayWobble.h"

#include <cmath>

namespace
{
// Each sine's frequency and its weight at morph 0, with the weight's change per morph percent.
struct WobbleSine
{
    float frequencyHz;
    float weight;
    float weightPerMorph;
};

constexpr std::array<WobbleSine, DelayWobble::numSines> wobbleSines { {
    { 1.5f, 0.55f, -0.005f },
    { 3.7f, 0.3f, -0.002f },
    { 5.9f, 0.1f, 0.002f },
    { 8.1f, 0.05f, 0.005f },
} };

constexpr float twoPi = 6.2831853f;
} // namespace

void DelayWobble::prepare (double sampleRate)
{
    samplePeriod = (float) (1.0 / sampleRate);
    reset();
}

void DelayWobble::reset()
{
    wobblePhases.fill (0.0f);
}

float DelayWobble::nextFactor (float depth, float morph)
{
    if (depth <= 0.0f)
        return 1.0f;

    float sum = 0.0f;
    for (size_t k = 0; k < wobbleSines.size(); ++k)
    {
        auto& phase = wobblePhases[k];
        phase += wobbleSines[k].frequencyHz * samplePeriod;
        if (phase >= 1.0f)
            phase -= 1.0f;

        sum += (wobbleSines[k].weight + wobbleSines[k].weightPerMorph * morph) * std::sin (twoPi * phase);
    }

    return 1.0f + maximumSwing * sum * depth;
}

void DelayWobble::scaleBlock (const float* depths, float morph, float* values, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
        if (depths[n] > 0.0f) // the factor is 1 otherwise
            values[n] *= nextFactor (depths[n], morph);
}
