/*
 * Stateless helpers that give the editor's widgets a common look. Two of them configure a JUCE
 * slider or label once, while makeFont, the background drawing and the rounding serve code that
 * paints for itself, such as StyledButton. The rounding turns float layout into the integer
 * rectangles used for drawing text.
 */
#include "editor/WidgetStyling.h"

#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"

#include <cmath>

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerningFactor)
{
    // Font (typeface) reads the typeface's name, so a null one must not get there.
    const auto base = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    // Kerning is a proportion of the height: 0.12 at height 10 adds about 1.2 pixels per
    // character, so spacing grows with the text.
    return base.withHeight (height).withExtraKerningFactor (kerningFactor);
}

void styleKnob (juce::Slider& slider, juce::LookAndFeel* lookAndFeel, juce::Slider::SliderStyle style)
{
    constexpr int valueBoxWidth = 48;
    constexpr int valueBoxHeight = 12;

    // getLookAndFeel also finds an inherited object, so a slider that already resolves to this one
    // is left as it is. A null pointer never matches and makes the slider inherit again. The
    // slider does not own the object.
    if (&slider.getLookAndFeel() != lookAndFeel)
        slider.setLookAndFeel (lookAndFeel);

    slider.setSliderStyle (style);
    // The false keeps the value box editable, so values can also be typed.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (Palette::brightText));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000u));
    slider.setWantsKeyboardFocus (true);
    slider.setMouseClickGrabsKeyboardFocus (true);
    slider.setScrollWheelEnabled (false);
}

void styleCaptionLabel (juce::Label& label, const juce::String& text, const MVNLookAndFeel* lookAndFeel)
{
    constexpr float captionHeight = 10.0f;
    constexpr float captionKerning = 0.12f;

    label.setText (text, juce::dontSendNotification);
    // Without a look-and-feel the caption keeps its height but loses the extra kerning.
    label.setFont (lookAndFeel != nullptr ? makeFont (lookAndFeel->monoMediumTypeface, captionHeight, captionKerning)
                                          : juce::Font (captionHeight));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::mutedText));
    label.setJustificationType (juce::Justification::centred);
}

void drawStyledButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour,
                                 bool lit, bool highlighted)
{
    constexpr float cornerRadius = 4.0f;
    constexpr float outlineThickness = 1.0f;
    constexpr float litHighlightedFillAlpha = 0.14f;
    constexpr float litFillAlpha = 0.08f;
    constexpr float unlitHighlightedFillAlpha = 0.04f;
    constexpr float litHighlightedOutlineAlpha = 0.85f;
    constexpr float unlitHighlightedOutlineAlpha = 0.3f;
    constexpr float litOutlineAlpha = 0.6f;

    // The accent tints fill and outline in three of the four states; a button neither lit nor
    // highlighted takes both from the palette.
    juce::Colour fill;
    if (lit)
        fill = colour.withAlpha (highlighted ? litHighlightedFillAlpha : litFillAlpha);
    else
        fill = highlighted ? colour.withAlpha (unlitHighlightedFillAlpha) : juce::Colour (Palette::panel);

    juce::Colour outline;
    if (highlighted)
        outline = colour.withAlpha (lit ? litHighlightedOutlineAlpha : unlitHighlightedOutlineAlpha);
    else
        outline = lit ? colour.withAlpha (litOutlineAlpha) : juce::Colour (Palette::line);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (outline);
    // A stroke is centred on its path, so the half-pixel inset keeps it inside the bounds: for x 0
    // and width 40 it runs from 0.5 to 39.5 and covers 0 to 40. The max calls keep sizes below one
    // pixel from going negative.
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                              std::max (0.0f, bounds.getHeight() - 1.0f) },
                            cornerRadius, outlineThickness);
}

int roundHalfAway (float value)
{
    // Halves move away from zero, 2.5 to 3 and -2.5 to -3, whereas juce::roundToInt takes 2.5 to
    // the even 2.
    return (int) std::lround (value);
}

// Position and size are rounded separately, so the right edge can shift: x 0.5 and width 10.5 end
// at 11, but become 1 and 11, ending at 12.
juce::Rectangle<int> roundHalfAway (juce::Rectangle<float> area)
{
    return { roundHalfAway (area.getX()), roundHalfAway (area.getY()), roundHalfAway (area.getWidth()),
             roundHalfAway (area.getHeight()) };
}
