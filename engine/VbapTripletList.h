#pragma once

#include "engine/SpeakerLayout.h"
#include "engine/VbapTriplet.h"
#include "engine/Vector3.h"

#include <array>
#include <cstdint>

// The VBAP triplets of one layout in fixed storage, large enough for every triple of the widest
// layout, so that rebuilding it never allocates or moves memory. Filled off the audio thread;
// the audio thread only reads a list it has been handed.
class VbapTripletList
{
public:
    static constexpr int capacity = SpeakerLayout::maxSpeakers * (SpeakerLayout::maxSpeakers - 1)
                                    * (SpeakerLayout::maxSpeakers - 2) / 6;

    void clear() noexcept
    {
        count = 0;
        cellsBuilt = false;
        keptSpeakerCount = 0;
    }

    // Ignored once the list is full (the capacity covers every triple of 16 speakers).
    void add (const VbapTriplet& triplet) noexcept
    {
        if (count >= capacity)
            return;

        for (size_t e = 0; e < matrixEntries; ++e)
            entries[e][(size_t) count] = triplet.inverseMatrix[e];
        highestSpeakers[(size_t) count] = triplet.speakers[2];
        items[(size_t) count++] = triplet;
        cellsBuilt = false;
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

    // Gains this far below zero still count as inside a triplet (rounding at its edges).
    static constexpr float insideTolerance = 1.0e-6f;

    // The directions around the listener fall into the cells of a cube (cellsPerEdge by
    // cellsPerEdge on each face). A cell's candidates are every triplet that a direction in the
    // cell could lie inside, with a margin that covers the rounding of the gains and of the cell
    // index; a triplet outside them does not hold any direction of the cell, so a search over the
    // candidates finds what a search over the whole list finds.
    static constexpr int cellsPerEdge = 16;
    static constexpr int numCells = 6 * cellsPerEdge * cellsPerEdge;
    static constexpr int maskBits = 64;
    static constexpr int maskWords = (capacity + maskBits - 1) / maskBits;
    using CandidateMask = std::array<std::uint64_t, maskWords>; // bit t of word t / 64: triplet t

    // Builds the candidates of every cell from the triplets added so far. Off the audio thread;
    // adding a triplet or clearing the list drops them again.
    void buildCells() noexcept;

    // The cell of a direction vector, or -1 when the cells are not built or the vector is not
    // (near) unit length; then every triplet is a candidate.
    int cellOf (Vector3 direction) const noexcept { return locate (direction).index; }
    const CandidateMask& candidates (int cell) const noexcept { return cellCandidates[(size_t) cell]; }

    // A direction's cell and the size of its largest component, by which the bounds below scale.
    struct Cell
    {
        int index = -1;
        float dominant = 0.0f;
    };
    Cell locate (Vector3 direction) const noexcept;

    // The candidates of a cell again, ordered by a lower bound of their gain sum. For a direction
    // of the cell whose largest component has the size d, a candidate that holds the direction has
    // a gain sum, as the search rounds it, of at least d times its bound (a product that double
    // holds exactly), so once that product exceeds the smallest sum found, neither it nor any later
    // candidate can reach that sum. Count -1 for a cell that did not fit the fixed storage: it is
    // searched by its mask.
    struct OrderedCandidates
    {
        const float* bounds = nullptr;
        const std::uint16_t* triplets = nullptr;
        int count = -1;
    };
    OrderedCandidates orderedCandidates (int cell) const noexcept
    {
        const auto first = orderedFirst[(size_t) cell];
        if (first < 0)
            return {};
        return { orderedBounds.data() + first, orderedTriplets.data() + first, orderedCount[(size_t) cell] };
    }

    // Room for the ordered candidates of every cell: the densest layout (9.1.6) keeps about 70,000.
    static constexpr int orderedCapacity = numCells * 48;

    // Keeps the direction vector of each speaker the triplets were made from, with its angles.
    void setSpeakers (const SpeakerLayout& layoutRad, const std::array<Vector3, SpeakerLayout::maxSpeakers>& vectors) noexcept;

    // The vector of speaker index of a layout: the kept one while the speaker has the angles it
    // was kept with, otherwise made from the layout's angles. The same value either way.
    Vector3 speakerVector (const SpeakerLayout& layoutRad, int index) const noexcept
    {
        const auto& speaker = layoutRad.speakers[(size_t) index];
        const auto& kept = keptSpeakers[(size_t) index];
        if (index < keptSpeakerCount && speaker.azimuth == kept.azimuth && speaker.elevation == kept.elevation)
            return keptVectors[(size_t) index];
        return directionToVector (speaker.azimuth, speaker.elevation);
    }

private:
    std::array<VbapTriplet, capacity> items {};
    std::array<std::array<float, capacity>, matrixEntries> entries {};
    std::array<int, capacity> highestSpeakers {};
    std::array<CandidateMask, numCells> cellCandidates {};
    std::array<float, orderedCapacity> orderedBounds {};
    std::array<std::uint16_t, orderedCapacity> orderedTriplets {};
    std::array<int, numCells> orderedFirst {};
    std::array<int, numCells> orderedCount {};
    std::array<SpeakerPosition, SpeakerLayout::maxSpeakers> keptSpeakers {};
    std::array<Vector3, SpeakerLayout::maxSpeakers> keptVectors {};
    int keptSpeakerCount = 0;
    int count = 0;
    bool cellsBuilt = false;
};

static_assert (VbapTripletList::capacity == 560);
static_assert (VbapTripletList::capacity <= 65536, "ordered candidates are kept as 16-bit triplet indexes");

// Fills the list with every non-degenerate speaker triple of a layout in radians (lexicographic
// order, overlapping triangles included); empties it for a layout without height.
void buildVbapTriplets (const SpeakerLayout& layoutRad, VbapTripletList& triplets) noexcept;
