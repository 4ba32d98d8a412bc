/*
 * Finds the speaker layout of an output format through an index table, because the layout records
 * are not stored in format order. Compile-time checks tie the formats, the index table and the
 * records together.
 */
#include "engine/SpeakerLayoutTable.h"

#include "engine/OutputFormatTable.h"

namespace
{
constexpr int numSpeakerFormats = OutputFormatIds::lastSpeakerLayout - OutputFormatIds::firstSpeakerLayout + 1;

// Record of each speaker format, from Quadraphonic (id 2) to Tarnwick 13.1 (id 16).
constexpr std::array<int, numSpeakerFormats> recordOfSpeakerFormat { 0, 1, 2, 3, 4, 5, 13, 6, 7, 8, 9, 10, 11, 12, 14 };

static_assert (numSpeakerFormats == numSpeakerLayouts);

// Evaluated by the compiler, so a wrong entry stops the build unless the two records agree in
// channel count and LFE.
constexpr bool recordsFitFormats()
{
    for (int i = 0; i < numSpeakerFormats; ++i)
    {
        const auto& format = outputFormats[(size_t) (OutputFormatIds::firstSpeakerLayout + i)];
        const auto& layout = speakerLayouts[(size_t) recordOfSpeakerFormat[(size_t) i]];
        if (layout.totalChannels != format.channels || (layout.lfeChannel >= 0) != format.hasLfe)
            return false;
    }
    return true;
}

static_assert (recordsFitFormats(), "each format's record has the format's channels and LFE");
} // namespace

const SpeakerLayout* speakerLayoutForFormat (int formatId) noexcept
{
    // Ids outside the speaker range yield null, which callers must check. As an example, id 8
    // gives index 6 and so record 13.
    if (formatId < OutputFormatIds::firstSpeakerLayout || formatId > OutputFormatIds::lastSpeakerLayout)
        return nullptr;

    return &speakerLayouts[(size_t) recordOfSpeakerFormat[(size_t) (formatId - OutputFormatIds::firstSpeakerLayout)]];
}
