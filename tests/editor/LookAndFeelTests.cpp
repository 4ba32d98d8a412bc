/*
 * Checks the fonts, sizes and pixels the shared MVNLookAndFeel produces. Some tests call its
 * drawing and measuring methods straight on blank images, with the component serving as a source
 * of colours and state; others attach it to a real button, combo box or knob and paint or open
 * that. Expected colours and coordinates are fixed numbers, so they hold for the exact component
 * and image sizes set in each test. Tests that attach the look-and-feel detach it again before
 * their components are destroyed.
 */
#include "editor/MVNLookAndFeel.h"
#include "editor/WidgetStyling.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/OnScreen.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour knobDefaultValue (0xff7cc8f0);
const juce::Colour knobFace (0xff010205);
const juce::Colour lineColour (0xff252930);
const juce::Colour mutedText (0xff6d7279);
// Passed to ComponentImage::near and count as the allowed colour difference. Checks that look for
// blended or dimmed pixels pass a wider value of their own, such as 120 for glyph edges and 40 for
// a disabled knob.
constexpr int colourTolerance = 2;
} // namespace

class MVNLookAndFeelTest : public EditorTest
{
protected:
    // Components that are given lookAndFeel.get() do not own it, so this shared pointer keeps it
    // alive until the test body and its local components are gone.
    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();

    // Calls drawRotarySlider directly instead of painting the slider, so the slider needs neither
    // a size nor an attached look-and-feel. Its value, colours, angles and enabled state are what
    // the result depends on.
    juce::Image paintKnob (juce::Slider& slider, int width, int height)
    {
        // The last argument clears the image to transparent, which lets the tests treat a pixel
        // with alpha above 0 as drawn.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        const auto params = slider.getRotaryParameters();
        // The drawing method wants a position from 0 to 1, not the value itself; a value of 0.3 in
        // the range 0 to 1 gives 0.3.
        lookAndFeel->drawRotarySlider (g, 0, 0, width, height, (float) slider.valueToProportionOfLength (slider.getValue()),
                                       params.startAngleRadians, params.endAngleRadians, slider);
        return image;
    }
};

TEST_F (MVNLookAndFeelTest, TextButtonFontsByButtonAndHeight)
{
    struct Case
    {
        const char* componentId;
        int height;
        juce::Typeface::Ptr face;
        float fontHeight;
    };
    // The presetButton keeps 13 at both heights, while the undoButton rows sit on either side of a
    // step: height 21 gives 10 and height 22 gives 12.
    const Case cases[] {
        { "presetButton", 21, lookAndFeel->regularTypeface, 13.0f },
        { "presetButton", 30, lookAndFeel->regularTypeface, 13.0f },
        { "undoButton", 21, lookAndFeel->monoMediumTypeface, 10.0f },
        { "undoButton", 22, lookAndFeel->monoMediumTypeface, 12.0f },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button ("Quad Ping-Pong");
        button.setComponentID (c.componentId);
        const auto font = lookAndFeel->getTextButtonFont (button, c.height);
        // Compares typeface pointers, so the font has to carry the very face object the
        // look-and-feel holds, not an equal copy.
        EXPECT_EQ (font.getTypefacePtr(), c.face) << c.componentId << " " << c.height;
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.componentId << " " << c.height;
    }
}

TEST_F (MVNLookAndFeelTest, BoldFontsResolveToTheBoldFace)
{
    // The two fonts differ in the bold flag alone, so that flag must be what picks the face.
    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (13.0f, juce::Font::bold)), lookAndFeel->boldTypeface);
    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (13.0f)), lookAndFeel->regularTypeface);
}

