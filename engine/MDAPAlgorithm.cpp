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

// Rodrigues' rotation of v about the unit axis k by angle.
Vector3 rotate (Vector3 v, Vector3 k, float angle) noexcept
{
    const auto c = std::cos (angle);
    return v * c + cross (k, v) * std::sin (angle) + k * (dot (k, v) * (1.0f - c));
}

void addVbap (float azimuthRad, float elevationRad, const PanningContext& context, float* gains, int speakerCount) noexcept
{
    std::array<float, SpeakerLayout::maxSpeakers> scratch {};
    VbapPanning::computeGains (azimuthRad, elevationRad, context, scratch.data(), speakerCount);
    for (int i = 0; i < speakerCount; ++i)
        gains[i] += scratch[(size_t) i];
}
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

    addVbap (direction.azimuth, direction.elevation, context, gains, speakerCount);

    for (int k = 0; k < numVirtualSources; ++k)
    {
        const auto phi = (float) k * (juce::MathConstants<float>::twoPi / (float) numVirtualSources);
        const auto axis = rotate (tangent, v, phi);
        const auto d = normalisedIfLong (rotate (v, axis, spreadRad), minimumLength);
        addVbap (std::atan2 (d.x, d.y), std::asin (std::clamp (d.z, -1.0f, 1.0f)), context, gains, speakerCount);
    }

    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String MDAPAlgorithm::getName() const
{
    return "MDAP";
}
