#pragma once

#include "engine/SpatializationAlgorithm.h"
#include "engine/VbapTripletList.h"
#include "engine/Vector3.h"

// The direction vector of speaker index of a panning context's layout (which must be set): the
// one the triplet list keeps, which saves a panner four sines and cosines per speaker and call,
// or made from the speaker's angles; the same value either way. Audio thread; no allocation.
inline Vector3 speakerVector (const PanningContext& context, int index) noexcept
{
    if (context.tripletList != nullptr)
        return context.tripletList->speakerVector (*context.layout, index);
    const auto& speaker = context.layout->speakers[(size_t) index];
    return directionToVector (speaker.azimuth, speaker.elevation);
}
