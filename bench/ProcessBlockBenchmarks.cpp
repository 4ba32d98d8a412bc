/*
 * Builds a table of render paths and registers one benchmark for each entry before main runs. A
 * run creates and configures a processor for its case, warms it up untimed, then times blocks that
 * all start from the same stored noise. Bus layout, configuration and parameters are set before
 * prepareToPlay, and an HRTF data set is loaded after it.
 */
#include "processor/MorvaneProcessor.h"

#include "engine/HrtfProfiles.h"
#include "engine/TrajectoryShape.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// processBlock at 48 kHz with all twelve taps on, moving on 1 Hz circles with full Doppler, noise
// in, per render path, with pitch shifting off and with every tap shifted. The counter "core%" is
// the share of one core the path needs (CPU seconds per second of audio, in percent); "realtime"
// is its inverse, seconds of audio per CPU second. The label gives the block size, the HRTF data
// set and the build type.
namespace
{
constexpr double sampleRate = 48000.0;
// Past the shifters' start-up and the renderer crossfade, so that every tap is heard.
constexpr double warmUpSeconds = 0.5;

struct PathCase
{
    std::string name;
    int format;
    // Output channels of the bus; the processing buffer has at least two, because the stereo input
    // is passed in it as well.
    int width;
    int algorithm;
    int hrtfProfile; // 0: not an HRTF path
    int blockSize;
    bool pitchShifted;
};

// Takes the value in the parameter's own units and converts it to the 0..1 range that
// setValueNotifyingHost expects. The id must name an existing parameter.
void setParameter (MorvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<MorvaneProcessor> makeProcessor (const PathCase& c)
{
    // Built as the VST3 wrapper builds it, so that any bus width is accepted.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<MorvaneProcessor> (false);
    // Put back at once, so that a processor constructed later does not inherit the VST3 type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (c.width));
    processor->setBusesLayout (layout);

    processor->configOutputFormat = c.format;
    processor->configAlgorithm = c.algorithm;
    processor->configHrtfProfile = c.hrtfProfile;
    for (int i = 0; i < MorvaneProcessor::numObjects; ++i)
    {
        const auto object = [&] (const char* field, float value) {
            setParameter (*processor, ParameterLayout::objectParameterId (i, field), value);
        };
        object ("enabled", 1.0f);
        // Spreads the objects evenly from -165 to 165 degrees, while elevation cycles through -20,
        // 0, 20 and 40.
        object ("azimuth", -165.0f + 30.0f * (float) i);
        object ("elevation", (float) ((i % 4) * 20 - 20));
        object ("distance", 0.2f + 0.05f * (float) i);
        object ("trajectoryShape", (float) TrajectoryShape::circle);
        object ("trajectorySpeed", 1.0f);
        object ("dopplerAmount", 1.0f);
        // Even objects shift up by 3 to 8 and odd ones down by 3 to 8, so no shifted tap gets
        // zero: object 4 gets 5, object 5 gets -5.
        object ("pitchShift", c.pitchShifted ? (float) (i % 2 == 0 ? 3 + i / 2 : -3 - i / 2) : 0.0f);
    }
    setParameter (*processor, "delayTime", 150.0f);

    processor->prepareToPlay (sampleRate, c.blockSize);

    if (c.hrtfProfile != 0)
    {
        auto& renderer = processor->hrtfRenderers[1];
        renderer.prepare (sampleRate, c.blockSize);
        renderer.loadProfile (c.hrtfProfile);
        // Stored last and with release order, so a thread that reads the index with acquire also
        // sees the prepared and loaded renderer.
        processor->activeHrtfRenderer.store (1, std::memory_order_release);
    }
    return processor;
}

void processBlockBenchmark (benchmark::State& state, const PathCase& c)
{
    auto processor = makeProcessor (c);
    if (c.hrtfProfile != 0 && ! processor->hrtfRenderers[1].hasDataSet())
    {
        state.SkipWithError ("the HRTF data set is not in this build");
        return;
    }

    juce::AudioBuffer<float> input (2, c.blockSize);
    // The fixed seed gives every case the same noise, within ±0.3.
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < c.blockSize; ++n)
            input.setSample (ch, n, 0.3f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (std::max (2, c.width), c.blockSize);
    juce::MidiBuffer midi;
    const auto runBlock = [&] {
        // processBlock writes its output over the input, so the noise is copied in again for each
        // block, inside the timing.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, c.blockSize);
        processor->processBlock (buffer, midi);
    };

    // The cast applies before the division: 24000 samples make 46 whole blocks of 512, or 375 of
    // 64.
    for (int block = 0; block < (int) (warmUpSeconds * sampleRate) / c.blockSize; ++block)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto blockSeconds = c.blockSize / sampleRate;
    state.counters["realtime"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    // The inverted rate is 100 * CPU time / audio time. A 512-sample block lasts 10.67 ms, so
    // spending 0.533 ms on it reads as 5 %, and as 20 in the realtime counter.
    state.counters["core%"] = benchmark::Counter (blockSeconds / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel ("block " + std::to_string (c.blockSize)
                    + (c.hrtfProfile != 0 ? ", data set " + std::to_string (c.hrtfProfile) + " " + hrtfProfiles[(size_t) c.hrtfProfile].name : "")
                    + ", " + MORVANE_BUILD_TYPE);
    processor->releaseResources();
}

std::vector<PathCase> pathCases()
{
    const char* algorithmNames[] = { "Ambisonic", "ConstantPower", "Dbap", "Knn", "Mdap", "Vbap", "Vbip" };

    std::vector<PathCase> unshifted;
    unshifted.push_back ({ "Ambisonics3rdOrder", 19, 16, 1, 0, 512, false });
    // The algorithm number also indexes algorithmNames, so this bound and the array's length must
    // change together.
    for (int algorithm = 0; algorithm < 7; ++algorithm)
        unshifted.push_back ({ std::string ("Atmos714") + algorithmNames[algorithm], 12, 12, algorithm, 0, 512, false });
    for (int algorithm = 0; algorithm < 7; ++algorithm)
        unshifted.push_back ({ std::string ("Atmos916") + algorithmNames[algorithm], 15, 16, algorithm, 0, 512, false });
    unshifted.push_back ({ "BinauralHeadModel", 0, 2, 1, 0, 512, false });
    unshifted.push_back ({ "StereoEqualPower", 1, 2, 7, 0, 512, false });
    for (int profile = 1; profile < numHrtfProfiles; ++profile)
        unshifted.push_back ({ "BinauralHrtf" + std::to_string (profile), 0, 2, 1, profile, 512, false });
    unshifted.push_back ({ "Ambisonics6thOrder", 22, 49, 1, 0, 512, false });

    // The 64-sample runs go into the copy only; the loop below walks the unshifted list, so they
    // get no pitch-shifted twin.
    auto cases = unshifted;
    for (int profile = 1; profile < numHrtfProfiles; ++profile)
        cases.push_back ({ "BinauralHrtf" + std::to_string (profile), 0, 2, 1, profile, 64, false });
    for (auto c : unshifted)
    {
        c.name += "PitchShifted";
        c.pitchShifted = true;
        cases.push_back (c);
    }
    return cases;
}

// Exists for its initialiser, which registers the cases during static initialisation. Each
// benchmark holds its own copy of its case, since the vector is gone when they run. The block size
// in the name separates BinauralHrtf1/512 from BinauralHrtf1/64.
const bool registered = [] {
    for (const auto& c : pathCases())
        benchmark::RegisterBenchmark (("processBlock/" + c.name + "/" + std::to_string (c.blockSize)).c_str(), processBlockBenchmark, c);
    return true;
}();
} // namespace