TEST_F (MVNLookAndFeelTest, PresetButtonReadsAsADropDownWithLeftAlignedText)
{
    juce::TextButton button ("Quad Ping-Pong");
    button.setComponentID (MVNLookAndFeel::presetButtonId);
    button.setLookAndFeel (lookAndFeel.get());
    button.setColour (juce::TextButton::buttonColourId, knobFace);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // The pixel positions below depend on this size: x 188 is 12 pixels in from the right edge and
    // y 12 is half the height.
    button.setSize (200, 24);

    const auto image = ComponentImage::paint (button);
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (image, 188, 12), mutedText, colourTolerance))
        << "the arrow's middle";
    // The clip stops at x 180 to keep the arrow out of the search. It starts at x 0, so the bounds
    // found are still in button coordinates. The tolerance of 120 lets the blended edges of the
    // white glyphs count as text.
    const auto text = ComponentImage::boundsOf (image.getClippedImage ({ 0, 2, 180, 20 }), juce::Colours::white, 120);
    EXPECT_GE (text.getX(), 6);
    EXPECT_LE (text.getX(), 8) << "text starts at the left, not centred";
    // JUCE requires that no component still refers to a LookAndFeel when that is destroyed, so the
    // button lets go of it here.
    button.setLookAndFeel (nullptr);
}

TEST_F (MVNLookAndFeelTest, KnobValueColourFallsBackWhenTheThumbColourIsTransparent)
{
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    // The top of the range gives the longest value arc, and with it plenty of pixels in the value
    // colour to count.
    slider.setValue (1.0, juce::dontSendNotification);

    // Alpha 0 stands for "no colour chosen": the knob must then draw its value in knobDefaultValue
    // instead of drawing nothing.
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0x00000000u));
    const auto fallback = paintKnob (slider, 46, 46);
    EXPECT_GT (ComponentImage::count (fallback, fallback.getBounds(), knobDefaultValue, colourTolerance), 20);

    const juce::Colour red (0xffed5e5e);
    slider.setColour (juce::Slider::thumbColourId, red);
    const auto own = paintKnob (slider, 46, 46);
    EXPECT_GT (ComponentImage::count (own, own.getBounds(), red, colourTolerance), 20);
    // No pixel of the default may remain, which shows that the slider's own colour replaces it and
    // is not drawn over it.
    EXPECT_EQ (ComponentImage::count (own, own.getBounds(), knobDefaultValue, colourTolerance), 0);

    slider.setEnabled (false);
    const auto disabled = paintKnob (slider, 46, 46);
    // The tolerance is 40 here, not 2, so that a slightly dimmed red would be noticed as well.
    EXPECT_EQ (ComponentImage::count (disabled, disabled.getBounds(), red, 40), 0) << "no value arc or pointer";
}

// A larger area draws the same 46-pixel knob in its middle and nothing around it.
TEST_F (MVNLookAndFeelTest, KnobIsAtMost46PixelsAndCentred)
{
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3, juce::dontSendNotification);

    const auto exact = paintKnob (slider, 46, 46);
    const auto large = paintKnob (slider, 200, 100);
    // Top left corner of the centred knob: (200 - 46) / 2 = 77 across and (100 - 46) / 2 = 27
    // down.
    const juce::Point<int> offset (77, 27);

    // Each pixel of the large image goes to one of the two counters: inside the centred square it
    // must match the small image, outside it must be transparent.
    int differing = 0, inkOutside = 0;
    for (int y = 0; y < large.getHeight(); ++y)
        for (int x = 0; x < large.getWidth(); ++x)
        {
            // Large pixel (77, 27) becomes (0, 0) and (122, 72) becomes (45, 45), the last one
            // inside the 46-pixel bounds.
            const auto local = juce::Point<int> (x, y) - offset;
            if (exact.getBounds().contains (local))
                differing += ComponentImage::near (exact.getPixelAt (local.x, local.y), large.getPixelAt (x, y), colourTolerance)
                                 ? 0 : 1;
            else
                inkOutside += large.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (inkOutside, 0);

    // The middle tick reaches the top edge; the face (radius 19.5) fills the gap of the track.
    EXPECT_GT (ComponentImage::countInk (exact, { 22, 0, 3, 2 }), 0);
    // Both probes go straight down from the centre at (23, 23). At 18 pixels the point is still
    // within the radius of 19.5 and shows the face; at 21 it is past the face and must be
    // transparent, because the track is open at the bottom.
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (exact, 23, 23 + 18), knobFace, colourTolerance));
    EXPECT_EQ (ComponentImage::pixel (exact, 23, 23 + 21).getAlpha(), 0);
}

