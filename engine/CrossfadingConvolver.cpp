/*
 * Convolves one input with one response per output channel by FFT and fades between two response
 * slots when the responses change. A new response is cut into partitions whose spectra are stored
 * in a slot; each block is pushed into the shared input history, and a slot's output is the sum of
 * input frames times partition spectra, transformed back once per channel. A small state machine
 * moves from steady through warm-up to crossfading and back, advancing once per processed block.
 * prepare must come first, because it sizes every array that the audio-thread methods use.
 */
#include "engine/CrossfadingConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <xmmintrin.h>

// A block of 512 with a response of 2048 uses partitions of 512 and needs 1023 samples, so the
// size is 1024. With a response of 128 it needs 639 samples, which also gives 1024.
int CrossfadingConvolver::chooseFftSize (int blockSize, int responseLength)
{
    blockSize = std::max (1, blockSize);
    const auto partition = std::min (std::max (1, responseLength), blockSize);
    return juce::nextPowerOfTwo (std::max (2, blockSize + partition - 1));
}

namespace
{
// Never shrinks, so work arrays shared by convolvers of different sizes keep fitting the largest
// of them.
void growTo (FftBuffer& buffer, std::size_t size)
{
    if (buffer.size() < size)
        buffer.assign (size);
}

void growTo (std::vector<float>& buffer, std::size_t size)
{
    if (buffer.size() < size)
        buffer.assign (size, 0.0f);
}
} // namespace

void CrossfadingConvolver::prepare (int newBlockSize, int responseLength, int newNumChannels, Scratch* shared)
{
    sharedScratch = shared;
    auto& work = scratch();

    blockSize = std::max (1, newBlockSize);
    irLength = std::max (0, responseLength);
    numChannels = std::clamp (newNumChannels, 1, maxChannels);

    const auto newFftSize = chooseFftSize (blockSize, irLength);
    const auto newOrder = juce::roundToInt (std::log2 (newFftSize));
    if (fft == nullptr || newOrder != fftOrder)
        fft = SharedFftCache::getFft (newOrder);

    fftOrder = newOrder;
    fftSize = newFftSize;

    // The longest response is what one FFT of the unpartitioned convolution of this length would
    // hold without wrapping around; longer ones are split into block-long partitions.
    maxResponseLength = juce::nextPowerOfTwo (std::max (2, blockSize + std::max (1, irLength) - 1)) - blockSize + 1;
    // For a block of 64 and a response of 200, the FFT size is 128, the longest response 449, the
    // partition length 64 and the partition count 8. For a response of 32, one partition of 65
    // samples holds the longest response.
    partitionLength = irLength > blockSize ? blockSize : fftSize - blockSize + 1;
    maxPartitions = (maxResponseLength + partitionLength - 1) / partitionLength;

    growTo (work.frame, (size_t) fftSize);
    input.prepare (*fft, blockSize, maxPartitions, &work.frame);
    stride = input.getSpectrumStride();

    for (auto& slot : slots)
    {
        slot.spectra.assign ((size_t) (numChannels * maxPartitions * stride));
        slot.numPartitions = 0;
        slot.loaded = false;
    }

    growTo (work.accumulator, (size_t) (maxChannels * stride));
    growTo (work.frameOutput, (size_t) fftSize);
    slotFrames.assign ((size_t) maxPartitions, nullptr);
    // Sized for two channels even when one is prepared, because multiplyFrames reads the second
    // channel's pointers in either case; with one channel they are null and are not followed.
    slotResponses.assign ((size_t) (maxChannels * maxPartitions), nullptr);
    for (int c = 0; c < numChannels; ++c)
    {
        growTo (work.old[(size_t) c], (size_t) blockSize);
        growTo (work.fresh[(size_t) c], (size_t) blockSize);
    }
    // Allocated here so that a response arriving during a fade can be stored on the audio thread
    // without allocating.
    pendingResponses.assign ((size_t) (numChannels * maxResponseLength), 0.0f);
    activeSlot = 0;
    reset();
}

void CrossfadingConvolver::reset()
{
    input.reset();
    for (auto& slot : slots)
        slot.start = 0;

    // activeSlot is left alone, so a reset in the middle of a fade drops the incoming response and
    // goes on with the old one.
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
    {
        slot.spectra.clear();
        // With no partitions, renderSlot finds no frames and writes zeros. As the slot also counts
        // as not loaded, the next response is taken at once, without a fade.
        slot.numPartitions = 0;
        slot.loaded = false;
    }
}

