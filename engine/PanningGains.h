#pragma once

#include "engine/SpeakerLayout.h"

#include <algorithm>
#include <cmath>

// Small pieces shared by the panners. Audio thread; no allocation.
namespace PanningGains
{
// Below this sum of squares a gain set counts as silent and is not scaled up.
constexpr float silentPower = 1.0e-12f;

// The speakers a panner may touch: the caller's count, never more than a layout can hold.
inline int usableSpeakerCount (int speakerCount) noexcept
{
    return std::clamp (speakerCount, 0, SpeakerLayout::maxSpeakers);
}

inline void clear (float* gains, int count) noexcept
{
    std::fill (gains, gains + count, 0.0f);
}

inline float sumOfSquares (const float* gains, int count) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += gains[i] * gains[i];
    return sum;
}

inline void scale (float* gains, int count, float factor) noexcept
{
    for (int i = 0; i < count; ++i)
        gains[i] *= factor;
}

// Scales the gains so that their squares sum to 1, unless they are all (nearly) zero.
inline void scaleToUnitPower (float* gains, int count) noexcept
{
    const auto power = sumOfSquares (gains, count);
    if (power > silentPower)
        scale (gains, count, 1.0f / std::sqrt (power));
}
} // namespace PanningGains
