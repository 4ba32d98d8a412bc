#include "editor/SpatialMapComponent.h"

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace
{
// The outer ring's radius as a share of the map's shorter side, and its inverse.
constexpr float mapRadiusFactor = 0.45f;
constexpr float inverseMapRadiusFactor = 2.2222223f;
constexpr float radiansToDegrees = 57.29578f;

// Dots: diameter at the horizon, growth above it and shrinking below it, with elevation's sine.
constexpr float dotDiameterPlain = 14.0f;
constexpr float dotDiameterSelected = 18.0f;
constexpr float dotGrowthAbove = 5.0f;
constexpr float dotShrinkBelow = 3.0f;
// A press this close to a dot's centre always hits it, however small the dot.
constexpr float minimumHitRadius = 10.0f;
constexpr float hitMargin = 2.0f;

// The sky: a fixed seed, so every instance shows the same stars.
constexpr int numStars = 80;
constexpr std::uint32_t starSeed = 95218192u;
constexpr std::uint32_t starMultiplier = 1103515245u;
constexpr std::uint32_t starIncrement = 12345u;
constexpr float starRandomScale = 32767.0f;

// Pulses: a level at or below this is silence; one step per editor tick, 90 ticks a pulse.
constexpr float silentLevel = 0.01f;
constexpr float pulseStep = 0.011111112f;

bool isObjectIndex (int index)
{
    return index >= 0 && index < SpatialMapComponent::numObjects;
}
} // namespace

SpatialMapComponent::SpatialMapComponent()
{
    createStars();
}

//==================================================================================================
// Geometry

juce::Point<float> SpatialMapComponent::centre() const
{
    return { (float) getWidth() * 0.5f, (float) getHeight() * 0.5f };
}

float SpatialMapComponent::mapRadius() const
{
    return mapRadiusFactor * (float) std::min (getWidth(), getHeight());
}

juce::Point<float> SpatialMapComponent::objectToScreen (float azimuthDeg, float distance) const
{
    const auto c = centre();
    const auto r = mapRadius();
    const auto azimuth = azimuthDeg * Angles::degreesToRadians;
    return { c.x - std::sin (azimuth) * distance * r, c.y - std::cos (azimuth) * distance * r };
}

SpatialMapComponent::MapPosition SpatialMapComponent::screenToObject (juce::Point<float> point) const
{
    const auto shorterSide = std::min (getWidth(), getHeight());
    // A map without area has no directions: everything lies at its centre.
    if (shorterSide <= 0)
        return {};

    const auto c = centre();
    const auto dx = (point.x - c.x) * inverseMapRadiusFactor / (float) shorterSide;
    const auto dy = (point.y - c.y) * inverseMapRadiusFactor / (float) shorterSide;
    return { std::atan2 (-dx, -dy) * radiansToDegrees, std::clamp (std::sqrt (dx * dx + dy * dy), 0.0f, 1.0f) };
}

float SpatialMapComponent::dotDiameter (int index) const
{
    const auto s = std::sin (objects[(size_t) index].elevation * Angles::degreesToRadians);
    return (index == selectedObject ? dotDiameterSelected : dotDiameterPlain)
         + s * (s >= 0.0f ? dotGrowthAbove : dotShrinkBelow);
}

bool SpatialMapComponent::hitsObject (int index, juce::Point<float> point) const
{
    if (! isObjectIndex (index) || ! objects[(size_t) index].enabled)
        return false;

    const auto& object = objects[(size_t) index];
    const auto dot = objectToScreen (object.azimuth, object.distance);
    return point.getDistanceFrom (dot) < std::max (minimumHitRadius, dotDiameter (index) * 0.5f + hitMargin);
}

int SpatialMapComponent::findObjectAt (juce::Point<float> point) const
{
    if (isObjectIndex (selectedObject) && hitsObject (selectedObject, point))
        return selectedObject;

    for (int i = numObjects - 1; i >= 0; --i)
        if (i != selectedObject && hitsObject (i, point))
            return i;

    return -1;
}

//==================================================================================================
// State the editor hands in

void SpatialMapComponent::setObjectPosition (int index, float azimuth, float elevation, float distance, bool enabled)
{
    if (! isObjectIndex (index))
        return;

    objects[(size_t) index] = { azimuth, elevation, distance, enabled };
    repaint();
}

void SpatialMapComponent::updatePulses()
{
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        if (levels[i] <= silentLevel)
        {
            pulsePhases[i] = 0.0f;
            continue;
        }

        pulsePhases[i] += pulseStep;
        if (pulsePhases[i] >= 1.0f)
            pulsePhases[i] -= 1.0f;
    }
}

//==================================================================================================
// Stars

float SpatialMapComponent::nextStarRandom (std::uint32_t& state)
{
    state = state * starMultiplier + starIncrement;
    return (float) ((state >> 16) & 0x7fffu) / starRandomScale;
}

void SpatialMapComponent::createStars()
{
    // Shares of the stars that are small, and that are white or warm rather than violet.
    constexpr float smallShare = 0.8f;
    constexpr float whiteShare = 0.82f;
    constexpr float warmShare = 0.97f;
    constexpr float twoPi = 2.0f * Angles::pi;

    stars.clear();
    stars.reserve ((size_t) numStars);
    auto state = starSeed;

    for (int i = 0; i < numStars; ++i)
    {
        MapStar star;
        star.x = nextStarRandom (state);
        star.y = nextStarRandom (state);
        star.phase = nextStarRandom (state) * twoPi;
        star.twinkleRate = 0.7f + 1.4f * nextStarRandom (state);
        star.size = nextStarRandom (state) < smallShare ? 1.0f : 2.0f;

        const auto tint = nextStarRandom (state);
        star.colour = juce::Colour (tint < whiteShare ? 0xffe0f0fau : tint < warmShare ? 0xfff0d8a8u : 0xffc0a8f0u);
        stars.push_back (star);
    }
}

//==================================================================================================
// Mouse

void SpatialMapComponent::mouseDown (const juce::MouseEvent& event)
{
    draggedObject = findObjectAt (event.position);
    if (draggedObject < 0)
        return;

    // The editor's handler selects the object and writes selectedObject back.
    const auto index = draggedObject;
    listeners.call ([index] (Listener& l) { l.objectSelected (index); });
    if (onObjectDragStarted)
        onObjectDragStarted (index);
}

void SpatialMapComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (draggedObject < 0)
        return;

    const auto index = draggedObject;
    const auto position = screenToObject (event.position);
    objects[(size_t) index].azimuth = position.azimuth;
    objects[(size_t) index].distance = position.distance;
    repaint();
    listeners.call ([index, position] (Listener& l) { l.objectMoved (index, position.azimuth, position.distance); });
}

void SpatialMapComponent::mouseUp (const juce::MouseEvent&)
{
    if (draggedObject >= 0 && onObjectDragEnded)
        onObjectDragEnded (draggedObject);
    draggedObject = -1;
}

//==================================================================================================
// Painting

void SpatialMapComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff010204u));
}
