#include "engine/VbapPanning.h"

#include "engine/PanningGains.h"
#include "engine/VbapTripletList.h"
#include "engine/Vector3.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>

#if defined(_MSC_VER)
    #include <intrin.h>
#endif

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float tripletTolerance = VbapTripletList::insideTolerance;
constexpr float unusableSum = std::numeric_limits<float>::infinity();
constexpr float minimumPairSpan = 1.0e-6f;
// Beyond this many turns the azimuth is wrapped in one step instead of turn by turn.
constexpr float maximumStepwiseWrap = 16.0f * twoPi;

float wrapToPi (float azimuthRad) noexcept
{
    if (! std::isfinite (azimuthRad))
        return 0.0f;

    if (std::abs (azimuthRad) > maximumStepwiseWrap)
        azimuthRad = std::remainder (azimuthRad, twoPi);

    while (azimuthRad > pi)
        azimuthRad -= twoPi;
    while (azimuthRad < -pi)
        azimuthRad += twoPi;
    return azimuthRad;
}

Vector3 speakerVector (const SpeakerLayout& layout, int index) noexcept
{
    const auto& speaker = layout.speakers[(size_t) index];
    return directionToVector (speaker.azimuth, speaker.elevation);
}

// Speaker vectors come from the layout's angles, or from the triplet list where it keeps them.
template <typename SpeakerVectorOf>
void nearestSpeakerGains (Vector3 source, SpeakerVectorOf vectorOf, float* gains, int speakerCount) noexcept
{
    int nearest = -1;
    float bestDot = -2.0f;
    for (int i = 0; i < speakerCount; ++i)
    {
        const auto d = dot (source, vectorOf (i));
        if (d > bestDot)
        {
            bestDot = d;
            nearest = i;
        }
    }

    if (nearest >= 0)
        gains[nearest] += 1.0f;
}

// The sum of a triplet's gains for the source when all three are (nearly) positive, otherwise
// infinity; entry (e) reads entry e of its row-major matrix. Every search goes through this one
// expression, so they round alike.
template <typename EntryOf>
inline float qualifyingSum (EntryOf entry, int highest, Vector3 source, int speakerCount) noexcept
{
    const auto g0 = entry (0) * source.x + entry (1) * source.y + entry (2) * source.z;
    const auto g1 = entry (3) * source.x + entry (4) * source.y + entry (5) * source.z;
    const auto g2 = entry (6) * source.x + entry (7) * source.y + entry (8) * source.z;
    const auto usable = highest < speakerCount && g0 >= -tripletTolerance && g1 >= -tripletTolerance
                        && g2 >= -tripletTolerance;
    return usable ? g0 + g1 + g2 : unusableSum;
}

// Triplet t of the list kept entry by entry.
inline float qualifyingSum (const std::array<const float*, VbapTripletList::matrixEntries>& m, const int* highest, int t,
                            Vector3 source, int speakerCount) noexcept
{
    return qualifyingSum ([&] (size_t e) { return m[e][t]; }, highest[t], source, speakerCount);
}

// Over every triplet of the list. In chunks: every triplet's sum first, without branches, then the
// search, whose branch is rarely taken.
int searchAllTriplets (const std::array<const float*, VbapTripletList::matrixEntries>& m, const int* highest,
                       int tripletCount, Vector3 source, int speakerCount) noexcept
{
    constexpr int chunk = 32;
    std::array<float, chunk> sums {};
    int best = -1;
    float bestSum = unusableSum;

    for (int start = 0; start < tripletCount; start += chunk)
    {
        const auto count = std::min (chunk, tripletCount - start);
        for (int j = 0; j < count; ++j)
            sums[(size_t) j] = qualifyingSum (m, highest, start + j, source, speakerCount);

        // The chunk's smallest sum in four independent runs; only a chunk that improves on the
        // best so far is searched for the first triplet with that sum.
        std::array<float, 4> smallest { unusableSum, unusableSum, unusableSum, unusableSum };
        for (int j = 0; j < count; ++j)
            smallest[(size_t) (j & 3)] = std::min (smallest[(size_t) (j & 3)], sums[(size_t) j]);
        const auto chunkSmallest = std::min ({ smallest[0], smallest[1], smallest[2], smallest[3] });

        if (chunkSmallest < bestSum)
        {
            bestSum = chunkSmallest;
            best = start + (int) (std::find (sums.begin(), sums.begin() + count, chunkSmallest) - sums.begin());
        }
    }
    return best;
}

