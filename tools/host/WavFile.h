#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads and writes whole WAV files for the headless host. Audio is kept as float samples in
// [-1, 1] per channel; files are written as 32-bit IEEE float. Either thread, no shared state.
class WavFile
{
public:
    struct Contents
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
    };

    // Nothing, with the reason in `error`, when the file is missing or not a readable WAV.
    static std::optional<Contents> read (const juce::File& file, juce::String& error);

    // Replaces the file. False, with the reason in `error`, when it cannot be written.
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                       juce::String& error);

private:
    static constexpr int bitsPerSample = 32;
};