void CrossfadingConvolver::setImpulseResponse (const float* samples, int length)
{
    jassert (numChannels == 1);
    const std::array<const float*, maxChannels> responses { samples, samples };
    setImpulseResponses (responses.data(), length);
}

void CrossfadingConvolver::setImpulseResponses (const float* const* responses, int length)
{
    if (fftSize == 0 || responses == nullptr)
        return;

    // Every channel is checked before anything changes, so one null pointer leaves the current
    // responses and fade as they were.
    for (int c = 0; c < numChannels; ++c)
        if (responses[c] == nullptr)
            return;

    length = std::clamp (length, 0, maxResponseLength);
    irLength = length;

    auto& active = slots[(size_t) activeSlot];
    if (! active.loaded)
    {
        load (active, responses, length);
        return;
    }

    // The other slot is already in use during warm-up as well as during the fade, so it must not
    // be overwritten. The samples are copied, so the caller's arrays are not needed later.
    if (fadeState != FadeState::steady)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (responses[c], responses[c] + length, pendingResponses.begin() + c * maxResponseLength);
        pendingLength = length;
        pendingFlag = true;
        return;
    }

    load (slots[(size_t) (1 - activeSlot)], responses, length);
    fadeBlocks = 0;
    fadeState = FadeState::warmUp;
}

void CrossfadingConvolver::load (Slot& slot, const float* const* responses, int length)
{
    // The inverse transform does not scale; the response carries its 1/N.
    const auto inverseScale = 1.0f / (float) fftSize;
    // Rounds up: 150 samples in partitions of 64 give 3 partitions, the last one holding 22
    // samples.
    slot.numPartitions = (length + partitionLength - 1) / partitionLength;

    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < slot.numPartitions; ++k)
        {
            const auto first = k * partitionLength;
            const auto count = std::min (partitionLength, length - first);
            // The output frame can be borrowed here because no rendering is in progress: even the
            // load started by finishCrossfade runs after the block's outputs have been written.
            auto* frame = scratch().frameOutput.data();
            std::fill (frame, frame + fftSize, 0.0f);
            std::copy (responses[c] + first, responses[c] + first + count, frame);

            auto* spectrum = slot.spectra.data() + (size_t) ((c * maxPartitions + k) * stride);
            fft->forward (frame, spectrum);
            // The spectrum has N/2 + 1 complex bins of two floats each, hence N + 2 values.
            juce::FloatVectorOperations::multiply (spectrum, inverseScale, fftSize + 2);
        }

    // A new response hears only the input from now on, as a convolver whose tail starts empty.
    slot.start = input.getPosition();
    slot.loaded = true;
}

void CrossfadingConvolver::process (const float* inputSamples, float* output, int numSamples)
{
    jassert (numChannels == 1);
    float* const outputs[maxChannels] { output, nullptr };
    process (inputSamples, outputs, numSamples);
}

void CrossfadingConvolver::process (const float* inputSamples, float* const* outputs, int numSamples)
{
    if (fftSize == 0 || irLength == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            if (inputSamples != outputs[c])
                std::copy (inputSamples, inputSamples + numSamples, outputs[c]);
        return;
    }

    // With a block of 512, a call with 1200 samples runs as 512, 512 and 176, advancing a fade by
    // three blocks. processBlock never sees an empty block, which matters because crossfadeBlock
    // divides by the sample count.
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (blockSize, numSamples - done);
        Outputs chunkOutputs {};
        for (int c = 0; c < numChannels; ++c)
            chunkOutputs[(size_t) c] = outputs[c] + done;

        processBlock (inputSamples + done, chunkOutputs.data(), chunk);
        done += chunk;
    }
}