// Index of the lowest set bit of a non-zero word.
inline int lowestBit (std::uint64_t bits) noexcept
{
#if defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanForward64 (&index, bits);
    return (int) index;
#else
    return __builtin_ctzll (bits);
#endif
}

// Over the candidates of one cell, in list order.
int searchCandidates (const std::array<const float*, VbapTripletList::matrixEntries>& m, const int* highest,
                      const VbapTripletList::CandidateMask& candidates, Vector3 source, int speakerCount) noexcept
{
    int best = -1;
    float bestSum = unusableSum;
    for (size_t word = 0; word < candidates.size(); ++word)
        for (auto bits = candidates[word]; bits != 0; bits &= bits - 1)
        {
            const auto t = (int) word * VbapTripletList::maskBits + lowestBit (bits);
            const auto sum = qualifyingSum (m, highest, t, source, speakerCount);
            if (sum < bestSum)
            {
                bestSum = sum;
                best = t;
            }
        }
    return best;
}

// Over the candidates of one cell in the order of their bounds: the smallest sum, and the first
// triplet in list order among equal sums, as a search in list order finds. Once a bound shows that
// a candidate's sum exceeds the best so far, so do those of all later candidates. The matrices are
// read triplet by triplet here, all from one array.
int searchOrderedCandidates (const VbapTriplet* triplets, const VbapTripletList::OrderedCandidates& candidates,
                             float dominant, Vector3 source, int speakerCount) noexcept
{
    // The exact test d * bound > best sum (in double) only where the float quotient says it may
    // hold; where the quotient is rounded, a candidate more may be searched.
    int best = -1;
    float bestSum = unusableSum;
    float limit = unusableSum;
    const auto d = (double) dominant;
    for (int i = 0; i < candidates.count; ++i)
    {
        if (candidates.bounds[i] > limit && d * (double) candidates.bounds[i] > (double) bestSum)
            break;

        const auto t = (int) candidates.triplets[i];
        const auto& triplet = triplets[t];
        const auto* c = triplet.inverseMatrix.data();
        const auto sum = qualifyingSum ([c] (size_t e) { return c[e]; }, triplet.speakers[2], source, speakerCount);
        if (sum < bestSum || (sum == bestSum && t < best))
        {
            bestSum = sum;
            best = t;
            limit = (float) ((double) sum / d);
        }
    }
    return best;
}

void tripletGains (Vector3 source, const PanningContext& context, float* gains, int speakerCount) noexcept
{
    // The first triplet of the smallest gain sum among those whose gains are all (nearly)
    // positive. Only the candidates of the source's cell can hold it.
    const auto& list = *context.tripletList;
    std::array<const float*, VbapTripletList::matrixEntries> m {};
    for (size_t e = 0; e < m.size(); ++e)
        m[e] = list.entry (e);
    const auto* highest = list.highestSpeaker();

    const auto cell = context.tripletCount == list.size() ? list.locate (source) : VbapTripletList::Cell {};
    int best = -1;
    if (cell.index < 0)
        best = searchAllTriplets (m, highest, context.tripletCount, source, speakerCount);
    else if (const auto ordered = list.orderedCandidates (cell.index); ordered.count >= 0)
        best = searchOrderedCandidates (list.data(), ordered, cell.dominant, source, speakerCount);
    else
        best = searchCandidates (m, highest, list.candidates (cell.index), source, speakerCount);

    if (best < 0)
    {
        nearestSpeakerGains (source, [&] (int i) { return list.speakerVector (*context.layout, i); }, gains, speakerCount);
        return;
    }

    const auto& chosen = list[best];
    const auto& c = chosen.inverseMatrix;
    std::array<float, 3> bestGains { c[0] * source.x + c[1] * source.y + c[2] * source.z,
                                     c[3] * source.x + c[4] * source.y + c[5] * source.z,
                                     c[6] * source.x + c[7] * source.y + c[8] * source.z };

    for (auto& g : bestGains)
        g = std::max (0.0f, g);

    PanningGains::scaleToUnitPower (bestGains.data(), 3);

    for (size_t i = 0; i < 3; ++i)
        gains[chosen.speakers[i]] += bestGains[i];
}

