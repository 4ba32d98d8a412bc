#pragma once

#include "engine/OutputFormatTable.h"

#include <cstddef>

// Which channels an output format occupies on a bus, for the tests that check where the engine's
// output lands. Header-only, constant data only, so that the integration tests can use it without
// the plug-in's code.
namespace OutputFormatExpectations
{
// The output channel of a format's LFE, -1 without one: channel 3 in the surround and height
// layouts, the last one in the 13.1 layout.
constexpr int lfeChannelOf (int formatId)
{
    if (! outputFormats[(size_t) formatId].hasLfe)
        return -1;
    return formatId == 16 ? 13 : 3;
}

// The format a bus of `width` channels gets for a request: the request when it fits, Binaural
// and Stereo always, otherwise Binaural on the buses of one or two channels (the only narrower
// buses these tests use).
constexpr int formatUsedOn (int requested, int width)
{
    if (requested <= OutputFormatIds::stereo || width >= outputFormats[(size_t) requested].channels)
        return requested;
    return OutputFormatIds::binaural;
}
} // namespace OutputFormatExpectations
