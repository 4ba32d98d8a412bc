/*
 * Draws the combined filter response and turns mouse drags into callbacks. Grid, curve, handles
 * and hit test share the same frequency mapping, so they stay aligned at any size. A press chooses
 * the handle and records the starting height and Q; each drag event then updates the displayed
 * values, repaints and reports them, and the release closes the gesture. Painting goes from
 * background to scale, curve and handles, so the handles end up on top.
 */
#include "editor/FilterGraphComponent.h"

#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/WidgetStyling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Has to agree with minFrequencyHz, as the three decades below have to agree with the ratio of 20
// kHz to 20 Hz; the axis mapping relies on both.
constexpr float log10MinFrequency = 1.30103f; // log10 (20 Hz)
constexpr float decades = 3.0f;
constexpr float plotMargin = 2.0f;
constexpr float scaleRangeDb = 18.0f;
// Keeps the logarithm away from zero: 20 * log10 (0.0001) = -80.
constexpr float responseFloor = 0.0001f; // -80 dB
constexpr float minCutoffHz = 1.0f;

constexpr float frequencyThresholdHz = 0.01f;
constexpr float qThreshold = 0.001f;
// Measured along x only; the pointer's height plays no part in picking a handle.
constexpr float handleGrabDistance = 12.0f;
constexpr float qDragPerPixel = 0.042f; // about a doubling per 16.5 pixels

constexpr float disabledAlpha = 0.3f;
constexpr float cornerSize = 4.0f;
constexpr int curveStepPixels = 2;
constexpr float curveFillDrop = 20.0f; // the filled area closes below the bottom edge
constexpr float curveThickness = 1.5f;
constexpr float handleDiameter = 10.0f;
constexpr float handleOutlineThickness = 1.5f;

const juce::Colour backgroundColour { Palette::panel };
const juce::Colour gridColour { Palette::frame };
const juce::Colour labelColour { Palette::mutedText };
const juce::Colour curveColour { Palette::filter };

constexpr float levelLabelFontHeight = 7.0f;
constexpr float frequencyLabelFontHeight = 8.0f;
constexpr float levelLabelAlpha = 0.5f;
constexpr float frequencyLabelAlpha = 0.7f;
constexpr float labelHeight = 10.0f;
constexpr float levelLabelX = 3.0f;
constexpr float levelLabelWidth = 22.0f;
constexpr int frequencyLabelBottomOffset = 11; // the labels' top, above the bottom edge

// Centred on their grid lines.
struct FrequencyLabel
{
    float frequencyHz;
    const char* text;
    float width;
};
constexpr FrequencyLabel frequencyLabels[] = { { 100.0f, "100", 24.0f }, { 1000.0f, "1k", 20.0f }, { 10000.0f, "10k", 24.0f } };

struct GridLine
{
    float frequencyHz;
    float alpha;
};

// The minor lines of every decade, the 50/500/5000 lines a little stronger, the decades strongest.
std::vector<GridLine> makeGridLines()
{
    std::vector<GridLine> lines;
    for (const float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
    {
        for (const float multiple : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f })
        {
            const auto f = multiple * decade;
            // Drops 10 Hz and everything from 30 kHz up, but keeps the limits themselves, so lines
            // are drawn at both 20 Hz and 20 kHz.
            if (f < FilterGraphComponent::minFrequencyHz || f > FilterGraphComponent::maxFrequencyHz)
                continue;
            const auto alpha = multiple == 1.0f ? 1.0f : (multiple == 5.0f ? 0.5f : 0.25f);
            lines.push_back ({ f, alpha });
        }
    }
    return lines;
}

// Falls back to the default typeface at the same height when the component has no MVN
// look-and-feel.
juce::Font monoFont (juce::Component& component, float height)
{
    const auto* mvn = findMVNLookAndFeel (component);
    return mvn != nullptr ? makeFont (mvn->monoTypeface, height, 0.0f) : juce::Font (height);
}

// The squared magnitude of the denominator that both second-order filters share, with x = f / fc.
// At the cut-off the first term vanishes and 1 / q² remains, so either filter's magnitude there
// equals q: 0.707 gives about -3 dB.
float denominator (float x, float q)
{
    const auto oneMinusSquare = 1.0f - x * x;
    const auto bandwidthTerm = x / q;
    return oneMinusSquare * oneMinusSquare + bandwidthTerm * bandwidthTerm;
}
} // namespace

FilterGraphComponent::FilterGraphComponent() = default;

// Compares with the stored values, which a drag writes too, so being handed back the dragged
// values causes no second repaint. Slow drift is not lost: once its sum passes the threshold, it
// is stored.
void FilterGraphComponent::setFrequencies (float highPass, float lowPass)
{
    if (std::abs (highPass - highPassFrequency) <= frequencyThresholdHz
        && std::abs (lowPass - lowPassFrequency) <= frequencyThresholdHz)
        return;

    highPassFrequency = highPass;
    lowPassFrequency = lowPass;
    repaint();
}

