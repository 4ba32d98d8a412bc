#pragma once

#include "engine/AmbisonicDecoder.h"
#include "engine/SpatializationAlgorithm.h"
#include "engine/SpeakerLayout.h"
#include "engine/VbapTripletList.h"

// The form in which an output format reaches the audio thread: the speaker layout in radians,
// its VBAP triplets and its third-order ambisonic decoder. All storage is fixed-size, so building
// a block never allocates or moves memory. Built off the audio thread into a block the audio
// thread is not reading; the audio thread only reads it.
struct OutputLayout
{
    int formatId = 0;
    SpeakerLayout layout {};
    AmbisonicDecoderMatrix decoderMatrix {};
    int decoderRows = 0;
    VbapTripletList triplets;

    // Rebuilds this block for an output format id (any value; ids outside the table build the
    // empty two-channel layout). Message thread or prepareToPlay.
    void build (int newFormatId) noexcept;

    // What the panners read of this block; points into it. Audio thread.
    PanningContext makePanningContext() const noexcept;
};