void CrossfadingConvolver::processBlock (const float* inputSamples, float* const* outputs, int numSamples)
{
    // The input goes in first, so an output may be the input buffer.
    input.push (inputSamples, numSamples);

    auto& active = slots[(size_t) activeSlot];
    auto& incoming = slots[(size_t) (1 - activeSlot)];
    Outputs direct {}, old {}, fresh {};
    for (int c = 0; c < numChannels; ++c)
    {
        direct[(size_t) c] = outputs[c];
        old[(size_t) c] = scratch().old[(size_t) c].data();
        fresh[(size_t) c] = scratch().fresh[(size_t) c].data();
    }

    switch (fadeState)
    {
        case FadeState::steady:
            renderSlot (active, direct, numSamples);
            break;

        case FadeState::warmUp:
            // The incoming response is not heard yet; its convolution starts from this block on.
            renderSlot (active, direct, numSamples);
            // The state changes after this block has been rendered, so the fade begins with the
            // next one, starting from full old gain and no new gain.
            if (++fadeBlocks >= warmUpBlocks)
            {
                fadeState = FadeState::crossfading;
                fadeBlocks = 0;
                fadeOldPrevious = 1.0f;
                fadeNewPrevious = 0.0f;
            }
            break;

        case FadeState::crossfading:
            // Both responses go to work arrays first, since the outputs receive only their mix.
            renderSlot (active, old, numSamples);
            renderSlot (incoming, fresh, numSamples);
            crossfadeBlock (outputs, numSamples);
            break;
    }
}

void CrossfadingConvolver::renderSlot (Slot& slot, const Outputs& outputs, int numSamples)
{
    // The frames the slot hears, with each channel's partition spectra beside them.
    auto numFrames = 0;
    // Partition k is paired with the input frame k steps back. Missing frames are skipped and the
    // others packed without gaps, so multiplyFrames can run straight through both pointer lists.
    for (int k = 0; k < slot.numPartitions; ++k)
    {
        const auto* frame = input.getFrame (k, slot.start);
        if (frame == nullptr)
            continue;

        slotFrames[(size_t) numFrames] = frame;
        for (int c = 0; c < numChannels; ++c)
            slotResponses[(size_t) (c * maxPartitions + numFrames)] = slot.spectra.data() + (size_t) ((c * maxPartitions + k) * stride);
        ++numFrames;
    }

    // This case has to be handled here: multiplyFrames would do no pass at all and leave the sums
    // of an earlier call in the accumulator.
    if (numFrames == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill (outputs[(size_t) c], outputs[(size_t) c] + numSamples, 0.0f);
        return;
    }

    // Adding up the products as spectra means one inverse transform per channel, however many
    // partitions there are.
    multiplyFrames (numFrames);

    auto& work = scratch();
    for (int c = 0; c < numChannels; ++c)
    {
        fft->inverse (work.accumulator.data() + (size_t) (c * stride), work.frameOutput.data());
        // Overlap-save: the frame's last samples are the ones its newest input produced.
        std::copy (work.frameOutput.data() + fftSize - numSamples, work.frameOutput.data() + fftSize, outputs[(size_t) c]);
    }
}

