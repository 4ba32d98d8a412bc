/*
 * Settles which output format is used by looking ids up in the constant table outputFormats,
 * without any state of its own.
 */
#include "engine/OutputFormatChoice.h"

#include "engine/OutputFormatTable.h"

#include <algorithm>

int chooseOutputFormat (int requestedFormatId, int availableChannels) noexcept
{
    if (requestedFormatId == OutputFormatIds::binaural)
        return OutputFormatIds::binaural;

    if (requestedFormatId >= 0 && requestedFormatId < numOutputFormats)
    {
        const auto& requested = outputFormats[(size_t) requestedFormatId];
        if (requested.isStereo || availableChannels >= requested.channels)
            return requested.id;
    }

    int chosen = OutputFormatIds::binaural;
    int chosenChannels = -1;
    for (const auto& format : outputFormats)
    {
        if (format.isAmbisonic || format.channels > availableChannels)
            continue;

        // Strictly more, so the earlier row wins a tie: id 13 (14 channels) requested on a
        // 10-channel bus gives id 7, although ids 10 and 11 also have 10 channels.
        if (format.channels > chosenChannels)
        {
            chosen = format.id;
            chosenChannels = format.channels;
        }
    }
    return chosen;
}

int clampOutputFormatId (int formatId) noexcept
{
    return std::clamp (formatId, 0, numOutputFormats - 1);
}
