#pragma once

// The output format actually used for a requested format id and an output bus of
// availableChannels: Binaural and Stereo as chosen, any other format when it fits the bus,
// otherwise the widest non-ambisonic format that fits (the first in table order among equals),
// and Binaural when nothing fits. Ids outside the table take the fallback. Any thread.
int chooseOutputFormat (int requestedFormatId, int availableChannels) noexcept;

// A stored format setting brought into the table's range.
int clampOutputFormatId (int formatId) noexcept;
