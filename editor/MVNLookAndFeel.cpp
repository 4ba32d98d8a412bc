/*
 * Draws the editor's buttons, menus, combo boxes, labels, text editors and rotary knobs in one
 * palette, with typefaces loaded once in the constructor. JUCE calls the draw and font overrides
 * while it paints or lays out a component; they take colours from the component, from the defaults
 * set in the constructor or straight from the palette. A typeface that fails to load stays null,
 * and several methods have a fallback for that. Editors share one instance through
 * getSharedLookAndFeel, which keeps it alive only as long as somebody holds the returned pointer.
 */
#include "editor/MVNLookAndFeel.h"

#include "editor/Palette.h"
#include "editor/WidgetStyling.h"
#include "resources/EmbeddedResources.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float cornerRadius = 4.0f;
constexpr float outlineThickness = 1.0f;
constexpr float menuFontHeight = 13.0f;
constexpr float presetButtonFontHeight = 13.0f;
// A button 21 pixels high gets the small font, one of 22 the large font.
constexpr int smallTextButtonBelowHeight = 22;
constexpr float smallTextButtonFontHeight = 10.0f;
constexpr float largeTextButtonFontHeight = 12.0f;

// Brightening of a button face: pressed, mouse over; and of its outline from the face.
constexpr float pressedBrightening = 0.15f;
constexpr float highlightedBrightening = 0.12f;
constexpr float highlightedOutlineBrightening = 0.5f;
constexpr float outlineBrightening = 0.3f;
constexpr float highlightedOutlineAlpha = 0.8f;
constexpr float outlineAlpha = 0.6f;

constexpr int menuTextInset = 8;
constexpr int menuItemHeight = 24;
// Covers the text inset on both sides (16) and the shift of a ticked item (14), which leaves 2
// pixels to spare; a larger inset or indent needs a larger value here, or ticked texts get
// squeezed.
constexpr int menuItemExtraWidth = 32;
constexpr int menuSeparatorWidth = 50;
constexpr int menuSeparatorHeight = 8;
constexpr int menuTickBoxWidth = 20;
// Added to the text inset it starts a ticked item's text at 22, just past the 20-pixel tick box.
constexpr int menuTickIndent = 14;
constexpr float inactiveMenuTextAlpha = 0.4f;

constexpr float sliderValueFontHeight = 12.0f;
constexpr float sliderEditFontHeight = 11.0f;
constexpr float valueBoxCornerRadius = 3.0f;
constexpr float valueEditHighlightAlpha = 0.35f;

// An alpha of 0 is how a component asks for a part not to be drawn; a nearly transparent colour
// still counts as visible.
bool isTransparent (juce::Colour colour) { return colour.getAlpha() == 0; }

// The component ID is the only mark of a preset button, so whoever creates one must set it;
// without it the button gets the ordinary face, font and centred text.
bool isPresetButton (const juce::Component& component)
{
    return component.getComponentID() == MVNLookAndFeel::presetButtonId;
}

// The rectangle half a pixel inside the component's edge, on which a 1-pixel outline lands sharp.
juce::Rectangle<float> outlineBounds (float width, float height)
{
    return { 0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f) };
}

// The small downward triangle that marks a drop-down, at the right of a box of this size.
void fillDropDownArrow (juce::Graphics& g, float width, float height, juce::Colour colour)
{
    // In a box of 100 x 24 the corners are (85, 10.5) and (91, 10.5) and the tip is (88, 14.5).
    // The x values count from the right edge, so text beside the arrow has to end before it.
    juce::Path arrow;
    arrow.addTriangle (width - 15.0f, height / 2.0f - 1.5f, width - 9.0f, height / 2.0f - 1.5f,
                       width - 12.0f, height / 2.0f + 2.5f);
    g.setColour (colour);
    g.fillPath (arrow);
}

// Pressed is tested first because a pressed button is normally under the mouse as well; the two
// brightenings do not add up.
juce::Colour brightenedFace (juce::Colour colour, bool highlighted, bool down)
{
    if (down)
        return colour.brighter (pressedBrightening);
    if (highlighted)
        return colour.brighter (highlightedBrightening);
    return colour;
}

// Hands on the resource's own pointer and size; no bytes are copied.
std::pair<const void*, size_t> embeddedFontData (const char* fileName)
{
    const auto resource = EmbeddedResources::get (fileName);
    return { resource.data, resource.size };
}
} // namespace

// Delegates to the constructor that takes a font source, so embedded fonts and fonts from another
// source go through the same loading and checks.
MVNLookAndFeel::MVNLookAndFeel() : MVNLookAndFeel (embeddedFontData) {}

