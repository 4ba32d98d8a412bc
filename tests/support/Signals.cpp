/*
 * Builds test signals in new buffers and measures buffers handed in by the caller. sine and noise
 * compute channel 0 and copy it to the others, so the channels match exactly and noise draws one
 * random value per sample whatever the channel count.
 */
#include "Signals.h"

#include <cmath>
#include <limits>

namespace
{
void copyFirstChannelToTheOthers (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}
} // namespace

namespace Signals
{
juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    // A position outside 0 to numSamples - 1 leaves the buffer silent.
    for (int channel = 0; channel < numChannels; ++channel)
        if (juce::isPositiveAndBelow (position, numSamples))
            buffer.setSample (channel, position, amplitude);
    return buffer;
}

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    if (numChannels == 0)
        return buffer;

    // Radians per sample: 1000 Hz at a rate of 48000 gives a period of 48 samples, with the first
    // peak at sample 12. Multiplying by i keeps rounding errors from adding up.
    const auto phaseStep = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, amplitude * (float) std::sin (phaseStep * i));

    copyFirstChannelToTheOthers (buffer);
    return buffer;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    if (numChannels == 0)
        return buffer;

    juce::Random random (seed);
    // nextFloat lies in [0, 1), so 0 maps to -amplitude and 0.5 to silence.
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    copyFirstChannelToTheOthers (buffer);
    return buffer;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (channel, i);
            // Infinity, once stored, survives the later jmax calls, so a single NaN settles the
            // result.
            result = std::isfinite (sample) ? juce::jmax (result, std::abs (sample)) : std::numeric_limits<float>::infinity();
        }
    }
    return result;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    // An empty buffer counts as silent.
    return buffer.getNumSamples() > 0 ? buffer.getRMSLevel (channel, 0, buffer.getNumSamples()) : 0.0f;
}

// Stops at the first NaN or infinity; an empty buffer passes.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}
} // namespace Signals
