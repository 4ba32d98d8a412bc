#include "tools/host/SignalGenerator.h"

namespace
{
struct KindName
{
    SignalGenerator::Kind kind;
    const char* name;
};

const KindName kindNames[] = {
    { SignalGenerator::Kind::impulse, "impulse" },
    { SignalGenerator::Kind::sine, "sine" },
    { SignalGenerator::Kind::noise, "noise" },
    { SignalGenerator::Kind::silence, "silence" },
};
} // namespace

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
            const auto phaseStep = juce::MathConstants<double>::twoPi * settings.frequencyHz / sampleRate;
            for (int i = 0; i < numSamples; ++i)
                first[i] = settings.amplitude * (float) std::sin (phaseStep * i);
            break;
        }

        case Kind::noise:
        {
            juce::Random random (settings.seed);
            for (int i = 0; i < numSamples; ++i)
                first[i] = settings.amplitude * (2.0f * random.nextFloat() - 1.0f);
            break;
        }

        case Kind::silence:
            break;
    }

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);

    return buffer;
}
