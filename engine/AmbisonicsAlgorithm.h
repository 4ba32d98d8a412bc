#pragma once

#include "engine/SpatializationAlgorithm.h"

// Panning through third-order ambisonics: the direction is encoded, weighted per order and
// decoded to the speakers with the layout's decoder matrix; negative speaker gains are dropped
// and the rest have unit power. The distance is not used. Audio thread, stateless.
class AmbisonicsAlgorithm final : public SpatializationAlgorithm
{
public:
    // Weights of orders 0 to 3 applied to the encoded direction: cos of 0, 22.5, 45, 67.5 degrees.
    static constexpr std::array<float, AmbisonicDecoder::order + 1> orderWeights { 1.0f, 0.9238795f, 0.70710677f,
                                                                                   0.38268343f };

    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    bool isAmbisonic() const noexcept override { return true; }

    juce::String getName() const override;
};
