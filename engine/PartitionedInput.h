#pragma once

#include "engine/FftBuffer.h"
#include "engine/RealFft.h"

#include <array>
#include <cstdint>
#include <vector>

// The recent input of a uniformly partitioned convolution (overlap-save) and the spectra of its
// frames, computed once per block and shared by every response that convolves the same signal
// (both ears, both crossfade slots). Frame k is the FFT size N of samples that end k blocks before
// the newest sample; partition k of a response multiplies it. A response that started at some
// position hears the input before it as silence: frames that straddle that position are
// transformed with their older part zeroed, once, and kept in a small cache.
//
// prepare allocates (message thread); the other functions run on the audio thread and allocate
// nothing. Positions count the samples pushed since the last reset.
class PartitionedInput
{
public:
    // Frames that straddle a start position are at most N / blockSize + 1 per response, and two
    // responses run at once.
    static constexpr int maxMaskedFrames = 10;

    // fft of size N >= 2 * blockSize - 1 whenever numPartitions > 1 (so that frames k blocks apart
    // line up with partitions k blocks apart), and N >= blockSize otherwise.
    // `frameScratch`, at least N floats, holds a frame while it is transformed; it may be shared
    // by inputs used one after another on one thread. Null: the input keeps its own.
    void prepare (const RealFft& fft, int blockSize, int numPartitions, FftBuffer* frameScratch = nullptr);

    // Forgets the input: position 0, all history silent.
    void reset();

    // Appends 1 to blockSize samples. A push of exactly blockSize keeps the earlier frames' spectra;
    // any other length shifts the frame grid, so that they are transformed anew when asked for.
    void push (const float* samples, int numSamples);

    std::int64_t getPosition() const noexcept { return position; }

    // The spectrum (N/2 + 1 interleaved complex bins) of frame `partition`, with the input before
    // `start` taken as silence; nullptr when the whole frame lies before `start`.
    const float* getFrame (int partition, std::int64_t start);

    int getSpectrumStride() const noexcept { return stride; }

private:
    void transformFrame (std::int64_t end, std::int64_t start, float* spectrum);

    const RealFft* fft = nullptr;
    int fftSize = 0;
    int blockSize = 0;
    int numPartitions = 0;
    int stride = 0; // floats from one spectrum to the next, rounded up to keep them aligned

    FftBuffer ring; // the last ringMask + 1 samples
    int ringMask = 0;
    std::int64_t position = 0;

    // Spectra of the frames, newest at `newest`, older ones after it (wrapping); each remembers
    // the position its frame ends at, so that one from another grid is never used.
    FftBuffer spectra;
    std::vector<std::int64_t> spectrumEnds;
    int newest = 0;

    struct MaskedFrame
    {
        std::int64_t end = 0;
        std::int64_t start = 0;
        std::uint32_t lastUse = 0;
        bool valid = false;
    };
    FftBuffer maskedSpectra;
    std::array<MaskedFrame, maxMaskedFrames> maskedFrames {};
    std::uint32_t useCounter = 0;

    FftBuffer& frame() noexcept { return sharedFrame != nullptr ? *sharedFrame : ownFrame; }

    FftBuffer ownFrame; // N samples, the transform's input, unless shared
    FftBuffer* sharedFrame = nullptr;
};
