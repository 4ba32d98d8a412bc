/*
 * Pans a source by measuring its angle to each usable speaker, picking up to three nearest and
 * sharing the signal among them by inverse squared angle. The gains are cleared first, so speakers
 * that are not picked stay silent, as does everything when there is no layout.
 */
#include "engine/KNNAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/SpeakerVectors.h"
#include "engine/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int neighbours = 3;
// A source this close to a speaker (radians) plays from it alone.
constexpr float onSpeakerAngle = 0.0001f;
constexpr float weightSoftening = 1.0e-6f;
} // namespace

void KNNAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                                 int speakerCount) const noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    PanningGains::clear (gains, speakerCount);
    if (context.layout == nullptr || speakerCount < 1)
        return;

    const auto source = directionToVector (direction.azimuth, direction.elevation);
    std::array<float, SpeakerLayout::maxSpeakers> angles {};
    for (int i = 0; i < speakerCount; ++i)
    {
        // Rounding can push the dot product just past 1, where acos gives NaN and the comparisons
        // below would fail.
        angles[(size_t) i] = std::acos (std::clamp (dot (source, speakerVector (context, i)), -1.0f, 1.0f));
    }

    // Selection of the k smallest angles; among equal angles the earlier speaker is taken first.
    const auto k = std::min (neighbours, speakerCount);
    std::array<int, neighbours> nearest {};
    std::array<bool, SpeakerLayout::maxSpeakers> taken {};
    for (int n = 0; n < k; ++n)
    {
        // Always replaced by a real index, since k never exceeds speakerCount and an untaken
        // speaker remains.
        int best = -1;
        for (int i = 0; i < speakerCount; ++i)
            if (! taken[(size_t) i] && (best < 0 || angles[(size_t) i] < angles[(size_t) best]))
                best = i;

        taken[(size_t) best] = true;
        nearest[(size_t) n] = best;
    }

    if (angles[(size_t) nearest[0]] < onSpeakerAngle)
    {
        gains[nearest[0]] = 1.0f;
        return;
    }

    std::array<float, neighbours> weights {};
    float totalWeight = 0.0f;
    for (int n = 0; n < k; ++n)
    {
        const auto angle = angles[(size_t) nearest[(size_t) n]];
        // Angles of 0.5 and 1 radian weigh about 4 and 1, so two speakers get 0.8 and 0.2 before
        // the final scaling. The softening term caps a weight at about a million.
        weights[(size_t) n] = 1.0f / (angle * angle + weightSoftening);
        totalWeight += weights[(size_t) n];
    }

    for (int n = 0; n < k; ++n)
        gains[nearest[(size_t) n]] = weights[(size_t) n] / totalWeight;

    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String KNNAlgorithm::getName() const
{
    return "KNN";
}