MVNLookAndFeel::MVNLookAndFeel (const FontDataSource& fontData)
{
    // A font that is refused does not stop the others: its member just becomes null. The source is
    // called only during construction, so holding it by reference is enough.
    const auto load = [&fontData] (const char* fileName)
    {
        const auto [data, size] = fontData (fileName);
        return createTypeface (data, size);
    };

    regularTypeface = load (regularFontFile);
    mediumTypeface = load (mediumFontFile);
    boldTypeface = load (boldFontFile);
    monoTypeface = load (monoFontFile);
    monoMediumTypeface = load (monoMediumFontFile);
    monoBoldTypeface = load (monoBoldFontFile);
    robotoTypeface = load (robotoFontFile);

    // These are defaults: findColour on a component returns them unless the component, or a parent
    // it inherits from, has a colour of its own for that ID. The menu methods below read them from
    // the look-and-feel itself.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (Palette::panel));
    setColour (juce::PopupMenu::textColourId, juce::Colour (Palette::menuText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (Palette::highlight));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (Palette::menuHighlightedText));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (Palette::panel));
    setColour (juce::ComboBox::textColourId, juce::Colour (Palette::menuText));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (Palette::line));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (Palette::comboArrow));
}

// Returns null for data that does not look like a single font, so JUCE is not asked to parse it.
// The null and size test must come first, since the tag comparison reads four bytes: an 8-byte
// buffer is turned down without being read. Data with another tag, such as a font collection, is
// refused too.
juce::Typeface::Ptr MVNLookAndFeel::createTypeface (const void* data, size_t size)
{
    constexpr size_t smallestFontHeader = 12;
    if (data == nullptr || size < smallestFontHeader)
        return nullptr;

    // The sfnt version tag: TrueType outlines (00 01 00 00 or "true") or CFF outlines ("OTTO").
    static constexpr unsigned char trueTypeTag[] { 0x00, 0x01, 0x00, 0x00 };
    const auto startsWith = [data] (const void* tag) { return std::memcmp (data, tag, 4) == 0; };
    if (! (startsWith (trueTypeTag) || startsWith ("true") || startsWith ("OTTO")))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, size);
}

// The family name in the font is not looked at: while the faces are loaded, text without a
// typeface of its own uses the bold or the regular one. If the wanted face is null, JUCE's own
// choice is used, not the other weight.
juce::Typeface::Ptr MVNLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& face = font.isBold() ? boldTypeface : regularTypeface;
    if (face != nullptr)
        return face;
    return LookAndFeel_V4::getTypefaceForFont (font);
}

void MVNLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                           bool highlighted, bool down)
{
    // A transparent button has neither face nor outline, even under the mouse, and shows its text
    // alone.
    if (isTransparent (colour))
        return;

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const auto face = brightenedFace (colour, highlighted, down);

    // The preset button looks like a combo box: its fill covers the full bounds, its outline keeps
    // one colour in every state, and it carries the drop-down arrow.
    if (isPresetButton (button))
    {
        g.setColour (face);
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, cornerRadius);
        g.setColour (juce::Colour (Palette::line));
        g.drawRoundedRectangle (outlineBounds (width, height), cornerRadius, outlineThickness);
        fillDropDownArrow (g, width, height, juce::Colour (Palette::mutedText));
        return;
    }

    const auto bounds = outlineBounds (width, height);
    g.setColour (face);
    g.fillRoundedRectangle (bounds, cornerRadius);
    // The outline starts from the face already brightened, so under the mouse both steps apply:
    // 0.12 for the face, then 0.5 more for the outline.
    g.setColour (face.brighter (highlighted ? highlightedOutlineBrightening : outlineBrightening)
                     .withAlpha (highlighted ? highlightedOutlineAlpha : outlineAlpha));
    g.drawRoundedRectangle (bounds, cornerRadius, outlineThickness);
}

// JUCE's own drawButtonText also asks this method for its font, so ordinary buttons get the
// monospaced face although their text is drawn by the base class.
juce::Font MVNLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (isPresetButton (button))
        return makeFont (regularTypeface, presetButtonFontHeight, 0.0f);

    return makeFont (monoMediumTypeface,
                     buttonHeight < smallTextButtonBelowHeight ? smallTextButtonFontHeight : largeTextButtonFontHeight,
                     0.0f);
}

void MVNLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (! isPresetButton (button))
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    // Left-aligned, clear of the drop-down arrow at the right.
    constexpr int textLeft = 6;
    constexpr int textRightReserve = 20;
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The off colour is used whatever the toggle state.
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (textLeft, 0, button.getWidth() - textRightReserve, button.getHeight()),
                juce::Justification::centredLeft, true);
}

void MVNLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true counts focus in a child of the editor as well.
    const auto colour = editor.findColour (editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId
                                                                          : juce::TextEditor::outlineColourId);
    if (isTransparent (colour))
        return;

    const juce::Rectangle<float> bounds (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (colour);

    // A knob's value box: the editor sits in the label, the label in the slider.
    const auto* parent = editor.getParentComponent();
    // Both steps up the tree are needed: the direct parent of such an editor is a label, and
    // editors elsewhere have labels as parents too. Only a slider above the label earns the
    // rounded corners, and an editor without a parent is drawn square.
    if (parent != nullptr && dynamic_cast<juce::Slider*> (parent->getParentComponent()) != nullptr)
        g.drawRoundedRectangle (bounds, valueBoxCornerRadius, outlineThickness);
    else
        g.drawRect (bounds, outlineThickness);
}

void MVNLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (Palette::line));
    g.drawRect (0, 0, width, height, 1);
}

// Works from back to front: highlight, tick, text, submenu arrow. The shortcut text and the icon
// are accepted but not drawn. A separator is finished early, since it has no text or state to
// show.
void MVNLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String&, const juce::Drawable*,
                                        const juce::Colour* textColour)
{
    const auto textWidth = std::max (0, area.getWidth() - 2 * menuTextInset);

    if (isSeparator)
    {
        // The line sits at half the height: an item at y = 40 with height 8 gets it at y = 44.
        g.setColour (juce::Colour (Palette::line));
        g.fillRect (juce::Rectangle<float> ((float) (area.getX() + menuTextInset),
                                            (float) area.getY() + (float) area.getHeight() / 2.0f,
                                            (float) textWidth, 1.0f));
        return;
    }

    auto textBox = juce::Rectangle<int> (area.getX() + menuTextInset, area.getY(), textWidth, area.getHeight());

    juce::Colour colour;
    // An inactive item under the mouse gets no highlight, so it does not look clickable. The
    // item's own text colour counts only while it is not highlighted, because it may not be
    // readable on the highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        if (! isActive)
            colour = colour.withAlpha (inactiveMenuTextAlpha);
    }

    // Tick, text and submenu arrow all use this colour; a colour set between them would carry over
    // to the later ones.
    g.setColour (colour);

    if (isTicked)
    {
        // DM Sans has no check mark and JUCE 7 has no glyph fallback: draw it from JetBrains Mono,
        // or as a path when that face is missing.
        const juce::Rectangle<int> tickBox (area.getX(), area.getY(), menuTickBoxWidth, area.getHeight());
        if (monoTypeface != nullptr)
        {
            g.setFont (makeFont (monoTypeface, menuFontHeight, 0.0f));
            g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), tickBox, juce::Justification::centred, false);
        }
        else
        {
            constexpr float tickSize = 9.0f;
            // The shape is scaled evenly into a 9 x 9 square in the middle of the tick box; the
            // true argument keeps its proportions.
            g.fillPath (getTickShape (tickSize),
                        getTickShape (tickSize).getTransformToScaleToFit (
                            tickBox.toFloat().withSizeKeepingCentre (tickSize, tickSize), true));
        }

        // Position and width change by the same amount, so the right edge stays put: in an item
        // 150 wide at x = 0 the text runs from 22 to 142 instead of 8 to 142.
        textBox.setX (textBox.getX() + menuTickIndent);
        textBox.setWidth (std::max (0, textWidth - menuTickIndent));
    }

    g.setFont (getPopupMenuFont());
    // With one line allowed, a text that is too long is squeezed first and then cut with an
    // ellipsis.
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (hasSubMenu)
    {
        const auto right = (float) area.getRight();
        const auto middle = (float) area.getY() + (float) area.getHeight() / 2.0f;
        juce::Path arrow;
        arrow.addTriangle (right - 13.5f, middle - 3.0f, right - 13.5f, middle + 3.0f, right - 9.5f, middle);
        g.fillPath (arrow);
    }
}

juce::Font MVNLookAndFeel::getPopupMenuFont()
{
    return makeFont (regularTypeface, menuFontHeight, 0.0f);
}

// JUCE sizes the menu from these values before it draws, so the text must be measured in the font
// that drawPopupMenuItem uses. The height JUCE suggests is ignored.
void MVNLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = menuSeparatorWidth;
        idealHeight = menuSeparatorHeight;
        return;
    }

    // Rounding up keeps the last fraction of a pixel: a text 60.2 wide gives 61 + 32 = 93.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + menuItemExtraWidth;
    idealHeight = menuItemHeight;
}

void MVNLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outlineBounds (w, h), cornerRadius, outlineThickness);

    // A disabled box has no arrow, and positionComboBoxText gives that room to the text; the two
    // conditions must stay alike.
    if (box.isEnabled())
        fillDropDownArrow (g, w, h, box.findColour (juce::ComboBox::arrowColourId));
}

juce::Font MVNLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (regularTypeface, menuFontHeight, 0.0f);
}

void MVNLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // An enabled box keeps its right edge for the arrow.
    constexpr int arrowReserve = 20;
    // For a box 100 wide the label ends at 81 and the arrow begins at 85.
    if (box.isEnabled())
        label.setBounds (1, 1, box.getWidth() - arrowReserve, box.getHeight() - 2);
    else
        label.setBounds (0, 1, box.getWidth(), box.getHeight() - 2);

    // The label is a component of its own and would otherwise keep the font it had.
    label.setFont (getComboBoxFont (box));
}

void MVNLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A knob's value takes a short way: only its text is drawn, without the label's background or
    // outline. Without the monospaced face the label is drawn like any other.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr && monoTypeface != nullptr)
    {
        g.setFont (makeFont (monoTypeface, sliderValueFontHeight, 0.0f));
        g.setColour (label.findColour (juce::Label::textColourId));
        g.drawText (label.getText(), label.getLocalBounds(), label.getJustificationType(), true);
        return;
    }

    const auto background = label.findColour (juce::Label::backgroundColourId);
    if (! isTransparent (background))
    {
        g.setColour (background);
        g.fillRect (label.getLocalBounds());
    }

    const auto outline = label.findColour (juce::Label::outlineColourId);
    if (! isTransparent (outline))
    {
        g.setColour (outline);
        g.drawRect (outlineBounds ((float) label.getWidth(), (float) label.getHeight()), outlineThickness);
    }

    // The text editor lies over the label and shows the text itself; drawing it here as well could
    // show it twice.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId));
    // The line limit is the number of whole lines that fit: an area 40 high with a font of 13
    // gives 3. An area lower than one line gives 0, which is raised to 1 so that the text still
    // appears.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      std::max (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

// Paints the knob in layers, each over the one before: face, full track, glow, value arc, ticks,
// centre dot, pointer. The radii hang together through the diameter: in an area of 60 x 50 it is
// capped at 46, so the outer radius is 23, the arc lies at 18, the face reaches 19.5, the ticks
// run from 20 to 23 and the pointer from 14 to 19.
void MVNLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    constexpr float largestDiameter = 46.0f;
    constexpr float arcInset = 5.0f;
    constexpr float faceOverhang = 1.5f;
    constexpr float faceRimThickness = 0.8f;
    constexpr float arcThickness = 2.2f;
    constexpr float glowThickness = 5.2f;
    constexpr float glowAlpha = 0.3f;
    constexpr float tickThickness = 0.7f;
    constexpr float tickInnerGap = 2.0f;
    constexpr float centreDotDiameter = 3.6f;
    constexpr float pointerInnerInset = 4.0f;
    constexpr float pointerOuterOverhang = 1.0f;
    constexpr float pointerThickness = 1.3f;
    constexpr float pointerAlpha = 0.85f;
    constexpr float tickProportions[] { 0.0f, 0.5f, 1.0f };

    const auto diameter = std::min ({ (float) width, (float) height, largestDiameter });
    const auto centreX = (float) x + (float) width / 2.0f;
    const auto centreY = (float) y + (float) height / 2.0f;
    const auto outerRadius = diameter / 2.0f;
    const auto arcRadius = outerRadius - arcInset;
    // The position is the knob's share of its travel, 0 to 1. With angles from 1.2 pi to 2.8 pi, a
    // position of 0.5 gives 2 pi, straight up.
    const auto valueAngle = startAngle + position * (endAngle - startAngle);

    // A point at a radius and an angle measured clockwise from 12 o'clock.
    const auto pointAt = [centreX, centreY] (float radius, float angle)
    {
        // The cosine is subtracted because y grows downwards. Path arcs measure angles the same
        // way, so ticks and pointer line up with the arc.
        return juce::Point<float> (centreX + radius * std::sin (angle), centreY - radius * std::cos (angle));
    };
    const auto arcPath = [centreX, centreY, arcRadius] (float from, float to)
    {
        juce::Path arc;
        arc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, from, to, true);
        return arc;
    };
    const auto arcStroke = [] (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    const auto faceRadius = arcRadius + faceOverhang;
    const juce::Rectangle<float> face (centreX - faceRadius, centreY - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius);
    g.setColour (juce::Colour (Palette::panel));
    g.fillEllipse (face);
    g.setColour (juce::Colour (Palette::frame));
    g.drawEllipse (face, faceRimThickness);

    g.setColour (juce::Colour (Palette::line));
    g.strokePath (arcPath (startAngle, endAngle), arcStroke (arcThickness));

    const auto enabled = slider.isEnabled();
    auto valueColour = slider.findColour (juce::Slider::thumbColourId);
    // A slider whose thumb colour is fully transparent would otherwise have an invisible arc and
    // pointer.
    if (isTransparent (valueColour))
        valueColour = juce::Colour (Palette::highlight);

    // A disabled knob keeps face, track, ticks and centre dot but shows no value. The arc starts
    // at the start angle for every slider, also for one whose zero lies in the middle of its
    // range.
    if (enabled)
    {
        const auto valueArc = arcPath (startAngle, valueAngle);
        g.setColour (valueColour.withAlpha (glowAlpha));
        // The glow goes first, so that the solid arc covers its middle and 1.5 pixels remain
        // visible on either side.
        g.strokePath (valueArc, arcStroke (glowThickness));
        g.setColour (valueColour);
        g.strokePath (valueArc, arcStroke (arcThickness));
    }

    g.setColour (juce::Colour (Palette::line));
    for (const auto proportion : tickProportions)
    {
        const auto angle = startAngle + proportion * (endAngle - startAngle);
        g.drawLine ({ pointAt (arcRadius + tickInnerGap, angle), pointAt (outerRadius, angle) }, tickThickness);
    }

    g.setColour (juce::Colour (Palette::knobCentreDot));
    g.fillEllipse (juce::Rectangle<float> (centreDotDiameter, centreDotDiameter).withCentre ({ centreX, centreY }));

    if (enabled)
    {
        g.setColour (valueColour.withAlpha (pointerAlpha));
        g.drawLine ({ pointAt (arcRadius - pointerInnerInset, valueAngle),
                      pointAt (arcRadius + pointerOuterOverhang, valueAngle) },
                    pointerThickness);
    }
}