// A knob's value box editor gets rounded corners, any other text editor a square outline, and a
// transparent outline colour draws nothing.
TEST_F (MVNLookAndFeelTest, TextEditorOutlines)
{
    // Parents are declared before their children, so the children are destroyed first and take
    // themselves out of parents that still exist; addChildComponent does not take ownership.
    juce::Slider slider;
    juce::Label valueBox;
    juce::TextEditor inValueBox, plain, invisible;
    slider.addChildComponent (valueBox);
    // The chain slider, label, editor is the one thing that sets inValueBox apart from plain, so
    // the rounded outline has to be chosen from the parents.
    valueBox.addChildComponent (inValueBox);
    invisible.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000u));

    struct Case
    {
        juce::TextEditor* editor;
        bool cornerInked;
        bool edgeInked;
    };
    // Two pixels tell the shapes apart: the corner (0, 0) and the middle of the top edge (20, 0).
    // Rounded inks the edge alone, square inks both, and a transparent outline inks neither.
    const Case cases[] { { &inValueBox, false, true }, { &plain, true, true }, { &invisible, false, false } };
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 40, 16, true);
        juce::Graphics g (image);
        // The outline takes its size from the arguments, so the editors can stay unsized and are
        // never painted themselves.
        lookAndFeel->drawTextEditorOutline (g, 40, 16, *c.editor);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() > 0, c.cornerInked) << (c.editor == &plain ? "plain" : "other");
        EXPECT_EQ (image.getPixelAt (20, 0).getAlpha() > 0, c.edgeInked) << (c.editor == &plain ? "plain" : "other");
    }
}

TEST_F (MVNLookAndFeelTest, PopupMenuItemSizes)
{
    int width = 0, height = 0;
    // The true flag asks for a separator, whose size is fixed at 50 by 8: neither the empty text
    // nor the standard height of 17 plays a part.
    lookAndFeel->getIdealPopupMenuItemSize ({}, true, 17, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 8);

    lookAndFeel->getIdealPopupMenuItemSize ("Quad Ping-Pong", false, 17, width, height);
    EXPECT_EQ (height, 24);
    // The text width is rounded up before 32 pixels are added, so the text is not cut: a width of
    // 85.3 would give 86 + 32 = 118. The height is 24 although 17 was offered.
    EXPECT_EQ (width, (int) std::ceil (lookAndFeel->getPopupMenuFont().getStringWidthFloat ("Quad Ping-Pong")) + 32);
}

TEST_F (MVNLookAndFeelTest, InactiveMenuItemsAreDimmedAndTickedOnesCarryATick)
{
    // Paints one item of 200 by 24 that is no separator, is not highlighted and has no sub-menu.
    // The null pointers mean no icon and no text colour of its own.
    const auto paintItem = [this] (bool active, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        lookAndFeel->drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, active, false, ticked, false, "Stereo", {},
                                        nullptr, nullptr);
        return image;
    };
    // Takes the highest alpha and not an average, since glyph edges are blended and the solid
    // middle of a stroke is what shows the opacity of the text.
    const auto strongestAlpha = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int strongest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                strongest = std::max (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    };

    const juce::Rectangle<int> textArea (8, 0, 192, 24);
    const auto active = strongestAlpha (paintItem (true, false), textArea);
    EXPECT_GT (active, 240);
    // Inactive text has 0.4 of the active opacity: an active peak of 255 allows roughly 100 to
    // 104.
    EXPECT_NEAR (strongestAlpha (paintItem (false, false), textArea), 0.4 * active, 2.0);

    // The tick sits in the first 20 pixels, left of where the text of an unticked item begins,
    // and the text of a ticked item moves 14 pixels to the right.
    const auto unticked = paintItem (true, false);
    const auto ticked = paintItem (true, true);
    EXPECT_EQ (ComponentImage::countInk (unticked, { 0, 0, 8, 24 }), 0);
    EXPECT_GT (ComponentImage::countInk (ticked, { 0, 0, 8, 24 }), 0);
    EXPECT_GT (ComponentImage::countInk (unticked, { 8, 0, 8, 24 }), 0);
    // Text that starts at x 8 when unticked starts at 22 when ticked, so columns 17 to 20 must be
    // the empty gap between the tick and the text.
    EXPECT_EQ (ComponentImage::countInk (ticked, { 17, 0, 4, 24 }), 0);
}

