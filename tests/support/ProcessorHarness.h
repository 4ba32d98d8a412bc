#pragma once

#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

// A processor driven directly, as a host would: buses of the given widths, a playing transport,
// blocks of a fixed size. Widths the plug-in only accepts from the VST3 wrapper (one output
// channel, no input) are set with the wrapper type the processor is built under.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (int outputChannels = 2, int inputChannels = 2)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<MorvaneProcessor> (false);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputChannels == 0   ? juce::AudioChannelSet::disabled()
                               : inputChannels == 1 ? juce::AudioChannelSet::mono()
                                                    : juce::AudioChannelSet::discreteChannels (inputChannels));
        layout.outputBuses.add (outputChannels == 1 ? juce::AudioChannelSet::mono()
                                                    : juce::AudioChannelSet::discreteChannels (outputChannels));
        layoutAccepted = processor->setBusesLayout (layout);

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
        EXPECT_TRUE (layoutAccepted) << "the bus layout was refused";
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

    // Runs `input` (its first channels feed the input bus; missing ones are silent) in blocks of
    // blockSize and returns the output bus's channels, as long as the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize)
    {
        const auto numSamples = input.getNumSamples();
        const auto outputs = processor->getTotalNumOutputChannels();
        const auto inputs = std::min (processor->getTotalNumInputChannels(), input.getNumChannels());
        juce::AudioBuffer<float> output (outputs, numSamples);
        juce::AudioBuffer<float> buffer (bufferChannels(), blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto count = std::min (blockSize, numSamples - start);
            buffer.setSize (bufferChannels(), count, false, false, true);
            buffer.clear();
            for (int c = 0; c < inputs; ++c)
                buffer.copyFrom (c, 0, input, c, start, count);

            processBlock (buffer);

            for (int c = 0; c < outputs; ++c)
                output.copyFrom (c, start, buffer, c, 0, count);
        }
        return output;
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input) { return render (input, preparedBlockSize); }

    // numSamples of silence in.
    juce::AudioBuffer<float> renderSilence (int numSamples)
    {
        juce::AudioBuffer<float> silence (2, numSamples);
        silence.clear();
        return render (silence);
    }

    std::unique_ptr<MorvaneProcessor> processor;
    bool layoutAccepted = false;
    TestPlayHead playHead;
    double sampleRate = 48000.0;
    int preparedBlockSize = 512;
};

// Peak magnitude of one channel over samples from .. to - 1.
inline float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int from = 0, int to = -1)
{
    const auto end = to < 0 ? buffer.getNumSamples() : std::min (to, buffer.getNumSamples());
    return end > from ? buffer.getMagnitude (channel, from, end - from) : 0.0f;
}
