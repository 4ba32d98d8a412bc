#include "engine/OverlapAddConvolver.h"

#include <algorithm>

void OverlapAddConvolver::prepare (int newFftSize, int newBlockSize)
{
    fftSize = newFftSize;
    blockSize = std::max (1, newBlockSize);
    spectrum.assign (static_cast<size_t> (fftSize + 2), 0.0f);
    work.assign (static_cast<size_t> (2 * fftSize), 0.0f);
    overlap.assign (static_cast<size_t> (fftSize), 0.0f);
    responseLoaded = false;
}

void OverlapAddConvolver::reset()
{
    std::fill (work.begin(), work.end(), 0.0f);
    std::fill (overlap.begin(), overlap.end(), 0.0f);
}

void OverlapAddConvolver::clear()
{
    reset();
    std::fill (spectrum.begin(), spectrum.end(), 0.0f);
    responseLoaded = false;
}

void OverlapAddConvolver::loadImpulseResponse (const juce::dsp::FFT& fft, const float* samples, int length)
{
    if (fftSize == 0)
        return;

    std::fill (work.begin(), work.end(), 0.0f);
    std::copy (samples, samples + std::clamp (length, 0, fftSize), work.begin());
    fft.performRealOnlyForwardTransform (work.data(), true);
    std::copy (work.begin(), work.begin() + fftSize + 2, spectrum.begin());
    std::fill (work.begin(), work.end(), 0.0f);
    responseLoaded = true;
}

void OverlapAddConvolver::process (const juce::dsp::FFT& fft, const float* input, float* output, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (blockSize, numSamples - done);
        processChunk (fft, input + done, output + done, chunk);
        done += chunk;
    }
}

void OverlapAddConvolver::processChunk (const juce::dsp::FFT& fft, const float* input, float* output, int numSamples)
{
    std::fill (work.begin(), work.end(), 0.0f);
    std::copy (input, input + numSamples, work.begin());
    fft.performRealOnlyForwardTransform (work.data(), true);

    for (int bin = 0; bin <= fftSize / 2; ++bin)
    {
        const auto a = work[(size_t) (2 * bin)];
        const auto b = work[(size_t) (2 * bin + 1)];
        const auto c = spectrum[(size_t) (2 * bin)];
        const auto d = spectrum[(size_t) (2 * bin + 1)];
        work[(size_t) (2 * bin)] = a * c - b * d;
        work[(size_t) (2 * bin + 1)] = a * d + b * c;
    }

    fft.performRealOnlyInverseTransform (work.data());

    for (int i = 0; i < numSamples; ++i)
        output[i] = work[(size_t) i] + overlap[(size_t) i];

    // The tail of earlier chunks can reach past this chunk when the response is longer than the
    // block: carry it on, together with this chunk's own tail.
    const auto carried = fftSize - numSamples;
    for (int k = 0; k < carried; ++k)
        overlap[(size_t) k] = overlap[(size_t) (k + numSamples)] + work[(size_t) (k + numSamples)];
    std::fill (overlap.begin() + carried, overlap.end(), 0.0f);
}
