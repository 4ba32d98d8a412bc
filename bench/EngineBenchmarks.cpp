/*
 * Times the HRTF renderer and the pitch shifter on their own, outside the processor. Each
 * benchmark allocates its noise and output buffers before the timed loop, so the loop holds little
 * beyond the engine calls. Both finish by turning the block size into the shared realtime counter.
 */
#include "engine/HrtfRenderer.h"
#include "engine/PitchShifter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// Both benchmarks run at 48 kHz; the "realtime" counter is seconds of audio per second of CPU.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numTaps = HrtfRenderer::numTaps;

// A linear congruential generator with a fixed seed, so each call repeats the same samples; the
// unsigned multiply is meant to wrap.
std::vector<float> makeNoise (int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);
    std::uint32_t seed = 17;
    for (auto& s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits map to -1..1, then to ±0.25. The first seed, 1042201148, gives 4071098 /
        // 8388608 - 1 = -0.515, hence about -0.129.
        s = (float) ((double) (seed >> 8) / (double) (1u << 23) - 1.0) * 0.25f;
    }
    return samples;
}

// The library multiplies the value by the iteration count and divides by CPU time: 512 samples are
// 10.67 ms, so an iteration costing 0.1 ms shows about 107.
void setRealtimeCounter (benchmark::State& state, int blockSize)
{
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Twelve active taps whose directions move by 0.02 rad every block, so every block fetches twelve
// HRIR pairs and every convolver is crossfading.
void hrtfRenderMovingTaps (benchmark::State& state)
{
    const auto profile = (int) state.range (0);
    const auto blockSize = (int) state.range (1);

    HrtfRenderer renderer;
    renderer.prepare (sampleRate, blockSize);
    renderer.loadProfile (profile);
    if (! renderer.hasDataSet())
    {
        state.SkipWithError ("data set not embedded in this build");
        return;
    }

    const auto input = makeNoise (numTaps * blockSize);
    std::array<const float*, numTaps> inputs {};
    std::array<bool, numTaps> active {};
    // The taps share one allocation, tap t starting at t * blockSize, so the input must stay alive
    // and unresized while these pointers are used.
    for (int tap = 0; tap < numTaps; ++tap)
        inputs[(size_t) tap] = input.data() + tap * blockSize;
    active.fill (true);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    float azimuth = 0.0f;
    for (auto _ : state)
    {
        azimuth += 0.02f;
        for (int tap = 0; tap < numTaps; ++tap)
            renderer.updateTapDirections (tap, azimuth + 0.5f * (float) tap, 0.1f);

        renderer.render (inputs, active, blockSize, left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    setRealtimeCounter (state, blockSize);
}

// Twelve shifters, each shifting its own tap by a different non-zero amount.
void pitchShiftTwelveTaps (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    std::vector<std::unique_ptr<PitchShifter>> shifters;
    for (int tap = 0; tap < numTaps; ++tap)
        shifters.push_back (std::make_unique<PitchShifter>());

    const auto input = makeNoise (blockSize);
    std::vector<float> output ((size_t) blockSize);

    for (auto _ : state)
    {
        for (int tap = 0; tap < numTaps; ++tap)
        {
            // The half keeps tap 6 from landing on zero: the shifts run from -5.5 to 5.5
            // semitones.
            const auto semitones = (float) (tap - 6) + 0.5f;
            // The shifter overwrites its buffer, so without a fresh copy each tap would process
            // the previous tap's output.
            std::copy (input.begin(), input.end(), output.begin());
            shifters[(size_t) tap]->processBlock (output.data(), blockSize, semitones);
        }
        benchmark::DoNotOptimize (output.data());
    }

    setRealtimeCounter (state, blockSize);
}
} // namespace

BENCHMARK (hrtfRenderMovingTaps)
    ->ArgNames ({ "profile", "block" })
    ->ArgsProduct ({ { 1, 5 }, { 64, 512, 2048 } });

BENCHMARK (pitchShiftTwelveTaps)->ArgName ("block")->Arg (64)->Arg (512)->Arg (2048);
