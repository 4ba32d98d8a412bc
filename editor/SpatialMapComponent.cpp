/*
 * Draws the objects on a map seen from above and turns mouse drags into new azimuths and
 * distances. Positions, levels and preview data are stored per object; paint reads them and layers
 * sky, grid, trajectory preview and dots, the selected dot last. objectToScreen and screenToObject
 * are the two directions of one polar mapping, so a change to one needs the matching change in the
 * other. A press stores the dot it hit in draggedObject, which mouseDrag and mouseUp then use; -1
 * means that no dot is held.
 */
#include "editor/SpatialMapComponent.h"

#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/WidgetStyling.h"
#include "engine/Angles.h"
#include "engine/TrajectoryEngine.h"
#include "engine/TrajectoryShape.h"
#include "processor/MorvaneProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The outer ring's radius as a share of the map's shorter side, and its inverse.
constexpr float mapRadiusFactor = 0.45f;
// Must stay 1 / mapRadiusFactor: screenToObject uses it to undo mapRadius, and a mismatch would
// pull a dragged dot away from the pointer.
constexpr float inverseMapRadiusFactor = 2.2222223f;
constexpr float radiansToDegrees = 57.29578f;

// Dots: diameter at the horizon, growth above it and shrinking below it, with elevation's sine.
constexpr float dotDiameterPlain = 14.0f;
constexpr float dotDiameterSelected = 18.0f;
constexpr float dotGrowthAbove = 5.0f;
constexpr float dotShrinkBelow = 3.0f;
// A press this close to a dot's centre always hits it, however small the dot.
constexpr float minimumHitRadius = 10.0f;
// Added to the dot's radius. It matters once the dot is wider than 16 pixels; below that
// minimumHitRadius is the larger of the two.
constexpr float hitMargin = 2.0f;

// The sky: a fixed seed, so every instance shows the same stars.
constexpr int numStars = 80;
constexpr std::uint32_t starSeed = 95218192u;
constexpr std::uint32_t starMultiplier = 1103515245u;
constexpr std::uint32_t starIncrement = 12345u;
// The largest 15-bit value, so the random numbers run from 0 to 1 with both ends included.
constexpr float starRandomScale = 32767.0f;

// Pulses: a level at or below this is silence; one step per editor tick, 90 ticks a pulse.
constexpr float silentLevel = 0.01f;
constexpr float pulseStep = 0.011111112f;

// Guards the per-object arrays; a selected or passed index outside 0..11 is treated as no object.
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
    // Azimuth 0 points up and positive angles turn to the left; elevation does not move the dot.
    // On a 400 x 300 map the radius is 135, so azimuth 90 at distance 0.5 lands at (200 - 67.5,
    // 150) = (132.5, 150).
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
    // Scaled so that the outer ring lies at length 1. The point (132.5, 150) of a 400 x 300 map
    // gives dx = -67.5 * 2.2222 / 300 = -0.5 and dy = 0, hence azimuth 90 and distance 0.5.
    const auto dx = (point.x - c.x) * inverseMapRadiusFactor / (float) shorterSide;
    const auto dy = (point.y - c.y) * inverseMapRadiusFactor / (float) shorterSide;
    // The clamp keeps a pointer outside the ring at distance 1 while the azimuth still follows it.
    return { std::atan2 (-dx, -dy) * radiansToDegrees, std::clamp (std::sqrt (dx * dx + dy * dy), 0.0f, 1.0f) };
}

float SpatialMapComponent::dotDiameter (int index) const
{
    // At elevation 90 a plain dot measures 14 + 5 = 19 pixels, at -90 it measures 14 - 3 = 11. Hit
    // testing and painting both take the size from here, so they agree.
    const auto s = std::sin (objects[(size_t) index].elevation * Angles::degreesToRadians);
    return (index == selectedObject ? dotDiameterSelected : dotDiameterPlain)
         + s * (s >= 0.0f ? dotGrowthAbove : dotShrinkBelow);
}

bool SpatialMapComponent::hitsObject (int index, juce::Point<float> point) const
{
    // A disabled object is not painted, so it cannot be hit either.
    if (! isObjectIndex (index) || ! objects[(size_t) index].enabled)
        return false;

    const auto& object = objects[(size_t) index];
    const auto dot = objectToScreen (object.azimuth, object.distance);
    // A plain dot at the horizon has 7 + 2 = 9 and gets the minimum of 10; a selected one has 9 +
    // 2 = 11.
    return point.getDistanceFrom (dot) < std::max (minimumHitRadius, dotDiameter (index) * 0.5f + hitMargin);
}

