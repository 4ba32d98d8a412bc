#pragma once

#include "engine/SpatializationAlgorithm.h"

// Distance-based amplitude panning: each speaker weighted by the inverse square of its distance to the source point, which moves from the centre (distance 0) to the speaker sphere (distance 1). Unit-power gains. Audio thread, stateless.
class DBAPAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    juce::String getName() const override;
};
