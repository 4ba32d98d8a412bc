#include "engine/MDAPAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/VbapPanning.h"
#include "engine/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The cone of virtual sources narrows as the layout gets denser: 162 degrees shared among the
// speakers, kept between 5 and 30 degrees.
constexpr float spreadBudgetDegrees = 162.0f;
constexpr float minimumSpreadDegrees = 5.0f;
constexpr float maximumSpreadDegrees = 30.0f;

constexpr int numVirtualSources = 8;
// Close to a pole the horizontal tangent degenerates; another axis is used there.
constexpr float poleThreshold = 0.9f;
constexpr float minimumLength = 1.0e-6f;

// Rodrigues' rotation of v about the unit axis k by the angle whose cosine and sine are given.
Vector3 rotate (Vector3 v, Vector3 k, float cosAngle, float sinAngle) noexcept
{
    return v * cosAngle + cross (k, v) * sinAngle + k * (dot (k, v) * (1.0f - cosAngle));
}

// Cosine and sine of each virtual source's angle around the cone, k times 45 degrees.
struct ConeAngles
{
    std::array<float, numVirtualSources> cosines {};
    std::array<float, numVirtualSources> sines {};
};

// Filled when the library loads, so the audio thread never waits for it.
const ConeAngles coneAngles = [] {
    ConeAngles a;
    for (int k = 0; k < numVirtualSources; ++k)
    {
        const auto phi = (float) k * (juce::MathConstants<float>::twoPi / (float) numVirtualSources);
        a.cosines[(size_t) k] = std::cos (phi);
        a.sines[(size_t) k] = std::sin (phi);
    }
    return a;
}();
} // namespace

void MDAPAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                                  int speakerCount) const noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    PanningGains::clear (gains, speakerCount);

    const auto spreadRad = juce::degreesToRadians (std::clamp (spreadBudgetDegrees / (float) std::max (1, speakerCount),
                                                               minimumSpreadDegrees, maximumSpreadDegrees));

    const auto v = directionToVector (direction.azimuth, direction.elevation);
    const auto tangent = normalisedIfLong (std::abs (v.z) < poleThreshold ? Vector3 { v.y, -v.x, 0.0f }
                                                                           : Vector3 { 0.0f, v.z, -v.y },
                                           minimumLength);

    VbapPanning::addGains (direction.azimuth, direction.elevation, context, gains, speakerCount);

    const auto cosSpread = std::cos (spreadRad);
    const auto sinSpread = std::sin (spreadRad);
    for (size_t k = 0; k < (size_t) numVirtualSources; ++k)
    {
        const auto axis = rotate (tangent, v, coneAngles.cosines[k], coneAngles.sines[k]);
        const auto d = normalisedIfLong (rotate (v, axis, cosSpread, sinSpread), minimumLength);
        VbapPanning::addGains (std::atan2 (d.x, d.y), std::asin (std::clamp (d.z, -1.0f, 1.0f)), context, gains, speakerCount);
    }

    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String MDAPAlgorithm::getName() const
{
    return "MDAP";
}
