#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Test signals that the headless host feeds to a plug-in instead of a WAV file. Every channel
// carries the same signal; the impulse is one sample at the amplitude at sample 0, the noise is
// uniform in [-amplitude, amplitude] and repeats exactly for the same seed. The pluck is a short
// plucked-string phrase (eight notes over two seconds, then silence for the echoes), peaking below
// the amplitude.
class SignalGenerator
{
public:
    enum class Kind
    {
        impulse,
        sine,
        noise,
        silence,
        pluck
    };

    struct Settings
    {
        Kind kind = Kind::impulse;
        float amplitude = 0.5f;
        double frequencyHz = 1000.0;
        juce::int64 seed = 1;
    };

    // "impulse", "sine", "noise", "silence" or "pluck".
    static std::optional<Kind> kindFromName (const juce::String& name);
    static juce::String nameOf (Kind kind);

    // A buffer of numChannels x numSamples holding the signal at the given rate.
    static juce::AudioBuffer<float> generate (const Settings& settings, int numChannels, int numSamples,
                                              double sampleRate);

private:
    static void addPluckedPhrase (float* samples, int numSamples, double sampleRate, float amplitude, juce::int64 seed);
};
