#pragma once

#include "engine/SpeakerLayout.h"
#include "engine/VbapTriplet.h"

#include <array>

// The VBAP triplets of one layout in fixed storage, large enough for every triple of the widest
// layout, so that rebuilding it never allocates or moves memory. Filled off the audio thread;
// the audio thread only reads a list it has been handed.
class VbapTripletList
{
public:
    static constexpr int capacity = SpeakerLayout::maxSpeakers * (SpeakerLayout::maxSpeakers - 1)
                                    * (SpeakerLayout::maxSpeakers - 2) / 6;

    void clear() noexcept { count = 0; }

    // Ignored once the list is full (the capacity covers every triple of 16 speakers).
    void add (const VbapTriplet& triplet) noexcept
    {
        if (count < capacity)
            items[(size_t) count++] = triplet;
    }

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const VbapTriplet* data() const noexcept { return items.data(); }
    const VbapTriplet& operator[] (int index) const noexcept { return items[(size_t) index]; }

private:
    std::array<VbapTriplet, capacity> items {};
    int count = 0;
};

static_assert (VbapTripletList::capacity == 560);

// Fills the list with every non-degenerate speaker triple of a layout in radians (lexicographic
// order, overlapping triangles included); empties it for a layout without height.
void buildVbapTriplets (const SpeakerLayout& layoutRad, VbapTripletList& triplets) noexcept;
