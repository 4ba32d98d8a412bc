#pragma once

#include "engine/FftBuffer.h"
#include "engine/RealFft.h"

#include <vector>

// One impulse response convolved with a signal by uniform FFT overlap-add, one slot of a
// CrossfadingConvolver. Every call processes its samples at once, in chunks of at most the
// prepared block, so its output is aligned with its input (no latency) for any call length.
// prepare allocates (message thread); the other functions run on the audio thread and allocate
// nothing. The FFT is passed in by the owner, which holds it for the slot.
class OverlapAddConvolver
{
public:
    // fftSize N: a power of two of at least blockSize + the longest response - 1.
    void prepare (int fftSize, int blockSize);

    // Forgets the signal (the tail carried into the next block); the response stays.
    void reset();

    // reset, and forgets the response.
    void clear();

    // Transforms the first min(length, N) samples into the slot's spectrum.
    void loadImpulseResponse (const RealFft& fft, const float* samples, int length);

    bool hasResponse() const noexcept { return responseLoaded; }

    // numSamples of input convolved into output; input and output may be the same buffer.
    void process (const RealFft& fft, const float* input, float* output, int numSamples);

private:
    void processChunk (const RealFft& fft, const float* input, float* output, int numSamples);

    int fftSize = 0;
    int blockSize = 0;
    bool responseLoaded = false;

    std::vector<float> spectrum; // N/2 + 1 interleaved complex bins of the response, scaled by 1/N
    FftBuffer work;              // N floats, the transform's time signal
    FftBuffer bins;              // N/2 + 1 interleaved complex bins, the transform's spectrum
    std::vector<float> overlap;  // N floats, the tail that the next samples receive
};
