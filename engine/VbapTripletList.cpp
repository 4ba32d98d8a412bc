#include "engine/VbapTripletList.h"

#include "engine/Vector3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// A layout with no speaker further off the horizon than this is panned in pairs.
constexpr float tripletElevationThresholdRad = 0.01f;
// Triples flatter than this cannot pan a direction between their speakers.
constexpr float minimumDeterminant = 0.01f;

// Bounds of the search cells. A direction whose largest component lies outside these is not
// looked up; within them every component's size is at most maximumDominant and dividing by the
// largest component scales a gain by at most 1 / minimumDominant.
constexpr float minimumDominant = 0.5f;
constexpr float maximumDominant = 2.0f;
// Far more than the rounding of a gain (a few float steps of the row's absolute sum) ...
constexpr double gainRoundingMargin = 1.0e-5;
// ... and of a direction's position on its cube face.
constexpr double cellEdgeMargin = 1.0e-3;

// A direction on the cube around the listener: the face of its largest component (axis times two,
// plus one for a negative component), the two other components divided by the largest one's size
// (each in [-1, 1]), and that size.
struct CubePoint
{
    int face;
    float u;
    float v;
    float dominant;
};

CubePoint toCube (Vector3 d) noexcept
{
    const auto ax = std::abs (d.x);
    const auto ay = std::abs (d.y);
    const auto az = std::abs (d.z);
    if (ax >= ay && ax >= az)
        return { d.x < 0.0f ? 1 : 0, d.y / ax, d.z / ax, ax };
    if (ay >= az)
        return { d.y < 0.0f ? 3 : 2, d.x / ay, d.z / ay, ay };
    return { d.z < 0.0f ? 5 : 4, d.x / az, d.y / az, az };
}

int cellCoordinate (float u) noexcept
{
    constexpr auto n = VbapTripletList::cellsPerEdge;
    return std::clamp ((int) ((u + 1.0f) * (0.5f * (float) n)), 0, n - 1);
}

// The point of a face at (u, v), its largest component +1 or -1.
std::array<double, 3> facePoint (int face, double u, double v) noexcept
{
    const auto sign = face % 2 == 0 ? 1.0 : -1.0;
    switch (face / 2)
    {
        case 0: return { sign, u, v };
        case 1: return { u, sign, v };
        default: return { u, v, sign };
    }
}

// Where a triplet may hold a direction of a cell: the cell's widened square on its face, cut by
// each gain row's half-plane r . c >= -slack (the slack as the candidates are found, below).
// Each cut adds at most one corner.
struct FacePolygon
{
    std::array<std::array<double, 2>, 8> corners {};
    int count = 0;
};

FacePolygon cutByHalfPlane (const FacePolygon& polygon, int face, const float* r, double slack) noexcept
{
    const auto height = [&] (const std::array<double, 2>& uv) {
        const auto c = facePoint (face, uv[0], uv[1]);
        return r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + slack;
    };

    FacePolygon cut;
    for (int i = 0; i < polygon.count; ++i)
    {
        const auto& a = polygon.corners[(size_t) i];
        const auto& b = polygon.corners[(size_t) ((i + 1) % polygon.count)];
        const auto ha = height (a);
        const auto hb = height (b);
        if (ha >= 0.0)
            cut.corners[(size_t) cut.count++] = a;
        if ((ha >= 0.0) != (hb >= 0.0))
        {
            const auto f = ha / (ha - hb);
            cut.corners[(size_t) cut.count++] = { a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f };
        }
    }
    return cut;
}

// A lower bound of a triplet's gain sum for the directions of a cell it may hold. The exact sum for
// a direction p is s . p, s the sum of the matrix rows; p is its largest component's size d times
// a point c of the triplet's polygon on the cell's face, and s . c is linear there, so its smallest
// value is at a corner. The float sum the search computes (nine products, eight additions) lies
// within about 5 float steps of the sum of the terms' sizes, at most d times the sum of the
// entries' sizes; gainRoundingMargin is far more. The float kept is rounded down, so d times it,
// exact in double, never exceeds the computed sum. Infinity when the polygon is empty.
float sumBound (const std::array<float, 9>& m, const FacePolygon& polygon, int face) noexcept
{
    if (polygon.count == 0)
        return std::numeric_limits<float>::infinity();

    double sizes = 0.0;
    for (const auto e : m)
        sizes += std::abs ((double) e);

    const std::array<double, 3> s { (double) m[0] + (double) m[3] + (double) m[6], (double) m[1] + (double) m[4] + (double) m[7],
                                    (double) m[2] + (double) m[5] + (double) m[8] };
    auto smallest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < polygon.count; ++i)
    {
        const auto c = facePoint (face, polygon.corners[(size_t) i][0], polygon.corners[(size_t) i][1]);
        smallest = std::min (smallest, s[0] * c[0] + s[1] * c[1] + s[2] * c[2]);
    }

    const auto bound = smallest - gainRoundingMargin * sizes;
    auto rounded = (float) bound;
    if ((double) rounded > bound)
        rounded = std::nextafter (rounded, -std::numeric_limits<float>::infinity());
    return rounded;
}

