#pragma once

#include "engine/OverlapAddConvolver.h"
#include "engine/SharedFftCache.h"

#include <array>
#include <vector>

// A latency-free FFT convolver whose impulse response can be replaced while audio runs: a new
// response warms up for one block in a second slot, then the output crossfades to it with equal
// power over four blocks. A response that arrives during a crossfade waits and starts the next one
// (a newer one replaces it). prepare allocates and runs off the audio thread (or while the audio
// thread does not use the convolver); setImpulseResponse and process run on the audio thread and
// allocate nothing. A call of process with more samples than the prepared block is processed in
// blocks of at most that size, and each such block counts as one block of a crossfade.
class CrossfadingConvolver
{
public:
    static constexpr int warmUpBlocks = 1;
    static constexpr int crossfadeBlocks = 4;

    // The FFT size for a block and a response length: the smallest power of two that holds their
    // linear convolution (blockSize + responseLength - 1 samples), and at least 2.
    static int chooseFftSize (int blockSize, int responseLength);

    // Sizes everything for blocks of blockSize samples and responses of up to responseLength
    // samples, and forgets any response.
    void prepare (int blockSize, int responseLength);

    // Forgets the signal and any crossfade or waiting response; the loaded responses stay.
    void reset();

    // reset, and forgets the responses: the convolver then outputs silence.
    void clear();

    // Audio thread. length samples; the first response loads at once, later ones crossfade. A
    // response longer than the prepared FFT can convolve without wrapping around is cut to fit.
    void setImpulseResponse (const float* samples, int length);

    // Audio thread. Before prepare, or while the response length is 0, copies input to output.
    // input and output may be the same buffer.
    void process (const float* input, float* output, int numSamples);

    int getFftSize() const noexcept { return fftSize; }
    int getBlockSize() const noexcept { return blockSize; }
    bool isCrossfading() const noexcept { return fadeState != FadeState::steady; }

private:
    enum class FadeState
    {
        steady,
        warmUp,
        crossfading
    };

    void processBlock (const float* input, float* output, int numSamples);
    void crossfadeBlock (float* output, int numSamples);
    void finishCrossfade();

    SharedFftCache::FftPointer fft;
    int fftOrder = 0;
    int fftSize = 0;
    int blockSize = 0;
    int irLength = 0;
    int maxResponseLength = 0; // N - B + 1: the longest response convolved without wrap-around

    std::array<OverlapAddConvolver, 2> slots;
    int activeSlot = 0;
    FadeState fadeState = FadeState::steady;
    int fadeBlocks = 0;
    // Gains of the active and the incoming slot at the end of the current and of the last block.
    float fadeOld = 1.0f, fadeNew = 0.0f;
    float fadeOldPrevious = 1.0f, fadeNewPrevious = 0.0f;

    std::vector<float> pendingResponse;
    int pendingLength = 0;
    bool pendingFlag = false;

    std::vector<float> scratchOld, scratchNew;
};
