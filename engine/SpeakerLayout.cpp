/*
 * Converts speaker layouts from degrees to radians and tells whether a layout in radians has
 * height speakers.
 */
#include "engine/SpeakerLayout.h"

#include <cmath>

namespace
{
// The layouts' own conversion factor, a hair above the one used for source directions.
constexpr float layoutDegreesToRadians = 0.017453294f;
// About 1.003 degrees, so a speaker at 1 degree still counts as horizontal.
constexpr float elevatedThresholdRad = 0.0175f;
} // namespace

SpeakerLayout copyLayoutToRadians (const SpeakerLayout& layoutDegrees) noexcept
{
    auto layout = layoutDegrees;
    for (auto& speaker : layout.speakers)
    {
        speaker.azimuth *= layoutDegreesToRadians;
        speaker.elevation *= layoutDegreesToRadians;
    }
    return layout;
}

bool hasElevatedSpeaker (const SpeakerLayout& layoutRad) noexcept
{
    // The second bound keeps an oversized speakerCount from reading past the array.
    for (int i = 0; i < layoutRad.speakerCount && i < SpeakerLayout::maxSpeakers; ++i)
        if (std::abs (layoutRad.speakers[(size_t) i].elevation) > elevatedThresholdRad)
            return true;

    return false;
}
