#include "engine/MDAPAlgorithm.h"
#include "engine/OutputFormatTable.h"
#include "engine/VbapPanning.h"
#include "engine/VbapTripletList.h"
#include "engine/Vector3.h"
#include "support/PannerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int firstTripletFormat = 9;
constexpr int lastTripletFormat = 16;

// Directions that stress the search: a one-degree grid, every speaker, the midpoints of every
// speaker pair and the centre of every speaker triple (the edges and corners where overlapping
// triplets meet and gain sums tie), the cube's cell edges and corners, the poles, and random ones.
std::vector<Vector3> searchDirections (const SpeakerLayout& layout)
{
    std::vector<Vector3> directions;
    for (int el = -90; el <= 90; ++el)
        for (int az = -180; az < 180; ++az)
            directions.push_back (directionToVector ((float) az * SourceDirection::degreesToRadians,
                                                     (float) el * SourceDirection::degreesToRadians));

    // Speakers spread evenly around the listener sum to nearly nothing, which has no direction.
    const auto addDirectionOf = [&] (Vector3 sum) {
        if (length (sum) > 0.1f)
            directions.push_back (normalisedIfLong (sum, 1.0e-6f));
    };

    std::vector<Vector3> speakers;
    for (int i = 0; i < layout.speakerCount; ++i)
        speakers.push_back (directionToVector (layout.speakers[(size_t) i].azimuth, layout.speakers[(size_t) i].elevation));
    for (size_t i = 0; i < speakers.size(); ++i)
    {
        directions.push_back (speakers[i]);
        for (size_t j = i + 1; j < speakers.size(); ++j)
        {
            addDirectionOf (speakers[i] + speakers[j]);
            for (size_t k = j + 1; k < speakers.size(); ++k)
                addDirectionOf (speakers[i] + speakers[j] + speakers[k]);
        }
    }

    constexpr auto n = VbapTripletList::cellsPerEdge;
    for (int a = 0; a <= 4 * n; ++a)
        for (int b = 0; b <= 4 * n; ++b)
            for (float sign : { 1.0f, -1.0f })
            {
                // Cell edges fall on every fourth step; the steps between sit a quarter cell off.
                const auto u = -1.0f + (float) a * (0.5f / (float) n);
                const auto v = -1.0f + (float) b * (0.5f / (float) n);
                for (const Vector3 onFace : { Vector3 { sign, u, v }, Vector3 { u, sign, v }, Vector3 { u, v, sign } })
                    directions.push_back (normalisedIfLong (onFace, 1.0e-6f));
            }

    juce::Random random (16);
    for (int i = 0; i < 20000; ++i)
    {
        const auto z = 2.0f * random.nextFloat() - 1.0f;
        const auto azimuth = juce::MathConstants<float>::twoPi * random.nextFloat();
        directions.push_back (directionToVector (azimuth, std::asin (z)));
    }
    return directions;
}

// Sixteen speakers around and above and below the listener, far denser in triplets than any
// format: more ordered candidates than the list has room for, so some cells are searched by mask.
SpeakerLayout denseLayout()
{
    SpeakerLayout layout;
    layout.speakerCount = SpeakerLayout::maxSpeakers;
    layout.totalChannels = SpeakerLayout::maxSpeakers;
    const std::array<std::array<float, 2>, SpeakerLayout::maxSpeakers> degrees { {
        { 0, 0 }, { 40, 0 }, { 80, 5 }, { 120, 0 }, { 160, -5 }, { -160, 0 }, { -120, 5 }, { -80, 0 },
        { -40, -5 }, { 30, 45 }, { 110, 40 }, { -150, 45 }, { -60, 40 }, { 0, 88 }, { 60, -40 }, { -120, -45 } } };
    for (size_t i = 0; i < degrees.size(); ++i)
        layout.speakers[i] = { degrees[i][0] * SourceDirection::degreesToRadians, degrees[i][1] * SourceDirection::degreesToRadians, (int) i };
    return layout;
}

// Every format with triplets, and the dense layout.
std::vector<std::unique_ptr<OutputLayout>> tripletLayouts()
{
    std::vector<std::unique_ptr<OutputLayout>> layouts;
    for (int formatId = firstTripletFormat; formatId <= lastTripletFormat; ++formatId)
        layouts.push_back (makeOutputLayout (formatId));

    auto dense = std::make_unique<OutputLayout>();
    dense->layout = denseLayout();
    buildVbapTriplets (dense->layout, dense->triplets);
    layouts.push_back (std::move (dense));
    return layouts;
}

// The gain sum of a triplet as the search rounds it, whether or not the direction lies inside.
float roundedSum (const VbapTriplet& triplet, Vector3 p)
{
    const auto& m = triplet.inverseMatrix;
    const auto g0 = m[0] * p.x + m[1] * p.y + m[2] * p.z;
    const auto g1 = m[3] * p.x + m[4] * p.y + m[5] * p.z;
    const auto g2 = m[6] * p.x + m[7] * p.y + m[8] * p.z;
    return g0 + g1 + g2;
}

