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
        if (count >= capacity)
            return;

        for (size_t e = 0; e < matrixEntries; ++e)
            entries[e][(size_t) count] = triplet.inverseMatrix[e];
        highestSpeakers[(size_t) count] = triplet.speakers[2];
        items[(size_t) count++] = triplet;
    }

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const VbapTriplet* data() const noexcept { return items.data(); }
    const VbapTriplet& operator[] (int index) const noexcept { return items[(size_t) index]; }

    // The same matrices entry by entry (entry e of every triplet in a row), and each triplet's
    // highest speaker index, for loops over all triplets that vectorise.
    static constexpr size_t matrixEntries = 9;
    const float* entry (size_t e) const noexcept { return entries[e].data(); }
    const int* highestSpeaker() const noexcept { return highestSpeakers.data(); }

private:
    std::array<VbapTriplet, capacity> items {};
    std::array<std::array<float, capacity>, matrixEntries> entries {};
    std::array<int, capacity> highestSpeakers {};
    int count = 0;
};

static_assert (VbapTripletList::capacity == 560);

// Fills the list with every non-degenerate speaker triple of a layout in radians (lexicographic
// order, overlapping triangles included); empties it for a layout without height.
void buildVbapTriplets (const SpeakerLayout& layoutRad, VbapTripletList& triplets) noexcept;
