#pragma once

#include "engine/SpatializationAlgorithm.h"

// Vector-base intensity panning: the VBAP gains squared, so that the gains (not their squares) sum to 1. Audio thread, stateless.
class VBIPAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
