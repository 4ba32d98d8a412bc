#include "engine/CrossfadingConvolver.h"

#include <algorithm>
#include <cmath>

int CrossfadingConvolver::chooseFftSize (int blockSize, int responseLength)
{
    const auto needed = std::max (2, std::max (1, blockSize) + std::max (1, responseLength) - 1);
    return juce::nextPowerOfTwo (needed);
}

void CrossfadingConvolver::prepare (int newBlockSize, int responseLength)
{
    blockSize = std::max (1, newBlockSize);
    irLength = std::max (0, responseLength);

    const auto newFftSize = chooseFftSize (blockSize, irLength);
    const auto newOrder = juce::roundToInt (std::log2 (newFftSize));
    if (fft == nullptr || newOrder != fftOrder)
        fft = SharedFftCache::getFft (newOrder);

    fftOrder = newOrder;
    fftSize = newFftSize;
    maxResponseLength = fftSize - blockSize + 1;

    for (auto& slot : slots)
        slot.prepare (fftSize, blockSize);

    scratchOld.assign ((size_t) blockSize, 0.0f);
    scratchNew.assign ((size_t) blockSize, 0.0f);
    pendingResponse.assign ((size_t) maxResponseLength, 0.0f);
    activeSlot = 0;
    reset();
}

void CrossfadingConvolver::reset()
{
    for (auto& slot : slots)
        slot.reset();

    fadeState = FadeState::steady;
    fadeBlocks = 0;
    fadeOld = fadeOldPrevious = 1.0f;
    fadeNew = fadeNewPrevious = 0.0f;
    pendingFlag = false;
    pendingLength = 0;
}

void CrossfadingConvolver::clear()
{
    reset();
    for (auto& slot : slots)
        slot.clear();
}

void CrossfadingConvolver::setImpulseResponse (const float* samples, int length)
{
    if (fftSize == 0 || samples == nullptr)
        return;

    length = std::clamp (length, 0, maxResponseLength);
    irLength = length;

    auto& active = slots[(size_t) activeSlot];
    if (! active.hasResponse())
    {
        active.loadImpulseResponse (*fft, samples, length);
        return;
    }

    if (fadeState != FadeState::steady)
    {
        std::copy (samples, samples + length, pendingResponse.begin());
        pendingLength = length;
        pendingFlag = true;
        return;
    }

    auto& incoming = slots[(size_t) (1 - activeSlot)];
    incoming.reset();
    incoming.loadImpulseResponse (*fft, samples, length);
    fadeBlocks = 0;
    fadeState = FadeState::warmUp;
}

void CrossfadingConvolver::process (const float* input, float* output, int numSamples)
{
    if (fftSize == 0 || irLength == 0)
    {
        if (input != output)
            std::copy (input, input + numSamples, output);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (blockSize, numSamples - done);
        processBlock (input + done, output + done, chunk);
        done += chunk;
    }
}

void CrossfadingConvolver::processBlock (const float* input, float* output, int numSamples)
{
    auto& active = slots[(size_t) activeSlot];
    auto& incoming = slots[(size_t) (1 - activeSlot)];

    switch (fadeState)
    {
        case FadeState::steady:
            active.process (*fft, input, output, numSamples);
            break;

        case FadeState::warmUp:
            // The incoming slot hears this block only to build up its tail; its output is dropped.
            incoming.process (*fft, input, scratchNew.data(), numSamples);
            active.process (*fft, input, output, numSamples);
            if (++fadeBlocks >= warmUpBlocks)
            {
                fadeState = FadeState::crossfading;
                fadeBlocks = 0;
                fadeOldPrevious = 1.0f;
                fadeNewPrevious = 0.0f;
            }
            break;

        case FadeState::crossfading:
            active.process (*fft, input, scratchOld.data(), numSamples);
            incoming.process (*fft, input, scratchNew.data(), numSamples);
            crossfadeBlock (output, numSamples);
            break;
    }
}

void CrossfadingConvolver::crossfadeBlock (float* output, int numSamples)
{
    ++fadeBlocks;
    const auto angle = std::min ((float) fadeBlocks / (float) crossfadeBlocks, 1.0f) * juce::MathConstants<float>::halfPi;
    fadeNew = std::sin (angle);
    fadeOld = std::cos (angle);

    // Gains glide linearly from the last block's end values and reach this block's at its last sample.
    const auto oldStep = (fadeOld - fadeOldPrevious) / (float) numSamples;
    const auto newStep = (fadeNew - fadeNewPrevious) / (float) numSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto steps = (float) (i + 1);
        const auto oldGain = i == numSamples - 1 ? fadeOld : fadeOldPrevious + oldStep * steps;
        const auto newGain = i == numSamples - 1 ? fadeNew : fadeNewPrevious + newStep * steps;
        output[i] = newGain * scratchNew[(size_t) i] + oldGain * scratchOld[(size_t) i];
    }

    fadeOldPrevious = fadeOld;
    fadeNewPrevious = fadeNew;

    if (fadeBlocks >= crossfadeBlocks)
        finishCrossfade();
}

void CrossfadingConvolver::finishCrossfade()
{
    activeSlot = 1 - activeSlot;
    fadeState = FadeState::steady;
    fadeBlocks = 0;
    fadeOld = fadeOldPrevious = 1.0f;
    fadeNew = fadeNewPrevious = 0.0f;

    if (pendingFlag)
    {
        pendingFlag = false;
        setImpulseResponse (pendingResponse.data(), pendingLength);
    }
}
