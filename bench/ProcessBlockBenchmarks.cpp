#include "processor/MorvaneProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// processBlock at 48 kHz in blocks of 512 with all twelve taps on and moving, per render path,
// with pitch shifting off and with every tap shifted. The counter "realtime" is seconds of audio
// per second of CPU; its inverse is the CPU share of one core the path needs.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int hrtfProfile = 5;

struct PathSetup
{
    int format;
    int width;
    int algorithm;
    bool hrtf;
};

void setParameter (MorvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<MorvaneProcessor> makeProcessor (const PathSetup& setup, bool pitchShifted)
{
    // Built as the VST3 wrapper builds it, so that any bus width is accepted.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<MorvaneProcessor> (false);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (setup.width));
    processor->setBusesLayout (layout);

    processor->configOutputFormat = setup.format;
    processor->configAlgorithm = setup.algorithm;
    for (int i = 0; i < MorvaneProcessor::numObjects; ++i)
    {
        const auto object = [&] (const char* field, float value) {
            setParameter (*processor, ParameterLayout::objectParameterId (i, field), value);
        };
        object ("enabled", 1.0f);
        object ("azimuth", -165.0f + 30.0f * (float) i);
        object ("distance", 0.2f + 0.05f * (float) i);
        object ("trajectoryShape", (float) (1 + i % 13));
        object ("trajectorySpeed", 0.5f + 0.2f * (float) i);
        object ("dopplerAmount", 0.5f);
        object ("pitchShift", pitchShifted ? (float) (i % 2 == 0 ? 3 + i / 2 : -3 - i / 2) : 0.0f);
    }
    setParameter (*processor, "delayTime", 150.0f);

    processor->prepareToPlay (sampleRate, blockSize);

    if (setup.hrtf)
    {
        auto& renderer = processor->hrtfRenderers[1];
        renderer.prepare (sampleRate, blockSize);
        renderer.loadProfile (hrtfProfile);
        processor->activeHrtfRenderer.store (1, std::memory_order_release);
    }
    return processor;
}

void processBlockBenchmark (benchmark::State& state, PathSetup setup)
{
    const auto pitchShifted = state.range (0) != 0;
    auto processor = makeProcessor (setup, pitchShifted);
    if (setup.hrtf && ! processor->hrtfRenderers[1].hasDataSet())
    {
        state.SkipWithError ("the HRTF data set did not load");
        return;
    }

    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            input.setSample (c, n, 0.3f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (std::max (2, setup.width), blockSize);
    juce::MidiBuffer midi;
    const auto runBlock = [&] {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, blockSize);
        processor->processBlock (buffer, midi);
    };

    // Past the shifters' start-up and the renderer crossfade, so that every tap is heard.
    for (int block = 0; block < 200; ++block)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    processor->releaseResources();
}
} // namespace

BENCHMARK_CAPTURE (processBlockBenchmark, BinauralHeadModel, PathSetup { 0, 2, 1, false })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, BinauralHrtf, PathSetup { 0, 2, 1, true })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, Stereo, PathSetup { 1, 2, 7, false })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, Atmos714Vbap, PathSetup { 12, 12, 5, false })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, Atmos916Mdap, PathSetup { 15, 16, 4, false })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, Atmos916Ambisonics, PathSetup { 15, 16, 0, false })->Arg (0)->Arg (1);
BENCHMARK_CAPTURE (processBlockBenchmark, Ambisonics6thOrder, PathSetup { 22, 49, 1, false })->Arg (0)->Arg (1);
