#pragma once

#include "engine/FftBuffer.h"
#include "engine/PartitionedInput.h"
#include "engine/SharedFftCache.h"

#include <array>
#include <cstdint>
#include <vector>

// A latency-free FFT convolver of one input with one impulse response per output channel (one
// channel, or the two ears of an HRIR pair), whose responses can be replaced while audio runs: a
// new set warms up for one block, then the output crossfades to it with equal power over four
// blocks. A set that arrives during a crossfade waits and starts the next one (a newer one
// replaces it). The convolution is uniformly partitioned overlap-save with the partition size
// following the block, so a short block does not pay for a transform as long as the response;
// the input is transformed once per block for every channel and both responses.
//
// prepare allocates and runs off the audio thread (or while the audio thread does not use the
// convolver); setImpulseResponse(s) and process run on the audio thread and allocate nothing. A
// call of process with more samples than the prepared block is processed in blocks of at most
// that size, and each such block counts as one block of a crossfade.
class CrossfadingConvolver
{
public:
    static constexpr int warmUpBlocks = 1;
    static constexpr int crossfadeBlocks = 4;
    static constexpr int maxChannels = 2;

    // The FFT size for a block and a response length: the smallest power of two that holds the
    // linear convolution of a block with the response (blockSize + responseLength - 1 samples)
    // or, for a response longer than the block, with one block-long partition of it; at least 2.
    static int chooseFftSize (int blockSize, int responseLength);

    // Work arrays used only within one call of process. Convolvers that run one after another on
    // one thread may share one (an HRTF renderer's taps do), so that the cache holds them once.
    struct Scratch
    {
        FftBuffer accumulator; // per channel N/2 + 1 bins, a spectrum stride apart
        FftBuffer frameOutput; // N samples
        FftBuffer frame;       // N samples, an input frame to transform
        std::array<std::vector<float>, maxChannels> old, fresh; // a block per channel, while crossfading
    };

    // Sizes everything for blocks of blockSize samples, responses of up to responseLength samples
    // and numChannels (1 or 2) outputs, and forgets any response. With `shared`, the work arrays are
    // that one's (grown to fit as needed, so it must outlive the convolver's use); else its own.
    void prepare (int blockSize, int responseLength, int numChannels = 1, Scratch* shared = nullptr);

    // Forgets the signal and any crossfade or waiting response; the loaded responses stay.
    void reset();

    // reset, and forgets the responses: the convolver then outputs silence.
    void clear();

    // Audio thread. One response of length samples per channel (responses[c] for channel c);
    // the first set loads at once, later ones crossfade. Responses longer than the prepared
    // length allows (up to the smallest power of two holding it and a block, less the block) are
    // cut to fit.
    void setImpulseResponses (const float* const* responses, int length);
    // The same for a one-channel convolver.
    void setImpulseResponse (const float* samples, int length);

    // Audio thread. Convolves numSamples of input into each channel's output. Before prepare, or
    // while the response length is 0, copies input to the outputs. An output may be the input.
    void process (const float* input, float* const* outputs, int numSamples);
    // The same for a one-channel convolver.
    void process (const float* input, float* output, int numSamples);

    int getFftSize() const noexcept { return fftSize; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    bool isCrossfading() const noexcept { return fadeState != FadeState::steady; }

private:
    enum class FadeState
    {
        steady,
        warmUp,
        crossfading
    };

    // One response set: per channel its partitions' spectra, scaled by 1/N for the inverse FFT.
    struct Slot
    {
        FftBuffer spectra; // channel c, partition k at (c * maxPartitions + k) * stride
        int numPartitions = 0;
        bool loaded = false;
        std::int64_t start = 0; // input position from which the slot convolves
    };

    using Outputs = std::array<float*, maxChannels>;

    void load (Slot& slot, const float* const* responses, int length);
    void processBlock (const float* input, float* const* outputs, int numSamples);
    void renderSlot (Slot& slot, const Outputs& outputs, int numSamples);
    // Sums the products of the first numFrames slotFrames with their slotResponses, per channel.
    void multiplyFrames (int numFrames);
    void crossfadeBlock (float* const* outputs, int numSamples);
    void finishCrossfade();

    SharedFftCache::FftPointer fft;
    int fftOrder = 0;
    int fftSize = 0;
    int blockSize = 0;
    int numChannels = 1;
    int irLength = 0;
    int maxResponseLength = 0; // the longest response convolved, see setImpulseResponses
    int partitionLength = 0;   // response samples per partition
    int maxPartitions = 0;
    int stride = 0;

    PartitionedInput input;
    std::array<Slot, 2> slots;
    int activeSlot = 0;
    FadeState fadeState = FadeState::steady;
    int fadeBlocks = 0;
    // Gains of the active and the incoming slot at the end of the current and of the last block.
    float fadeOld = 1.0f, fadeNew = 0.0f;
    float fadeOldPrevious = 1.0f, fadeNewPrevious = 0.0f;

    std::vector<float> pendingResponses; // channel c at c * maxResponseLength
    int pendingLength = 0;
    bool pendingFlag = false;

    Scratch& scratch() noexcept { return sharedScratch != nullptr ? *sharedScratch : ownScratch; }

    Scratch ownScratch;
    Scratch* sharedScratch = nullptr;
    std::vector<const float*> slotFrames;    // the frame spectra a slot hears in the current block
    std::vector<const float*> slotResponses; // channel c's partition for slotFrames[j] at c * maxPartitions + j
};
