#pragma once

#include "engine/SpatializationAlgorithm.h"

// Multiple-direction amplitude panning: VBAP at the direction and at eight virtual sources on a cone around it, whose opening narrows as the layout has more speakers; the sum has unit power. Audio thread, stateless.
class MDAPAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
