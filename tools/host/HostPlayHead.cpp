/*
 * Keeps the transport position as a sample count and derives seconds, quarter notes and bars from
 * it on each query, so a new tempo or sample rate reinterprets the whole position from zero.
 */
#include "tools/host/HostPlayHead.h"

void HostPlayHead::setSampleRate (double newSampleRate)
{
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
}

void HostPlayHead::setPlaying (bool shouldBePlaying)
{
    playing = shouldBePlaying;
}

void HostPlayHead::setTempo (double beatsPerMinute)
{
    jassert (beatsPerMinute > 0.0);
    bpm = beatsPerMinute;
}

void HostPlayHead::setPositionSamples (juce::int64 newPositionSamples)
{
    positionSamples = newPositionSamples;
}

void HostPlayHead::advance (int numSamples)
{
    if (playing)
        positionSamples += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    const auto seconds = (double) positionSamples / sampleRate;
    const auto quarterNotes = seconds * bpm / 60.0;
    // Rounds down to whole bars: 120000 samples at 48 kHz and 120 bpm are 2.5 s or 5 quarter
    // notes, so bar 1, starting at quarter note 4.
    const auto bars = std::floor (quarterNotes / beatsPerBar);

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (positionSamples);
    info.setTimeInSeconds (seconds);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    info.setPpqPosition (quarterNotes);
    info.setPpqPositionOfLastBarStart (bars * beatsPerBar);
    info.setBarCount ((juce::int64) bars);
    return info;
}
