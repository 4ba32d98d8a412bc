/*
 * Passes the source's two angles and the caller's buffer straight to VbapPanning, which clears the
 * gains before adding its own.
 */
#include "engine/VBAPAlgorithm.h"

#include "engine/VbapPanning.h"

void VBAPAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                                  int speakerCount) const noexcept
{
    VbapPanning::computeGains (direction.azimuth, direction.elevation, context, gains, speakerCount);
}

juce::String VBAPAlgorithm::getName() const
{
    return "VBAP";
}