int SpatialMapComponent::findObjectAt (juce::Point<float> point) const
{
    // The order mirrors paint: the selected dot lies on top, and among the others a higher index
    // is drawn later and covers a lower one. Where dots overlap, the press therefore goes to the
    // visible one.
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

    // Replaces the whole record, enabled flag included, so disabling an object takes its dot off
    // the map at the next paint.
    objects[(size_t) index] = { azimuth, elevation, distance, enabled };
    repaint();
}

// Advances the phases by one tick and requests no repaint itself. Silence puts a phase back to 0,
// so an object that sounds again starts with the opening flash instead of somewhere inside a
// pulse.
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
        // Subtracting 1 instead of setting 0 keeps the overshoot, so the pulse length does not
        // drift.
        if (pulsePhases[i] >= 1.0f)
            pulsePhases[i] -= 1.0f;
    }
}

//==================================================================================================
// Stars

float SpatialMapComponent::nextStarRandom (std::uint32_t& state)
{
    // Relies on unsigned arithmetic wrapping at 32 bits; a signed type would overflow here.
    state = state * starMultiplier + starIncrement;
    // Uses bits 16 to 30, because the low bits of such a generator repeat after short periods.
    return (float) ((state >> 16) & 0x7fffu) / starRandomScale;
}

// Each star takes six random numbers in a fixed order: x, y, phase, twinkle rate, size, tint.
// Adding, removing or reordering a draw changes the sky from that point on, even with the same
// seed.
void SpatialMapComponent::createStars()
{
    // Shares of the stars that are small, and that are white or warm rather than violet.
    constexpr float smallShare = 0.8f;
    constexpr float whiteShare = 0.82f;
    // A cumulative limit, not a share of its own: tints from 0.82 up to 0.97 are warm, about 15 in
    // 100, and those from 0.97 are violet.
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
    // A press on empty map stores -1 and leaves the selection alone; mouseDrag and mouseUp then do
    // nothing.
    draggedObject = findObjectAt (event.position);
    if (draggedObject < 0)
        return;

    // The editor's handler selects the object and writes selectedObject back.
    const auto index = draggedObject;
    // The selection is announced before the drag starts, so onObjectDragStarted already finds this
    // object selected.
    listeners.call ([index] (Listener& l) { l.objectSelected (index); });
    if (onObjectDragStarted)
        onObjectDragStarted (index);
}

void SpatialMapComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (draggedObject < 0)
        return;

    const auto index = draggedObject;
    // The dot's centre jumps to the pointer, since the offset of the press within the dot is not
    // kept.
    const auto position = screenToObject (event.position);
    // The map's own copy is updated before the listeners are told, so the dot follows the pointer
    // without waiting for the position to come back through setObjectPosition. Elevation stays as
    // it was.
    objects[(size_t) index].azimuth = position.azimuth;
    objects[(size_t) index].distance = position.distance;
    repaint();
    listeners.call ([index, position] (Listener& l) { l.objectMoved (index, position.azimuth, position.distance); });
}

void SpatialMapComponent::mouseUp (const juce::MouseEvent&)
{
    // Balances onObjectDragStarted, so it runs only when a dot was pressed, even if the pointer
    // never moved. The index is reset after the callback, which still needs it.
    if (draggedObject >= 0 && onObjectDragEnded)
        onObjectDragEnded (draggedObject);
    draggedObject = -1;
}

//==================================================================================================
// Painting

