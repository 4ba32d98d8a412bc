#include "engine/VbapTripletList.h"

#include "engine/Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
// A layout with no speaker further off the horizon than this is panned in pairs.
constexpr float tripletElevationThresholdRad = 0.01f;
// Triples flatter than this cannot pan a direction between their speakers.
constexpr float minimumDeterminant = 0.01f;

bool hasTripletElevation (const SpeakerLayout& layout, int speakerCount)
{
    for (int i = 0; i < speakerCount; ++i)
        if (std::abs (layout.speakers[(size_t) i].elevation) > tripletElevationThresholdRad)
            return true;
    return false;
}

void setRow (VbapTriplet& triplet, int row, Vector3 v, float determinant)
{
    triplet.inverseMatrix[(size_t) (row * 3)] = v.x / determinant;
    triplet.inverseMatrix[(size_t) (row * 3 + 1)] = v.y / determinant;
    triplet.inverseMatrix[(size_t) (row * 3 + 2)] = v.z / determinant;
}
} // namespace

void buildVbapTriplets (const SpeakerLayout& layoutRad, VbapTripletList& triplets) noexcept
{
    triplets.clear();

    const auto speakerCount = std::clamp (layoutRad.speakerCount, 0, SpeakerLayout::maxSpeakers);
    if (! hasTripletElevation (layoutRad, speakerCount))
        return;

    std::array<Vector3, SpeakerLayout::maxSpeakers> vectors {};
    for (int i = 0; i < speakerCount; ++i)
        vectors[(size_t) i] = directionToVector (layoutRad.speakers[(size_t) i].azimuth,
                                                 layoutRad.speakers[(size_t) i].elevation);

    for (int i = 0; i < speakerCount; ++i)
        for (int j = i + 1; j < speakerCount; ++j)
            for (int k = j + 1; k < speakerCount; ++k)
            {
                const auto li = vectors[(size_t) i];
                const auto lj = vectors[(size_t) j];
                const auto lk = vectors[(size_t) k];
                const auto determinant = dot (li, cross (lj, lk));
                if (std::abs (determinant) < minimumDeterminant)
                    continue;

                VbapTriplet triplet;
                triplet.speakers = { i, j, k };
                setRow (triplet, 0, cross (lj, lk), determinant);
                setRow (triplet, 1, cross (lk, li), determinant);
                setRow (triplet, 2, cross (li, lj), determinant);
                triplets.add (triplet);
            }
}