void CrossfadingConvolver::multiplyFrames (int numFrames)
{
    // Two complex bins per vector, both channels from one load of the frame. Each bin is
    // (xr hr - xi hi, xr hi + xi hr) added to the sum frame by frame, as a scalar loop would: the
    // difference is taken as the sum with the negated product, which is the same to the bit. The
    // last vector may run into the spectra's padding, which the inverse transform does not read.
    const auto numVectors = (fftSize / 2 + 1 + 1) / 2;
    // Only the sign bits of lanes 0 and 2 are set, so the exclusive-or below negates the real
    // parts and leaves the imaginary parts alone.
    const auto negateReal = _mm_castsi128_ps (_mm_setr_epi32 (INT32_MIN, 0, INT32_MIN, 0));
    // For x = 1 + 2i and h = 3 + 4i, the first product is (3, 4) and the second (8, 6); with its
    // real part negated that is (-8, 6), and the sum is (-5, 10).
    const auto product = [negateReal] (__m128 x, __m128 h) {
        const auto xr = _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 2, 0, 0));
        const auto xi = _mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 1, 1));
        const auto swapped = _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 3, 0, 1));
        return _mm_add_ps (_mm_mul_ps (xr, h), _mm_xor_ps (_mm_mul_ps (xi, swapped), negateReal));
    };

    auto* sum0 = scratch().accumulator.data();
    auto* sum1 = sum0 + stride;
    const auto* const* responses1 = slotResponses.data() + maxPartitions;

    // Passes of up to two frames each, so that their pointers stay in registers; the first pass
    // starts the sums from zero, later ones add to them in frame order.
    for (int k = 0; k < numFrames; k += 2)
    {
        // An odd count leaves a single frame for the last pass: 5 frames run as two, two and one.
        // The second set of pointers then just repeats the first and is not read.
        const auto pair = k + 1 < numFrames;
        const auto* x0 = slotFrames[(size_t) k];
        const auto* x1 = pair ? slotFrames[(size_t) k + 1] : x0;
        const auto* h00 = slotResponses[(size_t) k];
        const auto* h01 = pair ? slotResponses[(size_t) k + 1] : h00;
        const auto* h10 = responses1[k];
        const auto* h11 = pair ? responses1[k + 1] : h10;
        const auto first = k == 0;

        // v counts floats, four to a vector. An FFT size of 128 has 65 bins and takes 33 vectors,
        // so the last one covers one bin of padding.
        for (int v = 0; v < 4 * numVectors; v += 4)
        {
            // These loads and stores need addresses aligned to 16 bytes, so the buffers and the
            // stride between spectra must keep that alignment.
            const auto xa = _mm_load_ps (x0 + v);
            auto acc0 = _mm_add_ps (first ? _mm_setzero_ps() : _mm_load_ps (sum0 + v), product (xa, _mm_load_ps (h00 + v)));
            if (pair)
                acc0 = _mm_add_ps (acc0, product (_mm_load_ps (x1 + v), _mm_load_ps (h01 + v)));
            _mm_store_ps (sum0 + v, acc0);

            if (numChannels > 1)
            {
                auto acc1 = _mm_add_ps (first ? _mm_setzero_ps() : _mm_load_ps (sum1 + v), product (xa, _mm_load_ps (h10 + v)));
                if (pair)
                    acc1 = _mm_add_ps (acc1, product (_mm_load_ps (x1 + v), _mm_load_ps (h11 + v)));
                _mm_store_ps (sum1 + v, acc1);
            }
        }
    }
}

void CrossfadingConvolver::crossfadeBlock (float* const* outputs, int numSamples)
{
    ++fadeBlocks;
    // The four blocks end at 22.5, 45, 67.5 and 90 degrees. After the first, the new gain is about
    // 0.383 and the old about 0.924; their squares add up to 1.
    const auto angle = std::min ((float) fadeBlocks / (float) crossfadeBlocks, 1.0f) * juce::MathConstants<float>::halfPi;
    fadeNew = std::sin (angle);
    fadeOld = std::cos (angle);

    // Gains glide linearly from the last block's end values and reach this block's at its last sample.
    const auto oldStep = (fadeOld - fadeOldPrevious) / (float) numSamples;
    const auto newStep = (fadeNew - fadeNewPrevious) / (float) numSamples;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* oldSamples = scratch().old[(size_t) c].data();
        const auto* newSamples = scratch().fresh[(size_t) c].data();
        auto* output = outputs[c];
        const auto last = numSamples - 1;
        for (int i = 0; i < last; ++i)
        {
            const auto steps = (float) (i + 1);
            const auto oldGain = fadeOldPrevious + oldStep * steps;
            const auto newGain = fadeNewPrevious + newStep * steps;
            output[i] = newGain * newSamples[i] + oldGain * oldSamples[i];
        }
        // The last sample takes the target gains directly, so no rounding from the ramp remains
        // and the next block starts from exactly these values.
        output[last] = fadeNew * newSamples[last] + fadeOld * oldSamples[last];
    }

    fadeOldPrevious = fadeOld;
    fadeNewPrevious = fadeNew;

    if (fadeBlocks >= crossfadeBlocks)
        finishCrossfade();
}

void CrossfadingConvolver::finishCrossfade()
{
    // The slots swap roles: the faded-in response becomes the active one and the old slot is free
    // for the next response.
    activeSlot = 1 - activeSlot;
    fadeState = FadeState::steady;
    fadeBlocks = 0;
    fadeOld = fadeOldPrevious = 1.0f;
    fadeNew = fadeNewPrevious = 0.0f;

    // The state is already steady here, so the call below loads the waiting response into the
    // freed slot and starts its warm-up instead of storing it again.
    if (pendingFlag)
    {
        pendingFlag = false;
        std::array<const float*, maxChannels> responses {};
        for (int c = 0; c < numChannels; ++c)
            responses[(size_t) c] = pendingResponses.data() + c * maxResponseLength;
        setImpulseResponses (responses.data(), pendingLength);
    }
}
