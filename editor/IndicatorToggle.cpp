/*
 * Paints the toggle in one of three looks, off, on and failed, chosen afresh at each repaint from
 * the button's toggle state and the unavailable flag. The same font helper serves the painting and
 * the width calculation, so a toggle sized by indicatorToggleWidth has room for its caption.
 */
#include "editor/IndicatorToggle.h"

#include "editor/Palette.h"
#include "editor/WidgetStyling.h"

#include <utility>

namespace
{
constexpr float captionHeight = 10.0f;
constexpr float captionKerning = 0.08f;
constexpr int captionLeft = 15;
constexpr int widthBesideCaption = 22;

juce::Font toggleFont (const juce::Typeface::Ptr& typeface)
{
    return makeFont (typeface, captionHeight, captionKerning);
}
} // namespace

IndicatorToggle::IndicatorToggle (const juce::String& captionText, juce::Colour accent, juce::Typeface::Ptr face)
    : juce::Button (captionText), caption (captionText), accentColour (accent), typeface (std::move (face))
{
    // This declares the button a toggle; it does not make a click flip the state.
    setToggleable (true);
}

void IndicatorToggle::setUnavailable (bool isUnavailable)
{
    // The exchange stores the new flag and yields the old one, so setting the same value again
    // costs no repaint. The flag changes the look only while the toggle is on.
    if (std::exchange (unavailable, isUnavailable) != isUnavailable)
        repaint();
}

void IndicatorToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (getWidth() <= 0)
        return;

    // Dot (6 to 11) and glow (4 to 13) share the centre x = 8.5.
    constexpr float dotLeft = 6.0f;
    constexpr float dotDiameter = 5.0f;
    constexpr float glowLeft = 4.0f;
    constexpr float glowDiameter = 9.0f;
    constexpr float glowAlpha = 0.25f;
    constexpr float highlightedDotAlpha = 0.6f;
    constexpr float dotAlpha = 0.4f;
    constexpr float hollowDotLine = 1.2f;

    const auto bounds = getLocalBounds().toFloat();
    const auto on = getToggleState();
    const auto failed = on && unavailable;
    const auto colour = failed ? juce::Colour (Palette::failure) : accentColour;
    drawStyledButtonBackground (g, bounds, colour, on, highlighted);

    const auto centreY = bounds.getCentreY();
    const auto dotColour = on ? colour
                              : juce::Colour (Palette::mutedText).withAlpha (highlighted ? highlightedDotAlpha : dotAlpha);
    g.setColour (dotColour);
    const juce::Rectangle<float> dot (bounds.getX() + dotLeft, centreY - dotDiameter / 2.0f, dotDiameter, dotDiameter);
    // Half the line width is taken off each side, so the ring keeps the outer size of the filled
    // dot.
    if (failed)
        g.drawEllipse (dot.reduced (hollowDotLine / 2.0f), hollowDotLine);
    else
        g.fillEllipse (dot);

    if (on && ! failed)
    {
        g.setColour (colour.withAlpha (glowAlpha));
        g.fillEllipse (bounds.getX() + glowLeft, centreY - glowDiameter / 2.0f, glowDiameter, glowDiameter);
    }

    g.setColour (on ? colour : juce::Colour (highlighted ? Palette::brightText : Palette::mutedText));
    g.setFont (toggleFont (typeface));
    const auto captionBox = juce::Rectangle<float> (bounds.getX() + (float) captionLeft, bounds.getY(),
                                                    std::max (0.0f, bounds.getWidth() - (float) captionLeft),
                                                    bounds.getHeight());
    g.drawText (caption, roundHalfAway (captionBox), juce::Justification::centredLeft, true);
}

int indicatorToggleWidth (const juce::Typeface::Ptr& typeface, const juce::String& caption)
{
    // A caption 40.4 wide gives 40 + 22 = 62: 15 before the text and 7 after it.
    return roundHalfAway (toggleFont (typeface).getStringWidthFloat (caption)) + widthBesideCaption;
}