struct SpeakerAzimuth
{
    int index;
    float azimuth;
};

void pairGains (float azimuthRad, const SpeakerLayout& layout, float* gains, int speakerCount) noexcept
{
    if (speakerCount < 1)
        return;

    const auto x = wrapToPi (azimuthRad);

    // Insertion sort keeps speakers of equal azimuth in layout order.
    std::array<SpeakerAzimuth, SpeakerLayout::maxSpeakers> sorted {};
    for (int i = 0; i < speakerCount; ++i)
    {
        const SpeakerAzimuth entry { i, wrapToPi (layout.speakers[(size_t) i].azimuth) };
        int j = i;
        for (; j > 0 && sorted[(size_t) (j - 1)].azimuth > entry.azimuth; --j)
            sorted[(size_t) j] = sorted[(size_t) (j - 1)];
        sorted[(size_t) j] = entry;
    }

    for (int j = 0; j < speakerCount; ++j)
    {
        const auto& lower = sorted[(size_t) j];
        const auto& upper = sorted[(size_t) ((j + 1) % speakerCount)];
        auto upperAzimuth = upper.azimuth;
        auto source = x;

        if (j == speakerCount - 1)
        {
            upperAzimuth += twoPi;
            if (source < lower.azimuth)
                source += twoPi;
        }

        if (source < lower.azimuth || source > upperAzimuth)
            continue;

        const auto span = upperAzimuth - lower.azimuth;
        if (span < minimumPairSpan)
        {
            gains[lower.index] += 1.0f;
            return;
        }

        const auto sinSpan = std::sin (span);
        std::array<float, 2> pair { std::sin (upperAzimuth - source) / sinSpan, std::sin (source - lower.azimuth) / sinSpan };
        PanningGains::scaleToUnitPower (pair.data(), 2);
        // A single speaker is its own pair; the upper gain is the one it keeps.
        if (lower.index != upper.index)
            gains[lower.index] += std::max (0.0f, pair[0]);
        gains[upper.index] += std::max (0.0f, pair[1]);
        return;
    }

    int nearest = sorted[0].index;
    float bestDifference = 999.0f;
    for (int j = 0; j < speakerCount; ++j)
    {
        auto difference = std::abs (sorted[(size_t) j].azimuth - x);
        if (difference > pi)
            difference = twoPi - difference;

        if (difference < bestDifference)
        {
            bestDifference = difference;
            nearest = sorted[(size_t) j].index;
        }
    }
    gains[nearest] += 1.0f;
}
} // namespace

void VbapPanning::computeGains (float azimuthRad, float elevationRad, const PanningContext& context, float* gains,
                                int speakerCount) noexcept
{
    PanningGains::clear (gains, PanningGains::usableSpeakerCount (speakerCount));
    addGains (azimuthRad, elevationRad, context, gains, speakerCount);
}

void VbapPanning::addGains (float azimuthRad, float elevationRad, const PanningContext& context, float* gains,
                            int speakerCount) noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    if (context.layout == nullptr)
        return;

    if (context.tripletList != nullptr && context.tripletCount > 0)
        tripletGains (directionToVector (azimuthRad, elevationRad), context, gains, speakerCount);
    else if (hasElevatedSpeaker (*context.layout))
        nearestSpeakerGains (directionToVector (azimuthRad, elevationRad),
                             [&] (int i) { return speakerVector (*context.layout, i); }, gains, speakerCount);
    else
        pairGains (azimuthRad, *context.layout, gains, speakerCount);
}