// Builds the label that shows a knob's value and opens an editor for typing one. The slider that
// asked for it takes ownership of the returned pointer. The slider's colours are copied into the
// label here, not looked up again at each paint.
juce::Label* MVNLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new juce::Label();
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    label->setFont (makeFont (monoTypeface, sliderEditFontHeight, 0.0f));

    const auto style = slider.getSliderStyle();
    const auto isBar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      isBar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));

    // The label hands these to its text editor while a value is typed.
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (Palette::valueEditorBackground));
    label->setColour (juce::TextEditor::highlightColourId, thumb.withAlpha (valueEditHighlightAlpha));
    // drawTextEditorOutline chooses between a focused and an unfocused colour. This one is for the
    // unfocused editor; JUCE's label passes its outlineWhenEditing colour on as the focused one,
    // so the box looks alike in both states.
    label->setColour (juce::TextEditor::outlineColourId, thumb);
    label->setColour (juce::Label::outlineWhenEditingColourId, thumb);

    // The label owns this callback, so the captured pointer lives as long as the callback can run.
    // With the whole text selected, the first key typed replaces the old value.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->selectAll();
        }
    };

    return label;
}

std::shared_ptr<MVNLookAndFeel> getSharedLookAndFeel()
{
    // Every open editor holds the instance; the holder only remembers it, so the last editor to
    // close frees the fonts. SpinLock spins 20 times, then yields between attempts.
    struct SharedLookAndFeelHolder
    {
        juce::SpinLock lock;
        std::weak_ptr<MVNLookAndFeel> instance;
    };
    static SharedLookAndFeelHolder holder;

    // Held until the function returns, so that two threads arriving together cannot both find the
    // holder empty and build an instance each.
    const juce::SpinLock::ScopedLockType lock (holder.lock);
    // Locking the weak pointer tests and takes the instance in one step, so it cannot vanish in
    // between. Once the last owner has let go this yields null, and the next call loads the fonts
    // anew.
    if (auto existing = holder.instance.lock())
        return existing;

    auto created = std::make_shared<MVNLookAndFeel>();
    holder.instance = created;
    return created;
}

// Returns null when the component's current look-and-feel, its own or one inherited from a parent,
// is of another type, so callers must check. The pointer does not keep the look-and-feel alive.
const MVNLookAndFeel* findMVNLookAndFeel (juce::Component& component)
{
    return dynamic_cast<const MVNLookAndFeel*> (&component.getLookAndFeel());
}