TEST_F (MVNLookAndFeelTest, ComboBoxArrowOnlyWhileEnabled)
{
    juce::ComboBox box;
    box.setLookAndFeel (lookAndFeel.get());
    box.setSize (120, 24);
    // The arrow is centred 12 pixels from the right edge of the 120-pixel box, at half its height.
    const juce::Point<int> arrowMiddle (108, 12);
    const juce::Colour arrow (0xff6d7080);

    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (ComponentImage::paint (box), arrowMiddle.x, arrowMiddle.y),
                                       arrow, colourTolerance));

    box.setEnabled (false);
    // The same pixel now has to show the box's background, which has the same colour as the knob
    // face, so the arrow is left out and not merely dimmed.
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (ComponentImage::paint (box), arrowMiddle.x, arrowMiddle.y),
                                       knobFace, colourTolerance));
    box.setLookAndFeel (nullptr);
}

// Typing a value: the value box's text editor shows the value centred and selected, in the
// editing colours the look-and-feel gave the label.
TEST_F (MVNLookAndFeelTest, KnobValueBoxEditsCentredAndSelectedInItsOwnColours)
{
    juce::Slider slider;
    const juce::Colour thumb (0xff3bce6c);
    slider.setColour (juce::Slider::thumbColourId, thumb);
    styleKnob (slider, lookAndFeel.get(), juce::Slider::RotaryVerticalDrag);
    // The step of 0.1 makes the slider show one decimal, which is why the editor's text is
    // expected as "42.0".
    slider.setRange (0.0, 100.0, 0.1);
    slider.setValue (42.0, juce::dontSendNotification);
    slider.setSize (60, 70);

    juce::Label* valueBox = nullptr;
    // The slider creates its value box itself and gives no access to it, so it is looked up among
    // the children by type.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            valueBox = label;
    ASSERT_NE (valueBox, nullptr) << "the knob has a value box made by the look-and-feel";
    EXPECT_EQ (valueBox->getFont().getTypefacePtr(), lookAndFeel->monoTypeface);
    EXPECT_FLOAT_EQ (valueBox->getFont().getHeight(), 11.0f);

    {
        // Keyboard focus goes to components that are showing, so the knob is put on screen before
        // its editor opens. The inner scope takes the window down before the slider is detached
        // from the look-and-feel.
        const OnScreen window (slider);
        ASSERT_TRUE (window.ready());
        slider.showTextBox();
        auto* editor = valueBox->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "42.0");
        EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
        // With the whole text selected, the first key typed replaces the old value.
        EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, editor->getTotalNumChars()));
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff0a0a14));
        // One thumb colour serves twice: solid for the focus outline and at 0.35 opacity for the
        // selection, so the white text stays readable on it.
        EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), thumb);
        EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), thumb.withAlpha (0.35f));
        // True discards the editor's contents, so closing it does not commit a value.
        slider.hideTextBox (true);
    }
    slider.setLookAndFeel (nullptr);
}
