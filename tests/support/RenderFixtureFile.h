#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// A stored render: the magic "MVRF", then the channel count and the sample count as little-endian
// 32-bit integers, then every channel's samples one channel after the other as little-endian
// 32-bit floats.
namespace RenderFixtureFile
{
bool write (const juce::File& file, const juce::AudioBuffer<float>& render);
// Nothing if the file is absent or not a render.
std::optional<juce::AudioBuffer<float>> read (const juce::File& file);
} // namespace RenderFixtureFile
