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

void StereoDelayLine::writeDelayLine (float left, float right)
{
    delayLineLeft[(size_t) writeIndex] = left;
    delayLineRight[(size_t) writeIndex] = right;
    writeIndex = (writeIndex + 1) & delayLineMask;
}

float StereoDelayLine::clampPosition (float position) const
{
    return std::clamp (position, 1.0f, (float) (delayLineLength - 2));
}

float StereoDelayLine::readDelayLineInterpolated (const std::vector<float>& line, float position) const
{
    // Double precision: a float index loses its fraction in the upper reaches of a 2^23 ring.
    auto e = (double) writeIndex - (double) position - 1.0;
    if (e < 0.0)
        e += delayLineLength;

    const auto k = (int) e;
    const auto t = (float) (e - k);

    const auto y0 = line[(size_t) ((k - 1) & delayLineMask)];
    const auto y1 = line[(size_t) (k & delayLineMask)];
    const auto y2 = line[(size_t) ((k + 1) & delayLineMask)];
    const auto y3 = line[(size_t) ((k + 2) & delayLineMask)];

    return y1 + 0.5f * t * ((y2 - y0) + t * ((2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) + t * (3.0f * (y1 - y2) + y3 - y0)));
}

float StereoDelayLine::readDelayLineLeft (float position) const
{
    return readDelayLineInterpolated (delayLineLeft, position);
}

float StereoDelayLine::readDelayLineRight (float position) const
{
    return readDelayLineInterpolated (delayLineRight, position);
}

float StereoDelayLine::readDelayLineMono (float position) const
{
    return 0.5f * (readDelayLineLeft (position) + readDelayLineRight (position));
}
