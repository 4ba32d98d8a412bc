/*
 * Runs the vector-base amplitude panner into the caller's buffer, then squares the gains in place
 * and rescales them.
 */
#include "engine/VBIPAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/VbapPanning.h"

#include <cmath>

void VBIPAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                                  int speakerCount) const noexcept
{
    VbapPanning::computeGains (direction.azimuth, direction.elevation, context, gains, speakerCount);

    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    float sum = 0.0f;
    for (int i = 0; i < speakerCount; ++i)
    {
        // Unit-power gains such as 0.6 and 0.8 become 0.36 and 0.64, which sum to 1.
        gains[i] *= gains[i];
        sum += gains[i];
    }

    if (sum > PanningGains::silentPower)
        PanningGains::scale (gains, speakerCount, 1.0f / std::sqrt (sum));
}

juce::String VBIPAlgorithm::getName() const
{
    return "VBIP";
}
