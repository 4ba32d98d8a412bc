#include "engine/PartitionedInput.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace
{
// Spectra are stored this many floats apart at least, so that each starts aligned for the FFT.
constexpr int floatsPerAlignment = RealFft::bufferAlignment / (int) sizeof (float);
} // namespace

void PartitionedInput::prepare (const RealFft& newFft, int newBlockSize, int newNumPartitions, FftBuffer* frameScratch)
{
    fft = &newFft;
    fftSize = newFft.getSize();
    blockSize = std::max (1, newBlockSize);
    numPartitions = std::max (1, newNumPartitions);
    stride = (fftSize + 2 + floatsPerAlignment - 1) / floatsPerAlignment * floatsPerAlignment;

    // The oldest frame asked for ends numPartitions - 1 blocks back and is N samples long.
    const auto ringSize = juce::nextPowerOfTwo ((numPartitions - 1) * blockSize + fftSize);
    ring.assign ((size_t) ringSize);
    ringMask = ringSize - 1;

    spectra.assign ((size_t) (numPartitions * stride));
    spectrumEnds.assign ((size_t) numPartitions, 0);
    maskedSpectra.assign ((size_t) (maxMaskedFrames * stride));
    const auto shareable = frameScratch != nullptr && frameScratch->size() >= (size_t) fftSize;
    sharedFrame = shareable ? frameScratch : nullptr;
    ownFrame.assign (shareable ? 0 : (size_t) fftSize);
    reset();
}

void PartitionedInput::reset()
{
    ring.clear();
    spectra.clear();
    position = 0;
    newest = 0;

    // The history is silent, so the zeroed spectra are right for the grid that ends at 0.
    for (int k = 0; k < numPartitions; ++k)
        spectrumEnds[(size_t) k] = -(std::int64_t) k * blockSize;

    for (auto& masked : maskedFrames)
        masked = {};
    useCounter = 0;
}

void PartitionedInput::push (const float* samples, int numSamples)
{
    const auto from = (int) (position & ringMask);
    const auto untilWrap = std::min (numSamples, ringMask + 1 - from);
    std::copy (samples, samples + untilWrap, ring.data() + from);
    std::copy (samples + untilWrap, samples + numSamples, ring.data());

    position += numSamples;
    // The oldest spectrum's place takes the newest frame; it is transformed when first asked for.
    newest = (newest + numPartitions - 1) % numPartitions;
}

const float* PartitionedInput::getFrame (int partition, std::int64_t start)
{
    const auto end = position - (std::int64_t) partition * blockSize;
    if (end <= start)
        return nullptr;

    if (end - fftSize >= start)
    {
        const auto index = (size_t) ((newest + partition) % numPartitions);
        auto* spectrum = spectra.data() + index * (size_t) stride;
        if (spectrumEnds[index] != end)
        {
            transformFrame (end, start, spectrum);
            spectrumEnds[index] = end;
        }
        return spectrum;
    }

    // The frame straddles the start: its own spectrum, from the cache or made now in the place
    // used longest ago.
    ++useCounter;
    auto* replace = &maskedFrames[0];
    for (auto& masked : maskedFrames)
    {
        if (masked.valid && masked.end == end && masked.start == start)
        {
            masked.lastUse = useCounter;
            return maskedSpectra.data() + (size_t) (&masked - maskedFrames.data()) * (size_t) stride;
        }
        if (! masked.valid || (replace->valid && masked.lastUse < replace->lastUse))
            replace = &masked;
    }

    auto* spectrum = maskedSpectra.data() + (size_t) (replace - maskedFrames.data()) * (size_t) stride;
    transformFrame (end, start, spectrum);
    *replace = { end, start, useCounter, true };
    return spectrum;
}

void PartitionedInput::transformFrame (std::int64_t end, std::int64_t start, float* spectrum)
{
    const auto first = end - fftSize;
    const auto silent = (int) std::clamp<std::int64_t> (start - first, 0, fftSize);
    auto* samples = frame().data();
    std::fill (samples, samples + silent, 0.0f);

    // The frame's samples lie in the ring in at most two pieces.
    const auto from = (int) ((first + silent) & ringMask);
    const auto count = fftSize - silent;
    const auto untilWrap = std::min (count, ringMask + 1 - from);
    std::copy (ring.data() + from, ring.data() + from + untilWrap, samples + silent);
    std::copy (ring.data(), ring.data() + (count - untilWrap), samples + silent + untilWrap);

    fft->forward (samples, spectrum);
}