bool isCandidate (const VbapTripletList::CandidateMask& mask, int t)
{
    return ((mask[(size_t) (t / 64)] >> (t % 64)) & 1) != 0;
}

bool qualifies (const VbapTriplet& triplet, Vector3 p)
{
    // The gains as the search rounds them.
    for (int row = 0; row < 3; ++row)
    {
        const auto* m = &triplet.inverseMatrix[(size_t) (row * 3)];
        if (! (m[0] * p.x + m[1] * p.y + m[2] * p.z >= -VbapTripletList::insideTolerance))
            return false;
    }
    return true;
}
} // namespace

TEST (VbapTripletSearch, EveryTripletThatHoldsADirectionIsACandidateOfItsCell)
{
    for (int formatId = firstTripletFormat; formatId <= lastTripletFormat; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        const auto& list = layout->triplets;
        long candidates = 0, lookups = 0;
        for (const auto p : searchDirections (layout->layout))
        {
            const auto cell = list.cellOf (p);
            ASSERT_GE (cell, 0) << formatId;
            const auto& mask = list.candidates (cell);
            for (int t = 0; t < list.size(); ++t)
            {
                const auto candidate = ((mask[(size_t) (t / 64)] >> (t % 64)) & 1) != 0;
                candidates += candidate;
                if (qualifies (list[t], p))
                    ASSERT_TRUE (candidate) << outputFormats[(size_t) formatId].name << " triplet " << t << " at "
                                            << p.x << ", " << p.y << ", " << p.z;
            }
            ++lookups;
        }
        // And the cells narrow the search: a cell that kept every triplet would pass the above.
        EXPECT_LT ((double) candidates / (double) lookups, list.size() / 4.0) << formatId;
    }
}

TEST (VbapTripletSearch, OrderedCandidatesAreTheCellsCandidatesWithBoundsBelowTheirSums)
{
    const auto layouts = tripletLayouts();
    for (const auto& layout : layouts)
    {
        const auto& list = layout->triplets;
        int cellsByMask = 0;
        for (int cell = 0; cell < VbapTripletList::numCells; ++cell)
        {
            const auto ordered = list.orderedCandidates (cell);
            if (ordered.count < 0)
            {
                ++cellsByMask;
                continue;
            }

            std::vector<int> inOrder (ordered.triplets, ordered.triplets + ordered.count);
            std::vector<int> inMask;
            for (int t = 0; t < list.size(); ++t)
                if (isCandidate (list.candidates (cell), t))
                    inMask.push_back (t);
            ASSERT_TRUE (std::is_sorted (ordered.bounds, ordered.bounds + ordered.count)) << list.size() << " cell " << cell;
            std::sort (inOrder.begin(), inOrder.end());
            ASSERT_EQ (inOrder, inMask) << list.size() << " cell " << cell;
        }
        // Every format fits; the dense layout does not, and its remaining cells use their masks.
        EXPECT_EQ (cellsByMask > 0, layout->layout.speakerCount == SpeakerLayout::maxSpeakers) << list.size();

        // What the search relies on: the largest component's size times a candidate's bound, exact
        // in double, never exceeds the candidate's rounded sum where it holds a direction of the cell.
        for (const auto p : searchDirections (layout->layout))
        {
            const auto cell = list.locate (p);
            ASSERT_GE (cell.index, 0);
            ASSERT_EQ (cell.dominant, std::max ({ std::abs (p.x), std::abs (p.y), std::abs (p.z) }));
            const auto ordered = list.orderedCandidates (cell.index);
            for (int i = 0; i < ordered.count; ++i)
                if (qualifies (list[ordered.triplets[i]], p))
                    ASSERT_LE ((double) cell.dominant * (double) ordered.bounds[i], (double) roundedSum (list[ordered.triplets[i]], p))
                        << list.size() << " triplet " << ordered.triplets[i] << " at " << p.x << ", " << p.y << ", " << p.z;
        }
    }
}

