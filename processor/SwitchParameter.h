#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// An on/off host parameter whose value is exactly 0 or 1. The framework's bool parameter keeps
// the raw float a host handed it (0.87, say) and reports it back, while its state restore skips a
// value that rounds the same: a restored switch could then report a value that was never saved.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    float getValue() const override;
};
