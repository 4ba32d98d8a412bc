#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Tiny signal helpers shared by the tests. Buffers are channels x samples; every generator
// writes the same signal into each channel.
namespace Signals
{
// One sample of `amplitude` at `position`, silence elsewhere.
juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position = 0, float amplitude = 1.0f);
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequencyHz, double sampleRate,
                               float amplitude = 1.0f);
// Uniform white noise in [-amplitude, amplitude]; the same seed gives the same samples.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float amplitude = 1.0f);

// Largest magnitude over all channels (a non-finite sample counts as infinite).
float peak (const juce::AudioBuffer<float>& buffer);
// Root mean square of one channel.
float rms (const juce::AudioBuffer<float>& buffer, int channel);
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace Signals
