/*
 * Multiplies delay times by a slow wobble built from four sines whose phases persist from call to
 * call. nextFactor advances the phases by one sample; scaleBlock does the same work for a block
 * and falls back on nextFactor in chunks where the depth is not above 0 throughout. Both step the
 * phases alike, so a block can change between the two paths from chunk to chunk. prepare sets the
 * sample period behind each step; until then 44100 Hz is assumed.
 */
#include "engine/DelayWobble.h"

#include "engine/PhaseMath.h"

#include <algorithm>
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

// The weights sum to 1 and their changes to 0, so the sum holds at any morph: at 100 the weights
// are 0.05, 0.1, 0.3 and 0.55.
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
        // Phases count turns from 0 to 1; one subtraction is enough because a step is far below 1
        // at audio rates (at most 8.1 / 44100 at 44.1 kHz).
        if (phase >= 1.0f)
            phase -= 1.0f;

        sum += (wobbleSines[k].weight + wobbleSines[k].weightPerMorph * morph) * std::sin (twoPi * phase);
    }

    return 1.0f + maximumSwing * sum * depth;
}

void DelayWobble::scaleBlock (const float* depths, float morph, float* values, int numSamples)
{
    std::array<float, numSines> weights {}, steps {};
    for (size_t k = 0; k < wobbleSines.size(); ++k)
    {
        weights[k] = wobbleSines[k].weight + wobbleSines[k].weightPerMorph * morph;
        steps[k] = wobbleSines[k].frequencyHz * samplePeriod;
    }

    constexpr int chunk = 64;
    // Left uninitialised: each chunk fills the first count entries with angles, then replaces them
    // by their sines, before the sum reads them.
    std::array<std::array<float, chunk>, numSines> sines;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto count = std::min (chunk, numSamples - start);
        const auto* depth = depths + start;
        auto* value = values + start;
        if (! std::all_of (depth, depth + count, [] (float d) { return d > 0.0f; }))
        {
            // Where the depth is 0 the factor is 1 and the phases stand still.
            for (int j = 0; j < count; ++j)
                if (depth[j] > 0.0f)
                    value[j] *= nextFactor (depth[j], morph);
            continue;
        }

        // The phases sample by sample, then the sines of the whole chunk in a loop that
        // vectorises (within 2e-7 of std::sin).
        for (size_t k = 0; k < wobbleSines.size(); ++k)
        {
            auto phase = wobblePhases[k];
            for (int j = 0; j < count; ++j)
            {
                phase += steps[k];
                if (phase >= 1.0f)
                    phase -= 1.0f;
                sines[k][(size_t) j] = twoPi * phase;
            }
            wobblePhases[k] = phase;

            for (int j = 0; j < count; ++j)
            {
                float sine, cosine;
                PhaseMath::fastSinCos (sines[k][(size_t) j], sine, cosine);
                sines[k][(size_t) j] = sine;
            }
        }

        for (int j = 0; j < count; ++j)
        {
            float sum = 0.0f;
            for (size_t k = 0; k < wobbleSines.size(); ++k)
                sum += weights[k] * sines[k][(size_t) j];
            value[j] *= 1.0f + maximumSwing * sum * depth[j];
        }
    }
}
