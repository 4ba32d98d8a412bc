#pragma once

#include "engine/SpatializationAlgorithm.h"

// k-nearest-neighbour panning: the three speakers at the smallest angles to the direction, weighted by the inverse square of the angle; a source on a speaker plays from it alone. Unit-power gains. Audio thread, stateless.
class KNNAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
