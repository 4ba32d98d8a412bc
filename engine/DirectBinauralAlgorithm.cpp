#include "engine/DirectBinauralAlgorithm.h"

#include "engine/HeadModelProfiles.h"
#include "engine/PanningGains.h"

#include <algorithm>
#include <cmath>

namespace
{
// Level difference at the far ear for a source fully to one side, before the profile's scale.
constexpr float fullSideLevelDifferenceDb = -8.0f;
constexpr float silenceDb = -100.0f;

// The same distance law as the rest of the engine: 4 at the centre, 1/4.25 at distance 1.
float distanceGain (float distance) noexcept
{
    return 1.0f / std::max (0.1f, 0.25f + 4.0f * distance);
}
} // namespace

void DirectBinauralAlgorithm::computeGains (const SourceDirection&, const PanningContext&, float* gains,
                                            int speakerCount) const noexcept
{
    PanningGains::clear (gains, PanningGains::usableSpeakerCount (speakerCount));
}

BinauralCues DirectBinauralAlgorithm::computeBinauralCues (const SourceDirection& direction,
                                                           const BinauralContext& context) const noexcept
{
    const auto* profiles = context.profiles != nullptr ? context.profiles : headModelProfiles.data();
    const auto& profile = profiles[std::clamp (context.hrtfProfile - 1, 0, numHeadModelProfiles - 1)];

    const auto lateral = std::sin (direction.azimuth) * std::cos (direction.elevation);
    const auto levelDifferenceDb = std::abs (lateral) * profile.ildScale * fullSideLevelDifferenceDb;
    const auto farEar = levelDifferenceDb > silenceDb ? std::pow (10.0f, levelDifferenceDb / 20.0f) : 0.0f;
    const auto gain = distanceGain (direction.distance);

    if (lateral >= 0.0f)
        return { gain, gain * farEar };

    return { gain * farEar, gain };
}

juce::String DirectBinauralAlgorithm::getName() const
{
    return "Direct Binaural";
}