void FilterGraphComponent::setQs (float newHighPassQ, float newLowPassQ)
{
    if (std::abs (newHighPassQ - highPassQ) <= qThreshold && std::abs (newLowPassQ - lowPassQ) <= qThreshold)
        return;

    highPassQ = newHighPassQ;
    lowPassQ = newLowPassQ;
    repaint();
}

float FilterGraphComponent::frequencyToX (float frequencyHz) const
{
    const auto clamped = std::clamp (frequencyHz, minFrequencyHz, maxFrequencyHz);
    // Each decade takes a third of the width: at 300 pixels, 200 Hz lands on x = 100. Frequencies
    // beyond the axis land on its nearest edge.
    return (float) getWidth() * (std::log10 (clamped) - log10MinFrequency) / decades;
}

// The inverse of frequencyToX, but without a clamp; callers limit the result where it matters.
float FilterGraphComponent::xToFrequency (float x) const
{
    return std::pow (10.0f, decades * x / (float) getWidth() + log10MinFrequency);
}

float FilterGraphComponent::gainToY (float gainDb) const
{
    const auto halfHeight = ((float) getHeight() - 2.0f * plotMargin) / 2.0f;
    const auto centre = halfHeight + plotMargin;
    // Only the top is clamped. At height 104, 0 dB lies at 52 and +18 dB at 2, while -80 dB falls
    // to about 274, below the visible area, so a steep slope leaves the plot instead of flattening
    // at its edge.
    return std::max (plotMargin, centre - gainDb * halfHeight / scaleRangeDb);
}

float FilterGraphComponent::highPassMagnitude (float f, float fc, float q)
{
    // A cut-off this low counts as no high-pass at all, which also avoids dividing by zero.
    if (fc < minCutoffHz)
        return 1.0f;

    const auto x = f / fc;
    const auto radicand = denominator (x, q);
    // Tends to 1 well above the cut-off. One octave below it with q = 0.707, 0.25 / sqrt (1.0625)
    // = 0.243, about -12 dB.
    return radicand > 0.0f ? x * x / std::sqrt (radicand) : 0.0f;
}

float FilterGraphComponent::lowPassMagnitude (float f, float fc, float q)
{
    // The opposite of the high-pass case: a low-pass with its cut-off near zero lets nothing
    // through.
    if (fc < minCutoffHz)
        return 0.0f;

    const auto radicand = denominator (f / fc, q);
    return radicand > 0.0f ? 1.0f / std::sqrt (radicand) : 0.0f;
}

float FilterGraphComponent::responseDb (float frequencyHz) const
{
    // The filters act in series, so their linear magnitudes multiply before the conversion to dB.
    const auto magnitude = highPassMagnitude (frequencyHz, highPassFrequency, highPassQ)
                           * lowPassMagnitude (frequencyHz, lowPassFrequency, lowPassQ);
    return 20.0f * std::log10 (std::max (magnitude, responseFloor));
}

void FilterGraphComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.position.x;
    // The high-pass is tested first, so it wins when both handles are within reach.
    if (std::abs (x - frequencyToX (highPassFrequency)) < handleGrabDistance)
        dragTarget = highPassTarget;
    else if (std::abs (x - frequencyToX (lowPassFrequency)) < handleGrabDistance)
        dragTarget = lowPassTarget;
    else
        dragTarget = noTarget;

    // The drag is measured from these two values rather than from the previous event, so returning
    // to the starting height restores the starting Q.
    dragStartY = event.position.y;
    dragStartQ = dragTarget == highPassTarget ? highPassQ : lowPassQ;

    if (dragTarget != noTarget && onDragStarted)
        onDragStarted (dragTarget == highPassTarget);
}

void FilterGraphComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (dragTarget == noTarget)
        return;

    const auto x = std::clamp (event.position.x, 0.0f, (float) getWidth());
    // The second clamp catches rounding in the power function, which could put an edge position
    // slightly outside the limits.
    const auto frequency = std::clamp (xToFrequency (x), minFrequencyHz, maxFrequencyHz);
    // Upward movement raises Q exponentially: from 0.707, 33 pixels up multiply it by about 4, to
    // 2.83.
    const auto q = std::clamp (dragStartQ * std::exp ((dragStartY - event.position.y) * qDragPerPixel), minQ, maxQ);

    if (dragTarget == highPassTarget)
    {
        highPassFrequency = frequency;
        highPassQ = q;
        if (onHighPassQChanged)
            onHighPassQChanged (q);
    }
    else
    {
        lowPassFrequency = frequency;
        lowPassQ = q;
        if (onLowPassQChanged)
            onLowPassQChanged (q);
    }

    repaint();

    // Every drag event reports the dragged filter's Q first and then both cut-offs, even if only
    // one of these values has changed.
    if (onFrequenciesChanged)
        onFrequenciesChanged (highPassFrequency, lowPassFrequency);
}

