/*
 * Builds the hooked arrow as a filled outline and paints it over the background that the current
 * look-and-feel draws. paintButton asks createArrow for a shape of the right size at each repaint
 * and then moves it to the middle of the button, so no path is kept between paints.
 */
#include "editor/HistoryArrowButton.h"

namespace
{
const char* const undoText = "\xe2\x86\xa9"; // U+21A9
const char* const redoText = "\xe2\x86\xaa"; // U+21AA

// The arrow fills this share of the button's smaller side.
constexpr float arrowShare = 0.7f;
constexpr float strokeShare = 0.11f;
} // namespace

HistoryArrowButton::HistoryArrowButton (bool left)
    : juce::TextButton (juce::String (juce::CharPointer_UTF8 (left ? undoText : redoText))), pointsLeft (left)
{
}

juce::Path HistoryArrowButton::createArrow (bool left, float size)
{
    // A hook: a straight shaft along the top, bending down and back round at the far end, with
    // the head at the shaft's open end.
    const auto stroke = size * strokeShare;
    const auto headSize = size * 0.32f;
    const auto top = size * 0.32f;
    const auto bottom = size * 0.86f;
    const auto bendX = size * 0.72f;
    const auto radius = (bottom - top) * 0.5f;

    juce::Path shaft;
    shaft.startNewSubPath (size * 0.2f, top);
    shaft.lineTo (bendX, top);
    // The angles run clockwise from 12 o'clock, so 0 to pi joins the shaft to the lower line: for
    // size 100 from (72, 32) round to (72, 86) with radius 27.
    shaft.addCentredArc (bendX, top + radius, radius, radius, 0.0f, 0.0f, juce::MathConstants<float>::pi);
    shaft.lineTo (size * 0.4f, bottom);

    juce::Path arrow;
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arrow, shaft);
    arrow.addTriangle (size * 0.2f - headSize, top, size * 0.2f + stroke * 0.5f, top - headSize,
                       size * 0.2f + stroke * 0.5f, top + headSize);

    // The negative scale flips the arrow to the left of the origin and the shift brings it back,
    // so x becomes size - x.
    if (! left)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (size, 0.0f));

    return arrow;
}

void HistoryArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& theme = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    theme.drawButtonBackground (g, *this, background, highlighted, down);

    // On a 30 x 20 button the side is 14 and the arrow moves by (8, 3).
    const auto side = (float) juce::jmin (getWidth(), getHeight()) * arrowShare;
    auto arrow = createArrow (pointsLeft, side);
    arrow.applyTransform (juce::AffineTransform::translation (((float) getWidth() - side) * 0.5f,
                                                              ((float) getHeight() - side) * 0.5f));
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId));
    g.fillPath (arrow);
}
