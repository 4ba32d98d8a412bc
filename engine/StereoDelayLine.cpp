#include "engine/StereoDelayLine.h"

#include <algorithm>
#include <array>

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
    // The write index as it stood just after sample 0 of the block was written.
    const auto firstWriteIndex = writeIndex - numSamples + 1;

    // In chunks: the ring points and the four samples around each read first, then the
    // interpolation in a loop that vectorises.
    constexpr int chunk = 64;
    std::array<int, chunk> k {};
    std::array<float, chunk> t {}, y0 {}, y1 {}, y2 {}, y3 {};

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto count = std::min (chunk, numSamples - start);

        // The ReadPoint of the single reads without its double arithmetic: with the position
        // split into whole samples and a fraction (both exact in float, the position being at
        // least 1), the sample before it and the fraction towards the next come out the same,
        // and the ring index wraps through the mask.
        for (int j = 0; j < count; ++j)
        {
            const auto position = positions[start + j];
            const auto whole = (int) position;
            const auto fraction = position - (float) whole;
            const auto between = fraction > 0.0f;
            k[(size_t) j] = firstWriteIndex + start + j - 1 - whole - (between ? 1 : 0);
            t[(size_t) j] = between ? 1.0f - fraction : 0.0f;
        }

        const auto gather = [&] (auto sampleAt) {
            for (int j = 0; j < count; ++j)
            {
                const auto i = k[(size_t) j];
                y0[(size_t) j] = sampleAt ((size_t) ((i - 1) & mask));
                y1[(size_t) j] = sampleAt ((size_t) (i & mask));
                y2[(size_t) j] = sampleAt ((size_t) ((i + 1) & mask));
                y3[(size_t) j] = sampleAt ((size_t) ((i + 2) & mask));
            }
        };
        // The mono read interpolates the mean of both lines: the interpolation is linear, so
        // this differs from the mean of the two interpolations by rounding only.
        if (channel == ReadChannel::left)
            gather ([left] (size_t i) { return left[i]; });
        else if (channel == ReadChannel::right)
            gather ([right] (size_t i) { return right[i]; });
        else
            gather ([left, right] (size_t i) { return 0.5f * (left[i] + right[i]); });

        for (int j = 0; j < count; ++j)
        {
            const auto a = y0[(size_t) j], b = y1[(size_t) j], c = y2[(size_t) j], d = y3[(size_t) j], f = t[(size_t) j];
            output[start + j] = b + 0.5f * f * ((c - a) + f * ((2.0f * a - 5.0f * b + 4.0f * c - d) + f * (3.0f * (b - c) + d - a)));
        }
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
