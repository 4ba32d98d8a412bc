#include "engine/StereoDelayLine.h"

#include <algorithm>

int StereoDelayLine::lengthForSampleRate (double sampleRate)
{
    const auto needed = 1 + (int) (maximumDelaySeconds * sampleRate);
    int length = 1;
    while (length < needed)
        length <<= 1;
    return length;
}

void StereoDelayLine::prepare (double sampleRate)
{
    delayLineLength = lengthForSampleRate (sampleRate);
    delayLineMask = delayLineLength - 1;
    delayLineLeft.assign ((size_t) delayLineLength, 0.0f);
    delayLineRight.assign ((size_t) delayLineLength, 0.0f);
    writeIndex = 0;
}

void StereoDelayLine::readBlock (ReadChannel channel, const float* positions, float* output, int numSamples) const
{
    const auto* left = delayLineLeft.data();
    const auto* right = delayLineRight.data();
    const auto mask = delayLineMask;
    const auto length = delayLineLength;
    // The write index as it stood just after sample 0 of the block was written.
    const auto firstWriteIndex = writeIndex - numSamples + 1;

    const auto pointAt = [&] (int n) { return ReadPoint ((firstWriteIndex + n) & mask, length, positions[n]); };

    switch (channel)
    {
        case ReadChannel::left:
            for (int n = 0; n < numSamples; ++n)
                output[n] = interpolate (left, mask, pointAt (n));
            break;
        case ReadChannel::right:
            for (int n = 0; n < numSamples; ++n)
                output[n] = interpolate (right, mask, pointAt (n));
            break;
        case ReadChannel::mono:
            for (int n = 0; n < numSamples; ++n)
            {
                const auto point = pointAt (n);
                output[n] = 0.5f * (interpolate (left, mask, point) + interpolate (right, mask, point));
            }
            break;
    }
}

void StereoDelayLine::release()
{
    delayLineLeft.clear();
    delayLineRight.clear();
}

void StereoDelayLine::clear()
{
    std::fill (delayLineLeft.begin(), delayLineLeft.end(), 0.0f);
    std::fill (delayLineRight.begin(), delayLineRight.end(), 0.0f);
}
