#pragma once

#include "engine/SpatializationAlgorithm.h"

// Constant-power panning by the cosine of the angle to each speaker; speakers facing away get nothing. Unit-power gains. Audio thread, stateless.
class ConstantPowerAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
