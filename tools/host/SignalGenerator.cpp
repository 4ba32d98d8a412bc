/*
 * Writes a chosen test signal into the first channel of a cleared buffer and copies it to the
 * others. Random signals draw from a generator seeded by the settings, so equal settings, length
 * and rate give equal samples. One name table serves both directions of the conversion between
 * kinds and their command-line names.
 */
#include "tools/host/SignalGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
struct KindName
{
    SignalGenerator::Kind kind;
    const char* name;
};

// A new kind needs a row here: without one kindFromName() cannot find it and nameOf() returns an
// empty string.
const KindName kindNames[] = {
    { SignalGenerator::Kind::impulse, "impulse" },
    { SignalGenerator::Kind::sine, "sine" },
    { SignalGenerator::Kind::noise, "noise" },
    { SignalGenerator::Kind::silence, "silence" },
    { SignalGenerator::Kind::pluck, "pluck" },
};

// The phrase: an A minor figure in MIDI notes, one every quarter second.
constexpr int phraseNotes[] = { 57, 64, 69, 72, 76, 72, 69, 64 };
constexpr double noteSpacingSeconds = 0.25;
// Karplus-Strong string: the loop's averaging filter and its loss per pass set how long a note rings.
constexpr float stringLoss = 0.996f;
constexpr double ringSeconds = 1.2;
} // namespace

// Adds to `samples` instead of overwriting them, because the notes overlap; the caller must clear
// the buffer first. One generator serves the whole phrase, so each note gets a different burst.
void SignalGenerator::addPluckedPhrase (float* samples, int numSamples, double sampleRate, float amplitude,
                                        juce::int64 seed)
{
    juce::Random random (seed);
    const auto ringSamples = (int) (ringSeconds * sampleRate);
    std::vector<float> loop;

    for (size_t note = 0; note < std::size (phraseNotes); ++note)
    {
        const auto start = (int) std::round ((double) note * noteSpacingSeconds * sampleRate);
        const auto frequency = juce::MidiMessage::getMidiNoteInHertz (phraseNotes[note]);
        // The loop holds one period of the note: note 69 is 440 Hz, which at 48000 Hz gives
        // 109.09, rounded to 109 samples. The minimum of two leaves the averaging a neighbour to
        // work with.
        loop.resize ((size_t) juce::jmax (2, (int) std::round (sampleRate / frequency)));

        // A burst of noise excites the string; the loop's filter then leaves the pitch.
        for (auto& sample : loop)
            sample = 2.0f * random.nextFloat() - 1.0f;

        // Up to five notes ring at once; this gain keeps their sum below the amplitude.
        constexpr float noteGain = 0.6f;
        size_t position = 0;
        // Both limits matter: a short buffer cuts notes off, and a note that starts beyond its end
        // writes nothing.
        for (int i = start; i < juce::jmin (numSamples, start + ringSamples); ++i)
        {
            const auto next = (position + 1) % loop.size();
            const auto out = loop[position];
            // The sample is read out before it is filtered, so the first pass is the raw burst.
            // Each later pass is duller and quieter, because averaging neighbours damps high
            // frequencies most.
            loop[position] = stringLoss * 0.5f * (loop[position] + loop[next]);
            position = next;
            samples[i] += noteGain * amplitude * out;
        }
    }
}

std::optional<SignalGenerator::Kind> SignalGenerator::kindFromName (const juce::String& name)
{
    for (const auto& entry : kindNames)
        if (name == entry.name)
            return entry.kind;

    return std::nullopt;
}

juce::String SignalGenerator::nameOf (Kind kind)
{
    for (const auto& entry : kindNames)
        if (entry.kind == kind)
            return entry.name;

    return {};
}

juce::AudioBuffer<float> SignalGenerator::generate (const Settings& settings, int numChannels, int numSamples,
                                                    double sampleRate)
{
    // Negative sizes become 0, which gives an empty buffer instead of an invalid allocation.
    juce::AudioBuffer<float> buffer (juce::jmax (0, numChannels), juce::jmax (0, numSamples));
    buffer.clear();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return buffer;

    auto* first = buffer.getWritePointer (0);

    switch (settings.kind)
    {
        case Kind::impulse:
            first[0] = settings.amplitude;
            break;

        case Kind::sine:
        {
            // The phase is computed from the sample index rather than accumulated, so rounding
            // errors do not build up. At 1000 Hz and 48000 Hz a cycle takes 48 samples.
            const auto phaseStep = juce::MathConstants<double>::twoPi * settings.frequencyHz / sampleRate;
            for (int i = 0; i < numSamples; ++i)
                first[i] = settings.amplitude * (float) std::sin (phaseStep * i);
            break;
        }

        case Kind::noise:
        {
            juce::Random random (settings.seed);
            // nextFloat() lies in [0, 1), so the bracket spans [-1, 1).
            for (int i = 0; i < numSamples; ++i)
                first[i] = settings.amplitude * (2.0f * random.nextFloat() - 1.0f);
            break;
        }

        case Kind::silence:
            break;

        case Kind::pluck:
            addPluckedPhrase (first, numSamples, sampleRate, settings.amplitude, settings.seed);
            break;
    }

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);

    return buffer;
}
