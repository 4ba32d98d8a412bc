#pragma once

#include <algorithm>
#include <vector>

// The delay of the whole effect: two rings (left and right) long enough for 24 seconds, written
// once per sample and read at fractional positions with a four-point Catmull-Rom interpolation.
// Positions count in samples backwards from the newest sample: 0 is the sample written last.
// prepare and release run on a non-audio thread; every other call runs on the audio thread and
// neither allocates nor locks.
class StereoDelayLine
{
public:
    static constexpr double maximumDelaySeconds = 24.0;

    // The smallest power of two that is at least 1 + 24 s of samples.
    static int lengthForSampleRate (double sampleRate);

    // Sizes both rings for the rate, fills them with zeros and starts writing at index 0.
    void prepare (double sampleRate);
    // Empties both rings (their storage is kept); isEmpty() is then true.
    void release();
    bool isEmpty() const { return delayLineLeft.empty(); }

    // Fills both rings with zeros; the write position stays.
    void clear();

    void writeDelayLine (float left, float right)
    {
        delayLineLeft[(size_t) writeIndex] = left;
        delayLineRight[(size_t) writeIndex] = right;
        writeIndex = (writeIndex + 1) & delayLineMask;
    }

    float readDelayLineLeft (float position) const { return readDelayLineInterpolated (delayLineLeft, ReadPoint (*this, position)); }
    float readDelayLineRight (float position) const { return readDelayLineInterpolated (delayLineRight, ReadPoint (*this, position)); }
    float readDelayLineMono (float position) const
    {
        const ReadPoint point (*this, position);
        return 0.5f * (readDelayLineInterpolated (delayLineLeft, point) + readDelayLineInterpolated (delayLineRight, point));
    }

    // Keeps a read off the sample being written and off the oldest one: 1 .. length - 2.
    float clampPosition (float position) const
    {
        return std::clamp (position, 1.0f, (float) (delayLineLength - 2));
    }

    enum class ReadChannel
    {
        left,
        right,
        mono
    };

    // Reads of a whole block made after all numSamples of its samples were written: read n takes
    // positions[n] as counted when sample n was the newest, and gives what the single reads gave
    // then. positions must lie in 1 .. blockReadLimit (numSamples), which keeps them off the
    // oldest samples that the later writes of the block replaced.
    void readBlock (ReadChannel channel, const float* positions, float* output, int numSamples) const;
    float blockReadLimit (int numSamples) const { return (float) std::max (1, delayLineLength - 2 - numSamples); }

    int getLength() const { return delayLineLength; }
    int getWriteIndex() const { return writeIndex; }

private:
    // Where a read lands: the ring index k of the sample before the position and the fraction t
    // towards the next one. Double precision, since a float index loses its fraction in the
    // upper reaches of a 2^23 ring.
    struct ReadPoint
    {
        ReadPoint() = default;

        ReadPoint (const StereoDelayLine& line, float position)
        {
            auto e = (double) line.writeIndex - (double) position - 1.0;
            if (e < 0.0)
                e += line.delayLineLength;
            k = (int) e;
            t = (float) (e - k);
        }

        int k = 0; // wraps through the mask
        float t = 0.0f;
    };

    float readDelayLineInterpolated (const std::vector<float>& line, const ReadPoint& point) const
    {
        return interpolate (line.data(), delayLineMask, point);
    }

    static float interpolate (const float* line, int mask, const ReadPoint& point)
    {
        const auto k = point.k;
        const auto t = point.t;
        const auto y0 = line[(size_t) ((k - 1) & mask)];
        const auto y1 = line[(size_t) (k & mask)];
        const auto y2 = line[(size_t) ((k + 1) & mask)];
        const auto y3 = line[(size_t) ((k + 2) & mask)];

        return y1 + 0.5f * t * ((y2 - y0) + t * ((2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) + t * (3.0f * (y1 - y2) + y3 - y0)));
    }

    std::vector<float> delayLineLeft, delayLineRight;
    int delayLineLength = 0;
    int delayLineMask = 0;
    int writeIndex = 0;
};