namespace
{
constexpr juce::uint32 numberOnLitDot = 0xff161820u;

// Grid and labels: alpha of the axes, diagonals, rings and ring labels.
constexpr float gridAlpha = 0.6f;
constexpr float diagonalAlpha = 0.12f;
constexpr float ringLabelAlpha = 0.45f;
// Close to the cosine of 45 degrees, so the diagonals end on the outer ring.
constexpr float diagonalReach = 0.707f;
constexpr int numRings = 4;

// Trajectory previews: points along one cycle, and the longest segment drawn (as a share of the
// map radius) so that a jump across the seam or the centre draws no line.
constexpr int previewPoints = 240;
constexpr float longestPreviewSegment = 0.8f;
// Spreads the 240 points over two phases: point 0 lies at -1 and point 239 at 239 / 119.5 - 1 = 1.
constexpr float randomPreviewPhaseStep = 1.0f / 119.5f;
constexpr float previewCrossHalfLength = 8.0f;

// A colour with its alpha replaced by a share of full opacity, clamped to 0..1.
juce::Colour atAlpha (juce::Colour colour, float alpha)
{
    return colour.withAlpha (std::clamp (alpha, 0.0f, 1.0f));
}

juce::Colour atAlpha (juce::uint32 argb, float alpha)
{
    return atAlpha (juce::Colour (argb), alpha);
}

juce::Colour objectColour (int index)
{
    // The index must be 0..11; the table's later entries are shared colours, not objects.
    return juce::Colour (tapColours[(size_t) index]);
}

juce::Rectangle<float> circleAround (juce::Point<float> centre, float diameter)
{
    return { centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter };
}

// Strength and scale of the ring an object's pulse sends out, by the pulse's phase 0..1.
struct PulseRing
{
    // The defaults mean no ring, which is what pulseRingAt returns once the ring has faded.
    float strength = 0.0f;
    float scale = 1.0f;
};

PulseRing pulseRingAt (float p)
{
    // The pieces join without a jump: strength climbs to 0.7 at phase 0.03, eases to 0.6 at 0.08
    // and reaches 0 at 0.2, while the scale grows from 1 through 1.3 to 1.8. Changing one piece
    // means adjusting its neighbours.
    if (p < 0.03f)
        return { 23.333334f * p, 1.0f };
    if (p < 0.08f)
        return { 0.7f - 2.0f * (p - 0.03f), 1.0f + 6.0f * (p - 0.03f) };
    if (p < 0.2f)
        return { 0.6f * (1.0f - 8.333334f * (p - 0.08f)), 1.3f + 4.166667f * (p - 0.08f) };
    return {};
}

// How much brighter the dot flashes as a pulse starts; 1 after the flash.
float pulseBrighteningAt (float p)
{
    // Also continuous: up to 1.5 at phase 0.03, 1.4 at 0.08, and back to 1 at 0.18.
    if (p < 0.03f)
        return 1.0f + 16.666668f * p;
    if (p < 0.08f)
        return 1.5f - 2.0f * (p - 0.03f);
    if (p < 0.18f)
        return 1.4f - 4.0f * (p - 0.08f);
    return 1.0f;
}

juce::Colour brightened (juce::Colour colour, float factor)
{
    // Divides the channel's gap to 255 by the factor, so colours move towards white without
    // passing it: with factor 1.5, 105 has a gap of 150, which shrinks to 100 and gives 155. The
    // factor must be at least 1, or a dark channel would fall below 0.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) / factor); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

// Line depth of a preview segment: 0 at the floor, 1 overhead.
float previewDepth (float elevationA, float elevationB)
{
    // Uses the mean of the two ends: -90 degrees gives 0, the horizon 0.5 and 90 degrees 1.
    return (elevationA + elevationB) * 0.5f / 180.0f + 0.5f;
}

void drawPreviewSegment (juce::Graphics& g, juce::Colour colour, juce::Line<float> segment, float emphasisAlpha, float depth)
{
    // Higher segments look nearer: from floor to overhead the alpha share goes from 0.3 to 1 and
    // the width from 1 to 5.5 pixels.
    g.setColour (atAlpha (colour, emphasisAlpha * (0.7f * depth + 0.3f)));
    g.drawLine (segment, 1.0f + 4.5f * depth);
}
} // namespace

SpatialMapComponent::MapFonts SpatialMapComponent::makeFonts()
{
    constexpr float ringLabelHeight = 9.0f;
    constexpr float directionLetterHeight = 14.0f;
    constexpr float directionLetterKerning = 0.2f;
    constexpr float objectNumberHeight = 10.0f;
    constexpr float elevationLabelHeight = 11.0f;

    // Without the plug-in's look-and-feel above this component, the JUCE default faces below stand
    // in. Both lists follow the member order of MapFonts and have to change together.
    if (const auto* mvn = findMVNLookAndFeel (*this))
    {
        const auto number = makeFont (mvn->monoBoldTypeface, objectNumberHeight, 0.0f);
        return { makeFont (mvn->monoTypeface, ringLabelHeight, 0.0f),
                 makeFont (mvn->monoMediumTypeface, directionLetterHeight, directionLetterKerning),
                 number,
                 number,
                 makeFont (mvn->monoTypeface, elevationLabelHeight, 0.0f) };
    }

    return { juce::Font (ringLabelHeight),
             juce::Font (directionLetterHeight, juce::Font::bold),
             juce::Font (objectNumberHeight),
             juce::Font (objectNumberHeight, juce::Font::bold),
             juce::Font (elevationLabelHeight) };
}

void SpatialMapComponent::paint (juce::Graphics& g)
{
    const auto fonts = makeFonts();

    paintSky (g);
    paintGrid (g, fonts);

    // paintTrajectoryPreview indexes the arrays with selectedObject unchecked, so the index is
    // tested here first.
    if (isObjectIndex (selectedObject) && objects[(size_t) selectedObject].enabled
        && previews[(size_t) selectedObject].shape != TrajectoryShape::none)
        paintTrajectoryPreview (g);

    // The selected object on top of the others.
    for (int i = 0; i < numObjects; ++i)
        if (i != selectedObject && objects[(size_t) i].enabled)
            paintObject (g, i, fonts);
    if (isObjectIndex (selectedObject) && objects[(size_t) selectedObject].enabled)
        paintObject (g, selectedObject, fonts);
}

void SpatialMapComponent::paintSky (juce::Graphics& g)
{
    // Stars stream outward from the centre, each cycle 25 seconds, fading in and out.
    constexpr float driftPerSecond = 0.04f;
    // About 1 / (2 pi): turns a star's phase of 0..2 pi into an offset of 0..1, which spreads the
    // stars over the whole cycle.
    constexpr float phaseSpread = 0.159f;

    const auto c = centre();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The background is kept as an image and redrawn only when the size changes, while the stars
    // are drawn anew at each paint. The image starts uncleared because fillAll covers it.
    if (fieldImage.getBounds() != getLocalBounds())
    {
        fieldImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
        juce::Graphics field (fieldImage);
        field.fillAll (juce::Colour (Palette::mapBackground));
        field.setGradientFill (juce::ColourGradient (atAlpha (Palette::mapBackground, 0.0f), c,
                                                     atAlpha (juce::Colours::black, 0.5f), { width, c.y }, true));
        field.fillRect (getLocalBounds());
    }
    g.drawImageAt (fieldImage, 0, 0);

    const auto drift = std::fmod (driftPerSecond * animationTime, 1.0f);
    for (const auto& star : stars)
    {
        // The star's place in its cycle, 0 to 1, from which alpha, distance from the centre and
        // size follow.
        const auto m = std::fmod (drift + phaseSpread * star.phase, 1.0f);
        // The sine of the cycle is 0 at both ends, which hides the star's leap from the outside
        // back to its start. The twinkle factor in front swings between 0.15 and 0.65.
        const auto alpha = (0.25f * std::sin (star.twinkleRate * animationTime + star.phase) + 0.4f) * std::sin (Angles::pi * m);
        const auto scale = 0.3f + 0.7f * m;
        const auto size = (0.8f + 0.7f * m) * star.size;
        g.setColour (atAlpha (star.colour, alpha));
        // A star with x = 1 on a map 400 wide starts 200 * 0.3 = 60 pixels right of the centre and
        // ends at the edge, 200 pixels out.
        g.fillEllipse (c.x + width * (star.x - 0.5f) * scale, c.y + height * (star.y - 0.5f) * scale, size, size);
    }
}

void SpatialMapComponent::paintGrid (juce::Graphics& g, const MapFonts& fonts) const
{
    const auto c = centre();
    const auto r = mapRadius();
    const juce::Colour grid (Palette::mapGrid);

    // Lengths in pixels of the drawn stretch and the gap: 2 on, 6 off.
    const float axisDashes[] = { 2.0f, 6.0f };
    const float diagonalDashes[] = { 1.0f, 8.0f };
    g.setColour (atAlpha (grid, gridAlpha));
    g.drawDashedLine ({ c.x - r, c.y, c.x + r, c.y }, axisDashes, 2, 0.5f);
    g.drawDashedLine ({ c.x, c.y - r, c.x, c.y + r }, axisDashes, 2, 0.5f);
    const auto d = diagonalReach * r;
    g.setColour (atAlpha (grid, diagonalAlpha));
    g.drawDashedLine ({ c.x - d, c.y - d, c.x + d, c.y + d }, diagonalDashes, 2, 0.25f);
    g.drawDashedLine ({ c.x + d, c.y - d, c.x - d, c.y + d }, diagonalDashes, 2, 0.25f);

    g.setColour (atAlpha (grid, gridAlpha));
    for (int k = 1; k <= numRings; ++k)
        g.drawEllipse (circleAround (c, 2.0f * r * (float) k / (float) numRings), 0.7f);

    // Each ring labelled with its distance, and across the centre with that distance in metres.
    constexpr float cos30 = 0.8660254f;
    // Multiplied by the square of the ring number, so the rings read 1, 5, 11 and 20 m after
    // rounding (1.25, 5, 11.25, 20).
    constexpr float metresAtRing = 1.25f;
    g.setColour (atAlpha (grid, ringLabelAlpha));
    g.setFont (fonts.ringLabel);
    for (int k = 1; k <= numRings; ++k)
    {
        const auto share = (float) k / (float) numRings;
        const auto ringRadius = share * r;
        // The share sits 30 degrees below the horizontal on the right, the metres diagonally
        // opposite, so neither covers an axis.
        g.drawText (juce::String (share, 2),
                    roundHalfAway (juce::Rectangle<float> { c.x + cos30 * ringRadius + 5.0f, c.y + 0.5f * ringRadius + 4.0f, 28.0f, 10.0f }),
                    juce::Justification::centredLeft, true);
        g.drawText (juce::String (std::lround (metresAtRing * (float) (k * k))) + "m",
                    roundHalfAway (juce::Rectangle<float> { c.x - cos30 * ringRadius - 30.0f, c.y - 0.5f * ringRadius - 12.0f, 28.0f, 10.0f }),
                    juce::Justification::centredRight, true);
    }

    // The listener: a small circle with a dot and four ticks.
    g.setColour (atAlpha (grid, gridAlpha));
    g.drawEllipse (circleAround (c, 14.0f), 0.7f);
    g.fillEllipse (circleAround (c, 3.0f));
    g.drawLine (c.x - 11.0f, c.y, c.x - 7.0f, c.y, 0.5f);
    g.drawLine (c.x + 7.0f, c.y, c.x + 11.0f, c.y, 0.5f);
    g.drawLine (c.x, c.y - 11.0f, c.x, c.y - 7.0f, 0.5f);
    g.drawLine (c.x, c.y + 7.0f, c.x, c.y + 11.0f, 0.5f);

    g.setColour (grid);
    g.setFont (fonts.directionLetter);
    // The letters state the mapping of objectToScreen: azimuth 0 at the top, positive azimuth to
    // the left.
    g.drawText ("F", juce::Rectangle<float> { c.x - 30.0f, c.y - r - 20.0f, 60.0f, 16.0f }, juce::Justification::centred, true);
    g.drawText ("B", juce::Rectangle<float> { c.x - 30.0f, c.y + r + 4.0f, 60.0f, 16.0f }, juce::Justification::centred, true);
    g.drawText ("L", roundHalfAway (juce::Rectangle<float> { c.x - r - 22.0f, c.y - 8.0f, 24.0f, 16.0f }), juce::Justification::centred, true);
    g.drawText ("R", roundHalfAway (juce::Rectangle<float> { c.x + r + 2.0f, c.y - 8.0f, 24.0f, 16.0f }), juce::Justification::centred, true);
}

void SpatialMapComponent::paintTrajectoryPreview (juce::Graphics& g) const
{
    struct PreviewPoint
    {
        juce::Point<float> screen;
        float elevation = 0.0f;
        float phase = 0.0f;
    };

    const auto colour = objectColour (selectedObject);
    const auto& preview = previews[(size_t) selectedObject];
    const auto longestSegment = longestPreviewSegment * mapRadius();
    std::array<PreviewPoint, previewPoints> points;

    if (preview.shape != TrajectoryShape::random)
    {
        for (int k = 0; k < previewPoints; ++k)
        {
            // Stops at 239 / 240, since phase 1 is the same point as phase 0; the modulo in the
            // next loop joins the last point to the first.
            const auto phase = (float) k / (float) previewPoints;
            const auto p = TrajectoryEngine::evaluateShape (preview.shape, phase, preview.baseAzimuth, preview.baseElevation,
                                                            preview.baseDistance, preview.forward);
            points[(size_t) k] = { objectToScreen (p.azimuth, p.distance), p.elevation, phase };
        }

        // The stretch around the object's current phase lights up; the spiral does not close.
        for (int k = 1; k <= previewPoints; ++k)
        {
            if (preview.shape == TrajectoryShape::spiral && k == previewPoints)
                continue;
            const auto& a = points[(size_t) (k - 1)];
            const auto& b = points[(size_t) (k % previewPoints)];
            if (a.screen.getDistanceFrom (b.screen) > longestSegment)
                continue;

            // Distance around the cycle, the short way: 0.95 and 0.05 differ by 0.9, which becomes
            // 0.1. The emphasis is then 1 - 0.6 = 0.4 and the alpha 0.55 * 0.4 + 0.05 = 0.27. From
            // a sixth of a cycle away the faint 0.05 remains.
            auto d = std::abs (a.phase - preview.phase);
            if (d > 0.5f)
                d = 1.0f - d;
            const auto emphasis = std::clamp (1.0f - 6.0f * d, 0.0f, 1.0f);
            drawPreviewSegment (g, colour, { a.screen, b.screen }, 0.55f * emphasis + 0.05f, previewDepth (a.elevation, b.elevation));
        }
    }
    else if (processor != nullptr)
    {
        // The random path has no cycle: show a third of it on either side of now.
        const auto& engine = processor->trajectoryEngine;
        // This branch needs the processor's engine; without a processor only the cross is drawn.
        for (int k = 0; k < previewPoints; ++k)
        {
            const auto relativePhase = (float) k * randomPreviewPhaseStep - 1.0f;
            const auto offset = engine.evaluateRandomShape (selectedObject, preview.randomPhase + relativePhase);
            const auto azimuth = TrajectoryEngine::wrapAzimuth (preview.baseAzimuth + offset.azimuth);
            const auto elevation = std::clamp (preview.baseElevation + offset.elevation, -90.0f, 90.0f);
            // The offset is scaled by the room left up to the outer ring: base 0.6 with offset 0.5
            // gives 0.6 + 0.4 * 0.5 = 0.8.
            const auto distance = std::clamp (preview.baseDistance + (1.0f - preview.baseDistance) * offset.distance, 0.0f, 1.0f);
            points[(size_t) k] = { objectToScreen (azimuth, distance), elevation, relativePhase };
        }

        for (int k = 1; k < previewPoints; ++k)
        {
            const auto& a = points[(size_t) (k - 1)];
            const auto& b = points[(size_t) k];
            if (a.screen.getDistanceFrom (b.screen) > longestSegment)
                continue;
            // Fades with the distance from now, which is relative phase 0, and reaches 0 at a
            // third on either side.
            const auto fade = std::clamp (1.0f - 3.0f * std::abs (a.phase), 0.0f, 1.0f);
            drawPreviewSegment (g, colour, { a.screen, b.screen }, 0.6f * fade, previewDepth (a.elevation, b.elevation));
        }
    }

    // A cross at the centre of the motion.
    const auto base = objectToScreen (preview.baseAzimuth, preview.baseDistance);
    // Rounded in the same way as the dots in paintObject, so a dot resting at its base sits
    // exactly on the cross.
    const auto x = std::round (base.x);
    const auto y = std::round (base.y);
    g.setColour (atAlpha (colour, 0.5f));
    g.drawLine (x - previewCrossHalfLength, y, x + previewCrossHalfLength, y, 1.2f);
    g.drawLine (x, y - previewCrossHalfLength, x, y + previewCrossHalfLength, 1.2f);
}

// Paints from the back forward: selection halo, loudness glow, pulse ring, dot, number, then the
// labels. The index must be valid, which paint ensures.
void SpatialMapComponent::paintObject (juce::Graphics& g, int index, const MapFonts& fonts) const
{
    const auto& object = objects[(size_t) index];
    const auto colour = objectColour (index);
    const auto screen = objectToScreen (object.azimuth, object.distance);
    const juce::Point<float> q { std::round (screen.x), std::round (screen.y) };
    const auto diameter = dotDiameter (index);
    const auto above = object.elevation >= 0.0f;
    const auto selected = index == selectedObject;
    const auto level = levels[(size_t) index];
    // The same limit as in updatePulses, so the pulse phase is used only while it is running.
    const auto sounding = level > silentLevel;
    const auto loudness = std::clamp (level, 0.0f, 1.0f);
    const auto pulse = pulsePhases[(size_t) index];

    if (selected)
    {
        g.setColour (atAlpha (colour, above ? 0.3f : 0.15f));
        g.fillEllipse (circleAround (q, diameter + 8.0f));
    }

    auto dotColour = colour;
    if (sounding)
    {
        g.setColour (atAlpha (colour, 0.2f * loudness));
        // Grows with the level: a plain dot at the horizon has a glow radius of 7 + 8 = 15 pixels
        // near silence and 21 at full level.
        g.fillEllipse (circleAround (q, 2.0f * (diameter * 0.5f + 8.0f + 6.0f * loudness)));

        const auto ring = pulseRingAt (pulse);
        if (ring.strength > 0.01f)
        {
            g.setColour (atAlpha (colour, ring.strength * loudness));
            // For a plain dot at the horizon the ring starts at a radius of 7 + 4 = 11 pixels and
            // has grown to nearly 20 when it vanishes.
            g.drawEllipse (circleAround (q, 2.0f * ring.scale * (diameter * 0.5f + 4.0f)), 1.5f);
        }

        const auto factor = pulseBrighteningAt (pulse);
        if (factor > 1.01f)
            dotColour = brightened (colour, factor);
    }

    const auto dot = circleAround (q, diameter);
    g.setColour (dotColour);
    g.drawEllipse (dot, 1.2f);
    // Below the horizon the fill is mostly transparent inside a full outline, so the dot looks
    // hollow; elevation 0 counts as above.
    g.setColour (atAlpha (dotColour, above ? 1.0f : 0.3f));
    g.fillEllipse (dot);

    // The number, centred on the dot by its glyphs' box.
    juce::GlyphArrangement glyphs;
    // Laid out at the origin first, because the shift needs the measured box; -1 in the calls
    // below stands for all glyphs.
    glyphs.addLineOfText (fonts.objectNumber, juce::String (index + 1), 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, q.x - box.getCentreX(), q.y - box.getCentreY());
    juce::Path number;
    glyphs.createPath (number);
    // Dark on a filled dot; on a hollow one the dark number would be lost against the map, so it
    // takes the object's colour.
    g.setColour (above ? juce::Colour (numberOnLitDot) : colour);
    g.fillPath (number);
    g.strokePath (number, juce::PathStrokeType (0.8f));

    if (selected && std::abs (object.elevation) > 1.0f)
    {
        // Leaves 2 pixels between the dot and the 12-pixel label on either side: above, the label
        // starts 14 pixels over the dot's edge.
        const auto offset = above ? -(diameter * 0.5f) - 14.0f : diameter * 0.5f + 2.0f;
        // The minus sign comes with the number, so only the plus is added: 45.4 reads +45 and -30
        // reads -30, followed by the degree sign.
        const auto text = juce::String (object.elevation > 0.0f ? "+" : "") + juce::String (std::lround (object.elevation))
                        + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        g.setColour (atAlpha (colour, 0.85f));
        g.setFont (fonts.elevationLabel);
        g.drawText (text, roundHalfAway (juce::Rectangle<float> { q.x - 18.0f, q.y + offset, 36.0f, 12.0f }),
                    juce::Justification::centred, true);
    }

    if (oscHeld[(size_t) index])
    {
        // Below the dot, or below the elevation label when that sits underneath.
        const auto gap = selected && object.elevation < -1.0f ? 14.0f : 1.0f;
        g.setColour (juce::Colour (Palette::accent));
        g.setFont (fonts.oscTag);
        g.drawText ("OSC", roundHalfAway (juce::Rectangle<float> { q.x - diameter * 0.5f - 2.0f, q.y + diameter * 0.5f + gap, diameter + 4.0f, 10.0f }),
                    juce::Justification::centred, true);
    }
}
