#pragma once

#include "engine/SpatializationAlgorithm.h"

// The head model for Binaural output while no HRTF data set is loaded: the ear facing the source
// gets the distance gain, the far ear that gain lowered by a level difference that grows with
// the lateral part of the direction. It pans no speaker layout (computeGains writes zeros).
// Audio thread, stateless.
class DirectBinauralAlgorithm final : public SpatializationAlgorithm
{
public:
    void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                       int speakerCount) const noexcept override;

    bool isBinaural() const noexcept override { return true; }

    BinauralCues computeBinauralCues (const SourceDirection& direction,
                                      const BinauralContext& context) const noexcept override;

    bool supportsLayout (const SpeakerLayout&) const noexcept override { return false; }

    juce::String getName() const override;
};
