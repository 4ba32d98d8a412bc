#pragma once

#include <iterator>

// The six global tap offsets, by index (the index OSC and the drawer use). Each moves one field
// of every enabled object: the offset's change times `scale`, in the field's own units. The
// engine never reads the offsets themselves.
struct GlobalTapOffsetSpec
{
    const char* parameterId; // the global offset parameter
    const char* objectField; // field identifier of object<N>_<field>
    float scale;             // field units per offset unit
    bool wrapsAzimuth;       // the moved value is brought back into -180..180 degrees
};

inline constexpr GlobalTapOffsetSpec globalTapOffsetSpecs[] = {
    { "globalTapAzimuth", "azimuth", 1.0f, true },
    { "globalTapElevation", "elevation", 1.0f, false },
    { "globalTapDistance", "distance", 1.0f, false },
    { "globalTapPitch", "pitchShift", 1.0f, false },
    { "globalTapDoppler", "dopplerAmount", 0.01f, false }, // percent offset, 0..1 field
    { "globalTapSpeed", "trajectorySpeed", 1.0f, false },
};

inline constexpr int numGlobalTapOffsets = (int) std::size (globalTapOffsetSpecs);
