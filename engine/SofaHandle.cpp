/*
 * Loads a head-related impulse response set through libmysofa and interpolates it into one filter
 * and delay per ear for a given direction. A successful open stores the library's handle together
 * with the filter length and measurement count, and close clears them together, so they describe
 * the same data set. The handle pointer decides whether fetch has anything to read. From there
 * fetch finds the nearest measurement, picks up to three neighbours, turns their distances into
 * weights, and has blend mix the left and then the right responses straight out of the library's
 * arrays.
 */
#include "engine/SofaHandle.h"

#include <mysofa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// libmysofa takes distances closer than this as equal (and a direction this close to a measurement
// as that measurement).
constexpr double sameDistance = 1.0e-5;
// Each measurement lists up to three pairs of opposite neighbours; the nearer of a pair is blended in.
constexpr int neighbourPairs = 3;
// Sizes the fixed arrays in fetch: the nearest measurement plus at most one neighbour from each
// pair, so the blend needs no allocation.
constexpr int maxSources = 1 + neighbourPairs;

float distance (const float* a, const float* b)
{
    const auto dx = a[0] - b[0];
    const auto dy = a[1] - b[1];
    const auto dz = a[2] - b[2];
    return std::sqrt (dx * dx + dy * dy + dz * dz);
}

// The tolerance is absolute, not relative, so both arguments must be distances in the units of the
// measured positions.
bool sameLength (float a, float b)
{
    return (double) std::abs (a - b) < sameDistance;
}

// out = (s0 w0 + s1 w1 + ...) * scale, summed in libmysofa's order so the result is the same to the bit.
void blend (const std::array<const float*, maxSources>& sources, const std::array<float, maxSources>& weights,
            int numSources, float scale, float* __restrict out, int length)
{
    // Entries beyond numSources may be null here. Copying the pointers is harmless because the
    // switch reads just the first numSources of them. The restrict qualifiers let the loops
    // vectorise, and they require that out overlaps none of the sources.
    const float* __restrict s0 = sources[0];
    const float* __restrict s1 = sources[1];
    const float* __restrict s2 = sources[2];
    const float* __restrict s3 = sources[3];
    const auto w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3];

    switch (numSources)
    {
        case 1:
            for (int i = 0; i < length; ++i)
                out[i] = (s0[i] * w0) * scale;
            break;
        case 2:
            for (int i = 0; i < length; ++i)
                out[i] = (s0[i] * w0 + s1[i] * w1) * scale;
            break;
        case 3:
            for (int i = 0; i < length; ++i)
                out[i] = ((s0[i] * w0 + s1[i] * w1) + s2[i] * w2) * scale;
            break;
        default:
            for (int i = 0; i < length; ++i)
                out[i] = (((s0[i] * w0 + s1[i] * w1) + s2[i] * w2) + s3[i] * w3) * scale;
            break;
    }
}
} // namespace

SofaHandle::~SofaHandle()
{
    close();
}

bool SofaHandle::open (const void* data, std::size_t size, double sampleRate)
{
    close();

    // libmysofa takes the size as a long, which has 32 bits on Windows, so a larger size would be
    // cut short by the cast below.
    if (data == nullptr || size == 0 || size > (std::size_t) std::numeric_limits<long>::max())
        return false;

    int length = 0;
    int error = 0;
    auto* handle = mysofa_open_data (static_cast<const char*> (data), (long) size, (float) sampleRate, &length, &error);

    // The members are still in their closed state at this point, so a failure only has to release
    // a handle that came back along with an error or an empty filter.
    if (handle == nullptr || error != MYSOFA_OK || length < 1)
    {
        if (handle != nullptr)
            mysofa_close (handle);
        return false;
    }

    easy = handle;
    filterLength = length;
    measurementCount = (int) handle->hrtf->M;
    loaded = true;
    return true;
}

void SofaHandle::close()
{
    // Clearing the pointer after releasing it makes a second close harmless, which open and the
    // destructor rely on because they call close unconditionally.
    if (easy != nullptr)
        mysofa_close (easy);

    easy = nullptr;
    filterLength = 0;
    measurementCount = 0;
    loaded = false;
}

