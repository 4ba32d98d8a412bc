#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The transport that the headless host reports to the plug-in: playing flag, position in
// samples and tempo in beats per minute, 4/4. The render loop advances it after each block; the
// plug-in reads it on the same thread from inside processBlock.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    void setSampleRate (double newSampleRate);
    void setPlaying (bool shouldBePlaying);
    void setTempo (double beatsPerMinute);
    void setPositionSamples (juce::int64 newPositionSamples);

    // Moves the position on by one block, only while playing (a stopped transport stands still).
    void advance (int numSamples);

    bool isPlaying() const noexcept { return playing; }
    double getTempo() const noexcept { return bpm; }
    juce::int64 getPositionSamples() const noexcept { return positionSamples; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    static constexpr int beatsPerBar = 4;

    double sampleRate = 48000.0;
    double bpm = 120.0;
    juce::int64 positionSamples = 0;
    bool playing = true;
};
