/*
 * Turns a source position into one gain per speaker: the inverse of the squared distance to each,
 * normalised by the sum and then to unit power. The gains are cleared before anything else, so a
 * context without a layout leaves them at zero.
 */
#include "engine/DBAPAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/SpeakerVectors.h"
#include "engine/Vector3.h"

#include <algorithm>

namespace
{
// Keeps a source that sits on a speaker from taking an infinite weight.
constexpr float minimumSquaredDistance = 0.001f;
constexpr float minimumTotalWeight = 1.0e-12f;
} // namespace

void DBAPAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                                  int speakerCount) const noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    PanningGains::clear (gains, speakerCount);
    if (context.layout == nullptr)
        return;

    const auto source = directionToVector (direction.azimuth, direction.elevation) * direction.distance;

    float totalWeight = 0.0f;
    for (int i = 0; i < speakerCount; ++i)
    {
        const auto offset = source - speakerVector (context, i);
        // A squared distance of 0.25 weighs 4; the floor caps the weight at 1000.
        gains[i] = 1.0f / std::max (minimumSquaredDistance, dot (offset, offset));
        totalWeight += gains[i];
    }

    // With a speaker count of 0 the sum is 0, which must not reach the division below.
    if (totalWeight <= minimumTotalWeight)
    {
        PanningGains::clear (gains, speakerCount);
        return;
    }

    PanningGains::scale (gains, speakerCount, 1.0f / totalWeight);
    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String DBAPAlgorithm::getName() const
{
    return "DBAP";
}
