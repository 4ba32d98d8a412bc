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
