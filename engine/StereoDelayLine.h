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

    // writeDelayLine (left[n], right[n]) for n = 0 .. numSamples - 1.
    void writeBlock (const float* left, const float* right, int numSamples);

    float readDelayLineLeft (float position) const { return readDelayLineInterpolated (delayLineLeft, ReadPoint (*this, position)); }
    float readDelayLineRight (float position) const { return readDelayLineInterpolated (delayLineRight, ReadPoint (*this, position)); }
    // The mean of both lines, interpolated as one line (as readBlock's mono read does).
    float readDelayLineMono (float position) const
    {
        const ReadPoint point (*this, position);
        const auto* left = delayLineLeft.data();
        const auto* right = delayLineRight.data();
        const auto mean = [&] (int i) { return 0.5f * (left[(size_t) (i & delayLineMask)] + right[(size_t) (i & delayLineMask)]); };
        return catmullRom (mean (point.k - 1), mean (point.k), mean (point.k + 1), mean (point.k + 2), point.t);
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

    // The same reads made before any sample of the block is written: read n gives what the single
    // read at positions[n] gives once sample n is written. positions[n] must lie in n + 3 ..
    // length - 2, so that no read reaches a sample the block writes.
    void readBlockBeforeWriting (ReadChannel channel, const float* positions, float* output, int numSamples) const;
    // The nearest a read before writing may lie to sample n's newest sample.
    static constexpr float readAheadMargin = 3.0f;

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
        return catmullRom (line[(size_t) ((k - 1) & mask)], line[(size_t) (k & mask)], line[(size_t) ((k + 1) & mask)],
                           line[(size_t) ((k + 2) & mask)], point.t);
    }

    // Between y1 and y2 at fraction t, from the four samples y0 .. y3 around them.
    static float catmullRom (float y0, float y1, float y2, float y3, float t)
    {
        return y1 + 0.5f * t * ((y2 - y0) + t * ((2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) + t * (3.0f * (y1 - y2) + y3 - y0)));
    }

    // Reads n = 0 .. numSamples - 1 as they stood when the write index was firstWriteIndex + n.
    void readPositions (int firstWriteIndex, ReadChannel channel, const float* positions, float* output, int numSamples) const;

    std::vector<float> delayLineLeft, delayLineRight;
    int delayLineLength = 0;
    int delayLineMask = 0;
    int writeIndex = 0;
};
