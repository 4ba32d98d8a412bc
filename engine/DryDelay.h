#pragma once

#include <array>
#include <cstddef>

// The dry path's delay: a stereo ring of exactly the latency the plug-in reports, so that the dry
// signal lines up with what the host compensates for. Fixed size, allocation-free; reset on a
// non-audio thread, process on the audio thread.
class DryDelay
{
public:
    static constexpr int delaySamples = 2048;
    static_assert ((delaySamples & (delaySamples - 1)) == 0, "the ring index is masked");

    void reset();

    // For each of numSamples samples: the output takes the sample stored 2048 samples earlier and
    // the input takes its place. Inputs and outputs must not overlap.
    void process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int numSamples);

private:
    std::array<float, delaySamples> dryRingLeft {}, dryRingRight {};
    int dryRingIndex = 0;
};
