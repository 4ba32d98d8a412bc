/*
 * Paints a button in one of three layouts: caption alone, icon alone, or both side by side. The
 * setters only store what they are given and request a repaint; paintButton works out fonts, sizes
 * and positions from those fields on each call. The background goes down first through
 * drawStyledButtonBackground, then a single ink colour serves both icon and caption.
 */
#include "editor/StyledButton.h"

#include "editor/Palette.h"
#include "editor/WidgetStyling.h"

namespace
{
constexpr float defaultFontSize = 10.0f;
constexpr float captionKerning = 0.08f;
constexpr float defaultIconMargin = 6.0f;
constexpr float iconCaptionGap = 3.0f;
} // namespace

StyledButton::StyledButton (const juce::String& captionText, juce::Colour accent, juce::Typeface::Ptr face)
    : juce::Button (captionText), caption (captionText), colour (accent), typeface (std::move (face))
{
    // Declares that the button has an on/off state; clicks still leave that state alone until
    // setClickingTogglesState is switched on.
    setToggleable (true);
}

void StyledButton::setCaption (const juce::String& newCaption)
{
    caption = newCaption;
    repaint();
}

void StyledButton::setButtonColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void StyledButton::setAlwaysLit()
{
    alwaysLit = true;
    repaint();
}

void StyledButton::setIcon (const juce::Path& path, float scale, float height)
{
    icon = path;
    iconScale = scale;
    iconHeight = height;
    repaint();
}

void StyledButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (getWidth() <= 0)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto lit = alwaysLit || getToggleState();
    drawStyledButtonBackground (g, bounds, colour, lit, highlighted);

    const auto inkColour = lit ? colour : juce::Colour (highlighted ? Palette::brightText : Palette::mutedText);
    const auto font = makeFont (typeface, fontSize > 0.0f ? fontSize : defaultFontSize, captionKerning);
    g.setColour (inkColour);
    g.setFont (font);

    // An icon without height cannot be scaled to one: the caption stands alone then too.
    const auto pathBounds = icon.getBounds();
    if (iconScale <= 0.0f || pathBounds.getHeight() <= 0.0f)
    {
        g.drawText (caption, roundHalfAway (bounds), juce::Justification::centred, true);
        return;
    }

    const auto drawnHeight = iconHeight > 0.0f ? iconHeight : bounds.getHeight() - defaultIconMargin;
    const auto scale = drawnHeight / pathBounds.getHeight();
    const auto drawnWidth = scale * pathBounds.getWidth();
    // The path keeps its own origin, so its scaled top is subtracted. A path from y 4 to 24 drawn
    // 10 high has scale 0.5; in a button 30 high iconTop is 15 - 5 - 2 = 8, and the visible top
    // lands at 10.
    const auto iconTop = bounds.getCentreY() - drawnHeight / 2.0f - scale * pathBounds.getY();

    if (caption.isEmpty())
    {
        const auto left = bounds.getCentreX() - drawnWidth / 2.0f;
        g.fillPath (icon, juce::AffineTransform::scale (scale).translated (left - scale * pathBounds.getX(), iconTop));
        return;
    }

    // Icon, gap and caption are centred as one group.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, caption, 0.0f, 0.0f);
    const auto captionWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // The 1.5 is half of iconCaptionGap, so the two must change together. Icon 10 and caption 30
    // in a width of 100 give left 28.5 and a right end of 71.5, equal margins.
    const auto left = bounds.getCentreX() - (captionWidth + drawnWidth) / 2.0f - 1.5f;

    g.fillPath (icon, juce::AffineTransform::scale (scale).translated (left - scale * pathBounds.getX(), iconTop));
    // Two spare pixels absorb the rounding to whole pixels; in a box too narrow, drawText would
    // shorten the caption with an ellipsis.
    g.drawText (caption,
                roundHalfAway (juce::Rectangle<float> (left + drawnWidth + iconCaptionGap, bounds.getY(),
                                                       captionWidth + 2.0f, bounds.getHeight())),
                juce::Justification::centredLeft, true);
}
