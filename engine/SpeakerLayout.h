#pragma once

#include <array>
#include <cstddef>

// One loudspeaker: its direction (degrees in the constant layout table, radians in an
// OutputLayout; azimuth positive to the left, elevation up) and the output channel that carries it.
struct SpeakerPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    int channelIndex = 0;
};

// A loudspeaker layout: the first speakerCount entries of speakers are used, the rest stay zero.
// The LFE channel has no SpeakerPosition. Plain data, any thread.
struct SpeakerLayout
{
    static constexpr int maxSpeakers = 16;

    int speakerCount = 0;
    int lfeChannel = -1;
    int totalChannels = 0;
    std::array<SpeakerPosition, maxSpeakers> speakers {};
};

// The layout with both angles of every speaker converted from degrees to radians.
SpeakerLayout copyLayoutToRadians (const SpeakerLayout& layoutDegrees) noexcept;

// True when some speaker of a layout in radians sits noticeably above or below the horizon.
bool hasElevatedSpeaker (const SpeakerLayout& layoutRad) noexcept;
