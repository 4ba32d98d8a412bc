#pragma once

#include "engine/SpatializationAlgorithm.h"

// Vector-base amplitude panning: a triplet of speakers around the direction for a layout with height, the two speakers either side of it for a horizontal one. Unit-power gains. Audio thread, stateless.
class VBAPAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
