#include "engine/StereoDelayLine.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define MORVANE_DELAY_LINE_SSE2 1
#else
    #define MORVANE_DELAY_LINE_SSE2 0
#endif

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

void StereoDelayLine::writeBlock (const float* left, const float* right, int numSamples)
{
    // In the pieces before and after the end of the ring.
    for (int done = 0; done < numSamples;)
    {
        const auto piece = std::min (numSamples - done, delayLineLength - writeIndex);
        std::copy_n (left + done, piece, delayLineLeft.begin() + writeIndex);
        std::copy_n (right + done, piece, delayLineRight.begin() + writeIndex);
        writeIndex = (writeIndex + piece) & delayLineMask;
        done += piece;
    }
}

void StereoDelayLine::readBlock (ReadChannel channel, const float* positions, float* output, int numSamples) const
{
    // The write index as it stood just after sample 0 of the block was written.
    readPositions (writeIndex - numSamples + 1, channel, positions, output, numSamples);
}

void StereoDelayLine::readBlockBeforeWriting (ReadChannel channel, const float* positions, float* output, int numSamples) const
{
    readPositions (writeIndex + 1, channel, positions, output, numSamples);
}

namespace
{
#if MORVANE_DELAY_LINE_SSE2
// Four reads at once from a stretch that does not wrap: the four samples around each read are one
// unaligned load (the mono read averages two), transposed so that each lane is one read; the
// interpolation is the scalar one, operation for operation.
template <typename LoadFour>
void interpolateFours (const int* k, const float* t, float* output, int count, LoadFour loadFour)
{
    const auto half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f), three = _mm_set1_ps (3.0f);
    const auto four = _mm_set1_ps (4.0f), five = _mm_set1_ps (5.0f);
    for (int j = 0; j + 4 <= count; j += 4)
    {
        auto a = loadFour (k[j]);
        auto b = loadFour (k[j + 1]);
        auto c = loadFour (k[j + 2]);
        auto d = loadFour (k[j + 3]);
        _MM_TRANSPOSE4_PS (a, b, c, d);

        const auto f = _mm_loadu_ps (t + j);
        const auto outer = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (_mm_mul_ps (two, a), _mm_mul_ps (five, b)), _mm_mul_ps (four, c)), d);
        const auto inner = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (three, _mm_sub_ps (b, c)), d), a);
        const auto sum = _mm_add_ps (_mm_sub_ps (c, a), _mm_mul_ps (f, _mm_add_ps (outer, _mm_mul_ps (f, inner))));
        _mm_storeu_ps (output + j, _mm_add_ps (b, _mm_mul_ps (_mm_mul_ps (half, f), sum)));
    }
}
#endif
} // namespace

void StereoDelayLine::readPositions (int firstWriteIndex, ReadChannel channel, const float* positions, float* output, int numSamples) const
{
    const auto* left = delayLineLeft.data();
    const auto* right = delayLineRight.data();
    const auto mask = delayLineMask;

    // In chunks: the ring points and fractions first, then the reads.
    constexpr int chunk = 64;
    // Each entry is written before it is read.
    std::array<int, chunk> k;
    std::array<float, chunk> t, y0, y1, y2, y3;
    // The mono read's mean over a chunk's stretch, which is a little longer than the chunk
    // unless the positions jump.
    std::array<float, 4 * chunk> mean;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto count = std::min (chunk, numSamples - start);

        // The ReadPoint of the single reads without its double arithmetic: with the position
        // split into whole samples and a fraction (both exact in float, the position being at
        // least 1), the sample before it and the fraction towards the next come out the same.
        // The ring index is left unwrapped here.
        auto lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
        for (int j = 0; j < count; ++j)
        {
            const auto position = positions[start + j];
            const auto whole = (int) position;
            const auto fraction = position - (float) whole;
            const auto between = fraction > 0.0f;
            const auto i = firstWriteIndex + start + j - 1 - whole - (between ? 1 : 0);
            k[(size_t) j] = i;
            t[(size_t) j] = between ? 1.0f - fraction : 0.0f;
            lowest = std::min (lowest, i);
            highest = std::max (highest, i);
        }

        auto done = 0;
#if MORVANE_DELAY_LINE_SSE2
        // Most chunks touch a stretch of the ring (from the sample before the lowest read to the
        // second after the highest) that does not cross its end: their reads need no wrap of
        // each index, and go four at a time.
        const auto stretchStart = lowest - 1;
        const auto stretchLength = (long long) highest + 3 - stretchStart;
        if ((stretchStart & mask) + stretchLength <= delayLineLength)
        {
            // Index of sample i - 1 in the ring, for every i of the chunk.
            const auto offset = (stretchStart & mask) - stretchStart - 1;
            auto* out = output + start;
            if (channel == ReadChannel::left)
                interpolateFours (k.data(), t.data(), out, count, [left, offset] (int i) { return _mm_loadu_ps (left + (i + offset)); });
            else if (channel == ReadChannel::right)
                interpolateFours (k.data(), t.data(), out, count, [right, offset] (int i) { return _mm_loadu_ps (right + (i + offset)); });
            else if (stretchLength <= (long long) mean.size())
            {
                // The mean of both lines once for each sample of the stretch, which serves up to
                // four reads.
                const auto* l = left + (stretchStart & mask);
                const auto* r = right + (stretchStart & mask);
                for (int s = 0; s < (int) stretchLength; ++s)
                    mean[(size_t) s] = 0.5f * (l[s] + r[s]);
                const auto meanOffset = -stretchStart - 1;
                interpolateFours (k.data(), t.data(), out, count, [&mean, meanOffset] (int i) { return _mm_loadu_ps (mean.data() + (i + meanOffset)); });
            }
            else
                interpolateFours (k.data(), t.data(), out, count, [left, right, offset] (int i) {
                    return _mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (_mm_loadu_ps (left + (i + offset)), _mm_loadu_ps (right + (i + offset))));
                });
            done = count - count % 4;
        }
#endif

        const auto gather = [&] (auto sampleAt) {
            for (int j = done; j < count; ++j)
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

        for (int j = done; j < count; ++j)
            output[start + j] = catmullRom (y0[(size_t) j], y1[(size_t) j], y2[(size_t) j], y3[(size_t) j], t[(size_t) j]);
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