void FilterGraphComponent::mouseUp (const juce::MouseEvent&)
{
    // Has to run before the target is cleared, because the argument is read from it. A press that
    // missed both handles ends without a callback, just as it began.
    if (dragTarget != noTarget && onDragEnded)
        onDragEnded (dragTarget == highPassTarget);
    dragTarget = noTarget;
}

void FilterGraphComponent::paint (juce::Graphics& g)
{
    const auto alpha = enabled ? 1.0f : disabledAlpha;
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
    g.setColour (gridColour);
    // The half-pixel inset centres the one-pixel outline on whole pixels; the limits keep a tiny
    // component from producing a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f), cornerSize, 1.0f);

    paintScale (g, alpha);
    paintCurve (g, alpha);
    paintHandles (g, alpha);
}

void FilterGraphComponent::paintScale (juce::Graphics& g, float alpha)
{
    // Built once, as the frequencies do not depend on the size; their x positions are worked out
    // on each paint.
    static const auto gridLines = makeGridLines();
    const auto width = getWidth();
    const auto height = getHeight();
    const auto margin = (int) plotMargin;

    for (const auto& line : gridLines)
    {
        g.setColour (gridColour.withAlpha (line.alpha * alpha));
        g.fillRect (roundHalfAway (frequencyToX (line.frequencyHz)), margin, 1, height - 2 * margin);
    }

    g.setFont (monoFont (*this, levelLabelFontHeight));
    for (const int gainDb : { -12, -6, 0, 6, 12 })
    {
        const auto y = gainToY ((float) gainDb);
        if (y < 0.0f || y > (float) (height - margin))
            continue;
        const auto lineY = roundHalfAway (y);
        g.setColour (gridColour.withAlpha ((gainDb == 0 ? 0.6f : 0.3f) * alpha));
        g.fillRect (margin, lineY, width - 2 * margin, 1);

        const auto text = (gainDb > 0 ? "+" : "") + juce::String (gainDb);
        g.setColour (labelColour.withAlpha (levelLabelAlpha * alpha));
        const juce::Rectangle<float> box { levelLabelX, y - labelHeight / 2.0f, levelLabelWidth, labelHeight };
        g.drawText (text, roundHalfAway (box), juce::Justification::topLeft, true);
    }

    g.setFont (monoFont (*this, frequencyLabelFontHeight));
    g.setColour (labelColour.withAlpha (frequencyLabelAlpha * alpha));
    for (const auto& label : frequencyLabels)
    {
        const juce::Rectangle<float> box { frequencyToX (label.frequencyHz) - label.width / 2.0f,
                                           (float) (height - frequencyLabelBottomOffset), label.width, labelHeight };
        g.drawText (label.text, roundHalfAway (box), juce::Justification::centred, true);
    }
}

void FilterGraphComponent::paintCurve (juce::Graphics& g, float alpha) const
{
    const auto width = getWidth();
    const auto height = (float) getHeight();

    juce::Path curve;
    for (int x = 0; x <= width; x += curveStepPixels)
    {
        const juce::Point<float> point { (float) x, gainToY (responseDb (xToFrequency ((float) x))) };
        if (x == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    // The fill closes a copy, so the stroke below follows the response alone and not the sides and
    // bottom of the area.
    auto area = curve;
    area.lineTo ((float) width, height + curveFillDrop);
    area.lineTo (0.0f, height + curveFillDrop);
    area.closeSubPath();

    g.setColour (curveColour.withAlpha (0.1f * alpha));
    g.fillPath (area);
    g.setColour (curveColour.withAlpha (0.8f * alpha));
    g.strokePath (curve, juce::PathStrokeType (curveThickness));
}

void FilterGraphComponent::paintHandles (juce::Graphics& g, float alpha) const
{
    const auto handleBounds = [this] (float cutoffHz)
    {
        // A handle sits on the combined curve, so its height also reflects the other filter and
        // drops when the two cut-offs come close together.
        const juce::Point<float> centre { frequencyToX (cutoffHz), gainToY (responseDb (cutoffHz)) };
        return juce::Rectangle<float> (handleDiameter, handleDiameter).withCentre (centre);
    };

    g.setColour (curveColour.withAlpha (alpha));
    // A filled disc marks the high-pass and a ring the low-pass.
    g.fillEllipse (handleBounds (highPassFrequency));
    g.drawEllipse (handleBounds (lowPassFrequency), handleOutlineThickness);
}
