#pragma once

#include "processor/MorvaneProcessor.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// A play head whose transport the test sets; the harness advances its time by each block.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    bool playing = true;
    juce::int64 timeInSamples = 0;
    std::optional<double> bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (timeInSamples);
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
};

// Planar audio: one vector per channel.
using Channels = std::vector<std::vector<float>>;

// A processor driven directly, as a host would: buses of the given widths, a playing transport,
// blocks of a fixed size. Widths the plug-in only accepts from the VST3 wrapper (one output
// channel, no input) are set with the wrapper type the processor is built under.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (int outputChannels = 2, int inputChannels = 2)
    {
        const auto previousWrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
        processor = std::make_unique<MorvaneProcessor> (false);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapper;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputChannels == 0   ? juce::AudioChannelSet::disabled()
                               : inputChannels == 1 ? juce::AudioChannelSet::mono()
                                                    : juce::AudioChannelSet::discreteChannels (inputChannels));
        layout.outputBuses.add (outputChannels == 1 ? juce::AudioChannelSet::mono()
                                                    : juce::AudioChannelSet::discreteChannels (outputChannels));
        const auto accepted = processor->setBusesLayout (layout);
        jassert (accepted);
        juce::ignoreUnused (accepted);

        processor->setPlayHead (&playHead);
    }

    ~ProcessorHarness()
    {
        processor->releaseResources();
        processor->setPlayHead (nullptr);
    }

    MorvaneProcessor& operator*() { return *processor; }
    MorvaneProcessor* operator->() { return processor.get(); }

    // A parameter in its own units (ms, dB, degrees...).
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setObject (int objectIndex, const juce::String& field, float value)
    {
        set (ParameterLayout::objectParameterId (objectIndex, field), value);
    }

    // Only the given objects on.
    void enableOnly (std::initializer_list<int> objectIndices)
    {
        for (int i = 0; i < MorvaneProcessor::numObjects; ++i)
            setObject (i, "enabled", 0.0f);
        for (const auto i : objectIndices)
            setObject (i, "enabled", 1.0f);
    }

    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        preparedBlockSize = blockSize;
        processor->prepareToPlay (rate, blockSize);
    }

    int bufferChannels() const
    {
        return std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    }

    // One block: the input channels in, every buffer channel out (as the host would see them).
    void processBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        if (playHead.playing)
            playHead.timeInSamples += buffer.getNumSamples();
    }

    // Runs numSamples samples of input (missing channels and samples are silence) in blocks of
    // blockSize and returns the output channels.
    Channels render (const Channels& input, int numSamples, int blockSize)
    {
        const auto outputs = processor->getTotalNumOutputChannels();
        const auto inputs = processor->getTotalNumInputChannels();
        Channels output ((size_t) outputs, std::vector<float> ((size_t) numSamples, 0.0f));
        juce::AudioBuffer<float> buffer (bufferChannels(), blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto count = std::min (blockSize, numSamples - start);
            buffer.setSize (bufferChannels(), count, false, false, true);
            buffer.clear();
            for (int c = 0; c < std::min (inputs, (int) input.size()); ++c)
                for (int n = 0; n < count; ++n)
                    if ((size_t) (start + n) < input[(size_t) c].size())
                        buffer.setSample (c, n, input[(size_t) c][(size_t) (start + n)]);

            processBlock (buffer);

            for (int c = 0; c < outputs; ++c)
                std::copy_n (buffer.getReadPointer (c), count, output[(size_t) c].begin() + start);
        }
        return output;
    }

    Channels render (const Channels& input, int numSamples) { return render (input, numSamples, preparedBlockSize); }

    std::unique_ptr<MorvaneProcessor> processor;
    TestPlayHead playHead;
    double sampleRate = 48000.0;
    int preparedBlockSize = 512;
};

// A stereo input of numSamples samples with one impulse on both sides.
inline Channels stereoImpulse (int numSamples, int at, float amplitude)
{
    Channels input (2, std::vector<float> ((size_t) numSamples, 0.0f));
    input[0][(size_t) at] = amplitude;
    input[1][(size_t) at] = amplitude;
    return input;
}

// Reproducible noise in -amplitude..amplitude on every channel.
inline Channels noise (int channels, int numSamples, float amplitude, juce::int64 seed = 1234)
{
    juce::Random random (seed);
    Channels signal ((size_t) channels, std::vector<float> ((size_t) numSamples));
    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return signal;
}

inline float peakOf (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t n = from; n < std::min (to, samples.size()); ++n)
        peak = std::max (peak, std::abs (samples[n]));
    return peak;
}

inline double energyOf (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    double energy = 0.0;
    for (size_t n = from; n < std::min (to, samples.size()); ++n)
        energy += (double) samples[n] * samples[n];
    return energy;
}

inline bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (const auto sample : channel)
            if (! std::isfinite (sample))
                return false;
    return true;
}
