/*
 * Turns a format id into the data the panners read. build fills the layout, decoder and triplets
 * together, and makePanningContext then hands out pointers to them.
 */
#include "engine/OutputLayout.h"

#include "engine/OutputFormatTable.h"
#include "engine/SpeakerLayoutTable.h"

namespace
{
// Binaural, Stereo and unknown ids render onto two channels.
constexpr int twoChannelFormatChannels = 2;

SpeakerLayout emptyLayout (int totalChannels) noexcept
{
    SpeakerLayout layout;
    layout.lfeChannel = -1;
    layout.totalChannels = totalChannels;
    return layout;
}
} // namespace

void OutputLayout::build (int newFormatId) noexcept
{
    formatId = newFormatId;

    if (const auto* speakerLayout = speakerLayoutForFormat (newFormatId))
    {
        // The conversion comes first because the decoder and the triplets are both computed from
        // the layout in radians.
        layout = copyLayoutToRadians (*speakerLayout);
        buildAmbisonicDecoder (layout, decoderMatrix, decoderRows);
        buildVbapTriplets (layout, triplets);
        return;
    }

    const auto isAmbisonic = newFormatId >= 0 && newFormatId < numOutputFormats
                             && outputFormats[(size_t) newFormatId].isAmbisonic;

    layout = emptyLayout (isAmbisonic ? outputFormats[(size_t) newFormatId].channels : twoChannelFormatChannels);
    // The block may have held a speaker layout before, so its decoder rows and triplets must not
    // survive.
    decoderRows = 0;
    triplets.clear();
}

// The pointers stay valid only while this block exists, and the counts are copies that a later
// build does not update.
PanningContext OutputLayout::makePanningContext() const noexcept
{
    PanningContext context;
    context.layout = &layout;
    context.triplets = triplets.data();
    context.tripletList = &triplets;
    context.tripletCount = triplets.size();
    context.decoderMatrix = &decoderMatrix;
    context.decoderRows = decoderRows;
    return context;
}