// How far below zero r . c may fall on a face for a direction whose gain row r passes the search's
// test: the tolerance plus the rounding margin, divided by the smallest size of the largest component.
double rowSlack (const float* r) noexcept
{
    const auto sizes = std::abs ((double) r[0]) + std::abs ((double) r[1]) + std::abs ((double) r[2]);
    return ((double) VbapTripletList::insideTolerance + gainRoundingMargin * sizes) / minimumDominant;
}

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

    triplets.buildCells();
    triplets.setSpeakers (layoutRad, vectors);
}

void VbapTripletList::setSpeakers (const SpeakerLayout& layoutRad,
                                   const std::array<Vector3, SpeakerLayout::maxSpeakers>& vectors) noexcept
{
    keptSpeakerCount = std::clamp (layoutRad.speakerCount, 0, SpeakerLayout::maxSpeakers);
    keptSpeakers = layoutRad.speakers;
    keptVectors = vectors;
}

VbapTripletList::Cell VbapTripletList::locate (Vector3 direction) const noexcept
{
    if (! cellsBuilt || ! std::isfinite (direction.x) || ! std::isfinite (direction.y) || ! std::isfinite (direction.z))
        return {};

    const auto point = toCube (direction);
    if (point.dominant < minimumDominant || point.dominant > maximumDominant)
        return {};

    return { (point.face * cellsPerEdge + cellCoordinate (point.v)) * cellsPerEdge + cellCoordinate (point.u), point.dominant };
}

void VbapTripletList::buildCells() noexcept
{
    // A direction p qualifies for a triplet when each row r of its matrix gives r . p >= -tolerance
    // after rounding, so r . p >= -delta exactly, with delta the tolerance plus the rounding margin.
    // On its face p is its largest component's size times a face point c, and that size is at
    // least minimumDominant, so r . c >= -delta / minimumDominant. r . c is linear over the cell's
    // square, widened by the rounding of the cell index, and largest at one of its corners: a
    // triplet whose rows all fall short there at some row holds no direction of the cell.
    constexpr auto cellSize = 2.0 / cellsPerEdge;
    std::array<std::pair<float, int>, capacity> ordered {};
    int orderedUsed = 0;
    for (int face = 0; face < 6; ++face)
        for (int iv = 0; iv < cellsPerEdge; ++iv)
            for (int iu = 0; iu < cellsPerEdge; ++iu)
            {
                const auto u0 = -1.0 + iu * cellSize - cellEdgeMargin;
                const auto v0 = -1.0 + iv * cellSize - cellEdgeMargin;
                const auto u1 = -1.0 + (iu + 1) * cellSize + cellEdgeMargin;
                const auto v1 = -1.0 + (iv + 1) * cellSize + cellEdgeMargin;
                const std::array<std::array<double, 3>, 4> corners { facePoint (face, u0, v0), facePoint (face, u1, v0),
                                                                     facePoint (face, u0, v1), facePoint (face, u1, v1) };

                const auto cell = (size_t) ((face * cellsPerEdge + iv) * cellsPerEdge + iu);
                auto& mask = cellCandidates[cell];
                mask.fill (0);
                int cellCount = 0;
                for (int t = 0; t < count; ++t)
                {
                    bool possible = true;
                    for (size_t row = 0; row < 3 && possible; ++row)
                    {
                        const auto* r = &items[(size_t) t].inverseMatrix[row * 3];
                        auto largest = -std::numeric_limits<double>::infinity();
                        for (const auto& c : corners)
                            largest = std::max (largest, r[0] * c[0] + r[1] * c[1] + r[2] * c[2]);
                        possible = largest >= -rowSlack (r);
                    }

                    if (! possible)
                        continue;

                    mask[(size_t) (t / maskBits)] |= std::uint64_t { 1 } << (t % maskBits);
                    FacePolygon polygon { { { { u0, v0 }, { u1, v0 }, { u1, v1 }, { u0, v1 } } }, 4 };
                    for (size_t row = 0; row < 3; ++row)
                        polygon = cutByHalfPlane (polygon, face, &items[(size_t) t].inverseMatrix[row * 3],
                                                  rowSlack (&items[(size_t) t].inverseMatrix[row * 3]));
                    ordered[(size_t) cellCount++] = { sumBound (items[(size_t) t].inverseMatrix, polygon, face), t };
                }

                std::sort (ordered.begin(), ordered.begin() + cellCount);
                const auto fits = cellCount <= orderedCapacity - orderedUsed;
                orderedFirst[cell] = fits ? orderedUsed : -1;
                orderedCount[cell] = fits ? cellCount : -1;
                if (! fits)
                    continue;

                for (int i = 0; i < cellCount; ++i)
                {
                    orderedBounds[(size_t) (orderedUsed + i)] = ordered[(size_t) i].first;
                    orderedTriplets[(size_t) (orderedUsed + i)] = (std::uint16_t) ordered[(size_t) i].second;
                }
                orderedUsed += cellCount;
            }

    cellsBuilt = true;
}