TEST (VbapTripletSearch, CellSearchPansEveryDirectionAsTheFullSearch)
{
    // The same triplets added by hand have no cells, so the whole list is searched: the gains must
    // agree bit for bit, which also means the same triplet where sums tie. MDAP's virtual sources
    // go through the same search, added up.
    const auto layouts = tripletLayouts();
    const MDAPAlgorithm mdap;
    for (const auto& layout : layouts)
    {
        auto unindexed = std::make_unique<VbapTripletList>();
        for (int t = 0; t < layout->triplets.size(); ++t)
            unindexed->add (layout->triplets[t]);
        ASSERT_EQ (unindexed->cellOf ({ 0.0f, 1.0f, 0.0f }), -1);

        const auto indexedContext = layout->makePanningContext();
        auto fullContext = indexedContext;
        fullContext.tripletList = unindexed.get();
        fullContext.triplets = unindexed->data();

        const auto speakerCount = layout->layout.speakerCount;
        for (const auto p : searchDirections (layout->layout))
        {
            const auto azimuth = std::atan2 (p.x, p.y);
            const auto elevation = std::asin (std::clamp (p.z, -1.0f, 1.0f));
            std::array<float, SpeakerLayout::maxSpeakers> indexed {}, full {};
            VbapPanning::computeGains (azimuth, elevation, indexedContext, indexed.data(), speakerCount);
            VbapPanning::computeGains (azimuth, elevation, fullContext, full.data(), speakerCount);
            ASSERT_EQ (std::memcmp (indexed.data(), full.data(), sizeof (indexed)), 0)
                << layout->layout.speakerCount << " speakers, at azimuth " << azimuth << ", elevation " << elevation;

            mdap.computeGains ({ azimuth, elevation, 1.0f }, indexedContext, indexed.data(), speakerCount);
            mdap.computeGains ({ azimuth, elevation, 1.0f }, fullContext, full.data(), speakerCount);
            ASSERT_EQ (std::memcmp (indexed.data(), full.data(), sizeof (indexed)), 0)
                << "MDAP, " << layout->layout.speakerCount << " speakers, at azimuth " << azimuth << ", elevation " << elevation;
        }
    }
}

TEST (VbapTripletSearch, DirectionsOffTheUnitSphereAreNotLookedUp)
{
    const auto layout = makeOutputLayout (15);
    const auto& list = layout->triplets;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Vector3 unusable[] = { { 0.0f, 0.0f, 0.0f }, { 0.1f, 0.2f, -0.3f }, { 3.0f, 0.0f, 0.0f },
                                 { nan, 1.0f, 0.0f }, { 0.0f, inf, 0.0f }, { 0.0f, 0.0f, -inf } };
    for (const auto& p : unusable)
        EXPECT_EQ (list.cellOf (p), -1) << p.x << ", " << p.y << ", " << p.z;

    // A rebuilt list drops the cells of the old one until it builds its own.
    VbapTripletList copy = list;
    EXPECT_GE (copy.cellOf ({ 0.0f, 1.0f, 0.0f }), 0);
    copy.add (list[0]);
    EXPECT_EQ (copy.cellOf ({ 0.0f, 1.0f, 0.0f }), -1);
}

TEST (VbapTripletSearch, KeptSpeakerVectorsAreThoseOfTheLayoutsAngles)
{
    const auto layout = makeOutputLayout (15);
    const auto& list = layout->triplets;
    const auto same = [] (Vector3 a, Vector3 b) { return std::memcmp (&a, &b, sizeof (Vector3)) == 0; };

    // The layout the list was built from, and one whose speaker 3 has moved since.
    auto moved = layout->layout;
    moved.speakers[3].azimuth += 0.1f;
    for (const auto* speakers : { &layout->layout, &moved })
        for (int i = 0; i < speakers->speakerCount; ++i)
        {
            const auto& s = speakers->speakers[(size_t) i];
            EXPECT_TRUE (same (list.speakerVector (*speakers, i), directionToVector (s.azimuth, s.elevation))) << i;
        }
}

TEST (VbapPanning, AddGainsAddsWhatComputeGainsWrites)
{
    // Pairs, triplets and (a height layout handed over without its triplets) the nearest speaker.
    for (int formatId = 0; formatId < numOutputFormats; ++formatId)
    {
        const auto layout = makeOutputLayout (formatId);
        const auto speakerCount = layout->layout.speakerCount;
        if (speakerCount == 0)
            continue;

        auto withoutTriplets = layout->makePanningContext();
        withoutTriplets.tripletList = nullptr;
        withoutTriplets.tripletCount = 0;
        for (const auto& context : { layout->makePanningContext(), withoutTriplets })
            for (int el = -90; el <= 90; el += 15)
                for (int az = -180; az < 180; az += 10)
                {
                    const auto direction = directionDegrees ((float) az + 0.5f, (float) el);
                    std::array<float, SpeakerLayout::maxSpeakers> written {}, added {}, expected {};
                    for (size_t i = 0; i < added.size(); ++i)
                        added[i] = 0.25f + 0.01f * (float) i;

                    VbapPanning::computeGains (direction.azimuth, direction.elevation, context, written.data(), speakerCount);
                    for (size_t i = 0; i < added.size(); ++i)
                        expected[i] = (int) i < speakerCount ? added[i] + written[i] : added[i];
                    VbapPanning::addGains (direction.azimuth, direction.elevation, context, added.data(), speakerCount);
                    ASSERT_EQ (std::memcmp (added.data(), expected.data(), sizeof (added)), 0)
                        << outputFormats[(size_t) formatId].name << " at " << az << ", " << el;
                }
    }
}