bool SofaHandle::fetch (float x, float y, float z, float* left, float* right, float& delayLeft, float& delayRight) const
{
    // This failure leaves the buffers and delays untouched, unlike the one below, which writes
    // silence and zero delays.
    if (easy == nullptr)
        return false;

    // The lookup moves the direction onto the measured radius; the distances are taken from there.
    float direction[3] { x, y, z };
    // The lookup gets a local copy because it changes the vector in place. A negative index means
    // it found no measurement, and the neighbour list is then not requested.
    const auto nearest = mysofa_lookup (easy->lookup, direction);
    const auto* neighbours = nearest >= 0 ? mysofa_neighborhood (easy->neighborhood, nearest) : nullptr;
    if (neighbours == nullptr)
    {
        std::fill (left, left + filterLength, 0.0f);
        std::fill (right, right + filterLength, 0.0f);
        delayLeft = delayRight = 0.0f;
        return false;
    }

    const auto& hrtf = *easy->hrtf;
    // A measurement's responses lie one after another, N samples per receiver, so the left ear
    // starts at the measurement's offset and the right ear N samples later.
    const auto irSize = (std::size_t) hrtf.N * hrtf.R;
    const auto* positions = hrtf.SourcePosition.values;
    const auto* irs = hrtf.DataIR.values;
    const auto* delays = hrtf.DataDelay.values;
    // Delays come either as one set for the whole data set or as one set per measurement. With two
    // receivers and 100 measurements that is 2 or 200 values, and only the second form is indexed
    // by measurement. With a single measurement both forms give the same index.
    const auto delaysPerMeasurement = hrtf.DataDelay.elements > hrtf.R;
    const auto length = (int) hrtf.N;
    const auto position = [&] (int measurement) { return positions + (std::size_t) measurement * hrtf.C; };
    const auto delay = [&] (int measurement, int ear) { return delays[delaysPerMeasurement ? (std::size_t) measurement * hrtf.R + (std::size_t) ear : (std::size_t) ear]; };

    const auto nearestDistance = distance (direction, position (nearest));
    // A direct hit is copied unblended, which also keeps the inverse-distance weight below from
    // dividing by zero.
    if (sameLength (nearestDistance, 0.0f))
    {
        const auto* ir = irs + (std::size_t) nearest * irSize;
        std::copy (ir, ir + length, left);
        std::copy (ir + length, ir + 2 * length, right);
        delayLeft = delay (nearest, 0);
        delayRight = delay (nearest, 1);
        return true;
    }

    std::array<const float*, maxSources> sources { irs + (std::size_t) nearest * irSize };
    std::array<int, maxSources> measurements { nearest };
    std::array<float, maxSources> weights { 1.0f / nearestDistance };
    auto numSources = 1;

    for (int pair = 0; pair < neighbourPairs; ++pair)
    {
        // Negative indices mark missing neighbours. A pair with one present uses that one, and a
        // pair with none adds nothing.
        const auto first = neighbours[2 * pair], second = neighbours[2 * pair + 1];
        auto chosen = -1;
        auto chosenDistance = 1.0f;
        if (first >= 0 && second >= 0)
        {
            const auto firstDistance = distance (direction, position (first));
            const auto secondDistance = distance (direction, position (second));
            // When both neighbours are equally far within the tolerance, chosen stays at -1 and
            // the pair is left out of the blend.
            if (! sameLength (firstDistance, secondDistance))
            {
                chosen = firstDistance < secondDistance ? first : second;
                chosenDistance = firstDistance < secondDistance ? firstDistance : secondDistance;
            }
        }
        else if (first >= 0 || second >= 0)
        {
            chosen = first >= 0 ? first : second;
            chosenDistance = distance (direction, position (chosen));
        }

        if (chosen >= 0)
        {
            sources[(std::size_t) numSources] = irs + (std::size_t) chosen * irSize;
            measurements[(std::size_t) numSources] = chosen;
            weights[(std::size_t) numSources] = 1.0f / chosenDistance;
            ++numSources;
        }
    }

    auto weightSum = weights[0];
    auto sumLeft = delay (nearest, 0) * weights[0];
    auto sumRight = delay (nearest, 1) * weights[0];
    for (int s = 1; s < numSources; ++s)
    {
        weightSum += weights[(std::size_t) s];
        // A data set with one delay pair keeps only the nearest measurement's share of it.
        if (delaysPerMeasurement)
        {
            sumLeft += delay (measurements[(std::size_t) s], 0) * weights[(std::size_t) s];
            sumRight += delay (measurements[(std::size_t) s], 1) * weights[(std::size_t) s];
        }
    }

    // Dividing by the sum makes the weights add up to 1. For example, distances 0.1 and 0.3 give
    // weights 10 and 3.33, a scale of 0.075, and shares of 0.75 and 0.25.
    const auto scale = 1.0f / weightSum;
    blend (sources, weights, numSources, scale, left, length);
    // Moves each source from its left response to its right one, so this must come after the left
    // blend. The weights stay the same for both ears.
    for (int s = 0; s < numSources; ++s)
        sources[(std::size_t) s] += length;
    blend (sources, weights, numSources, scale, right, length);

    delayLeft = sumLeft * scale;
    delayRight = sumRight * scale;
    return true;
}
