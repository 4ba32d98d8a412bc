/*
 * Gives each speaker the cosine of its angle to the source, drops negative values and scales the
 * rest to unit power. Without a layout the gains stay cleared.
 */
#include "engine/ConstantPowerAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/SpeakerVectors.h"
#include "engine/Vector3.h"

#include <algorithm>

void ConstantPowerAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context,
                                           float* gains, int speakerCount) const noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    PanningGains::clear (gains, speakerCount);
    if (context.layout == nullptr)
        return;

    const auto source = directionToVector (direction.azimuth, direction.elevation);
    for (int i = 0; i < speakerCount; ++i)
    {
        // Rounding can push the dot product of two unit vectors slightly past 1. A speaker 60
        // degrees away gets 0.5 before scaling.
        const auto cosine = std::clamp (dot (source, speakerVector (context, i)), -1.0f, 1.0f);
        gains[i] = std::max (0.0f, cosine);
    }

    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String ConstantPowerAlgorithm::getName() const
{
    return "Constant Power";
}
