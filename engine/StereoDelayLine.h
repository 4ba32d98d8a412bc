#pragma once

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

    void writeDelayLine (float left, float right);

    float readDelayLineLeft (float position) const;
    float readDelayLineRight (float position) const;
    float readDelayLineMono (float position) const;

    // Keeps a read off the sample being written and off the oldest one: 1 .. length - 2.
    float clampPosition (float position) const;

    int getLength() const { return delayLineLength; }
    int getWriteIndex() const { return writeIndex; }

private:
    float readDelayLineInterpolated (const std::vector<float>& line, float position) const;

    std::vector<float> delayLineLeft, delayLineRight;
    int delayLineLength = 0;
    int delayLineMask = 0;
    int writeIndex = 0;
};
