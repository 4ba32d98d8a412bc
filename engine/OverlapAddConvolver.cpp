/*
 * Convolves by multiplying spectra: loadImpulseResponse stores the response's spectrum, and
 * process transforms each zero-padded chunk, multiplies, transforms back and adds the tail kept in
 * overlap. work and bins are scratch shared by loading and processing, so only spectrum and
 * overlap carry data between calls.
 */
#include "engine/OverlapAddConvolver.h"

#include <algorithm>

void OverlapAddConvolver::prepare (int newFftSize, int newBlockSize)
{
    fftSize = newFftSize;
    // process advances by this much, and a chunk of 0 samples would never finish.
    blockSize = std::max (1, newBlockSize);
    spectrum.assign (static_cast<size_t> (fftSize + 2), 0.0f);
    work.assign (static_cast<size_t> (fftSize));
    bins.assign (static_cast<size_t> (fftSize + 2));
    overlap.assign (static_cast<size_t> (fftSize), 0.0f);
    responseLoaded = false;
}

void OverlapAddConvolver::reset()
{
    work.clear();
    bins.clear();
    std::fill (overlap.begin(), overlap.end(), 0.0f);
}

void OverlapAddConvolver::clear()
{
    reset();
    std::fill (spectrum.begin(), spectrum.end(), 0.0f);
    responseLoaded = false;
}

// Leaves overlap alone, so the tail produced with the previous response still plays out.
void OverlapAddConvolver::loadImpulseResponse (const RealFft& fft, const float* samples, int length)
{
    if (fftSize == 0)
        return;

    work.clear();
    std::copy (samples, samples + std::clamp (length, 0, fftSize), work.data());
    fft.forward (work.data(), bins.data());

    // The inverse transform does not scale; the response carries its 1/N.
    const auto inverseScale = 1.0f / (float) fftSize;
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = bins[i] * inverseScale;
    work.clear();
    responseLoaded = true;
}

void OverlapAddConvolver::process (const RealFft& fft, const float* input, float* output, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (blockSize, numSamples - done);
        processChunk (fft, input + done, output + done, chunk);
        done += chunk;
    }
}

void OverlapAddConvolver::processChunk (const RealFft& fft, const float* input, float* output, int numSamples)
{
    // The zeros after the chunk make room for the tail; without them the circular convolution
    // would wrap it onto the start.
    work.clear();
    std::copy (input, input + numSamples, work.data());
    fft.forward (work.data(), bins.data());

    for (int bin = 0; bin <= fftSize / 2; ++bin)
    {
        const auto a = bins[(size_t) (2 * bin)];
        const auto b = bins[(size_t) (2 * bin + 1)];
        const auto c = spectrum[(size_t) (2 * bin)];
        const auto d = spectrum[(size_t) (2 * bin + 1)];
        bins[(size_t) (2 * bin)] = a * c - b * d;
        bins[(size_t) (2 * bin + 1)] = a * d + b * c;
    }

    fft.inverse (bins.data(), work.data());

    // The input was copied to work beforehand, which is what lets output be the same buffer.
    for (int i = 0; i < numSamples; ++i)
        output[i] = work[(size_t) i] + overlap[(size_t) i];

    // The tail of earlier chunks can reach past this chunk when the response is longer than the
    // block: carry it on, together with this chunk's own tail.
    const auto carried = fftSize - numSamples;
    // Shifts in place, reading ahead of each write, so k must ascend. With N = 512 and a chunk of
    // 128, entries 128..511 move to 0..383 and the last 128 are cleared.
    for (int k = 0; k < carried; ++k)
        overlap[(size_t) k] = overlap[(size_t) (k + numSamples)] + work[(size_t) (k + numSamples)];
    std::fill (overlap.begin() + carried, overlap.end(), 0.0f);
}
