/*
 * Checks the editor's small widgets, mostly by painting them into an image and reading pixels
 * back. Widgets drawn over black are compared with colours built by the same layering, a
 * translucent accent over black, or with the pixel bounds of full-accent ink. Fonts, rounding,
 * slider mapping, knob settings and icon paths are checked through their return values instead.
 * Expected positions are worked out by hand from the widget sizes, so a change to padding, dot
 * size or font height means redoing the arithmetic here.
 */
#include "editor/Icons.h"
#include "editor/IndicatorToggle.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/ReverseSlider.h"
#include "editor/StyledButton.h"
#include "editor/WidgetStyling.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The accent tints used below stay apart under the tolerance of 2: over black, red is about 9 at
// alpha 0.04, 18 at 0.08 and 31 at 0.14.
const juce::Colour accent (0xffe1c34b);
const juce::Colour panel (0xff010205);
const juce::Colour black (0xff000000);
constexpr int colourTolerance = 2;

// A solid icon whose bounds are its ink: 40 x 20 at (10, 20).
juce::Path blockIcon()
{
    // The path starts away from the origin and is twice as wide as high, so placement that ignores
    // the path's own offset or swaps its axes gives wrong bounds.
    juce::Path path;
    path.addRectangle (10.0f, 20.0f, 40.0f, 20.0f);
    return path;
}
} // namespace

class StyledWidgets : public EditorTest
{
protected:
    // Holding the shared pointer keeps the look and its typefaces alive for the whole test.
    // Components only refer to a look and feel and do not own it.
    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
};

TEST_F (StyledWidgets, MakeFontKeepsTheTypefaceHeightAndKerning)
{
    for (const auto& face : { lookAndFeel->regularTypeface, lookAndFeel->monoMediumTypeface, lookAndFeel->robotoTypeface })
    {
        const auto font = makeFont (face, 12.5f, 0.2f);
        // Compares typeface pointers, so a substitute face that merely has the same name would
        // fail here.
        EXPECT_EQ (font.getTypefacePtr(), face) << face->getName();
        EXPECT_EQ (font.getTypefaceName(), face->getName());
        EXPECT_FLOAT_EQ (font.getHeight(), 12.5f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.2f);
    }
}

// Layout rounds halves away from zero (JUCE's roundToInt and toNearestInt send them to even).
TEST (WidgetRounding, HalvesRoundAwayFromZero)
{
    // Rounding to even would give 0, 2, 0 and -2 for 0.5, 2.5, -0.5 and -2.5. 1.5 gives 2 either
    // way, and 2.49 checks that values below a half still go down.
    const std::pair<float, int> cases[] { { 0.5f, 1 }, { 1.5f, 2 }, { 2.5f, 3 }, { -0.5f, -1 }, { -2.5f, -3 }, { 2.49f, 2 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (roundHalfAway (value), expected) << value;
    // Position and size are rounded separately. Rounding the edges instead would turn right 11 and
    // bottom 7 into a size of 10 x 4, not 11 x 5.
    EXPECT_EQ (roundHalfAway (juce::Rectangle<float> (0.5f, 2.5f, 10.5f, 4.5f)), juce::Rectangle<int> (1, 3, 11, 5));
}

// The fill inside the outline, away from the caption, for each state of the button background.
TEST_F (StyledWidgets, ButtonBackgroundFollowsLitAndHighlightedStates)
{
    struct Case
    {
        bool toggled;
        bool alwaysLit;
        bool highlighted;
        juce::Colour fill;
    };
    // Only the plain state shows the panel colour; the others are an accent tint over black. The
    // last row expects an always-lit button that is not toggled to match a toggled one.
    const Case cases[] {
        { false, false, false, panel },
        { false, false, true, black.overlaidWith (accent.withAlpha (0.04f)) },
        { true, false, false, black.overlaidWith (accent.withAlpha (0.08f)) },
        { true, false, true, black.overlaidWith (accent.withAlpha (0.14f)) },
        { false, true, false, black.overlaidWith (accent.withAlpha (0.08f)) },
    };

    for (const auto& c : cases)
    {
        // A new button for each case keeps the lit and hover states of one case out of the next.
        StyledButton button ("SYNC", accent, lookAndFeel->monoMediumTypeface);
        button.setSize (80, 24);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.alwaysLit)
            button.setAlwaysLit();
        if (c.highlighted)
            button.setState (juce::Button::buttonOver);

        const auto image = ComponentImage::paintOver (button, black);
        // Halfway down the 24-pixel height and 4 pixels in from the left edge.
        const auto probe = ComponentImage::pixel (image, 4, 12);
        EXPECT_TRUE (ComponentImage::near (probe, c.fill, colourTolerance))
            << "toggled " << c.toggled << " alwaysLit " << c.alwaysLit << " highlighted " << c.highlighted
            << ": " << ComponentImage::describe (probe) << " instead of " << ComponentImage::describe (c.fill);
    }
}

TEST_F (StyledWidgets, IconAloneIsCentredAtItsHeight)
{
    StyledButton button ({}, accent, lookAndFeel->monoMediumTypeface);
    button.setSize (60, 30);
    // The lit fill is a faint tint, about (18, 16, 6), so a search for the full accent finds the
    // icon and not the background.
    button.setAlwaysLit();
    button.setIcon (blockIcon(), 1.0f, 10.0f);

    // Scale 10 / 20: the icon is 20 x 10, centred in 60 x 30.
    const auto ink = ComponentImage::boundsOf (ComponentImage::paintOver (button, black), accent, colourTolerance);
    EXPECT_EQ (ink, juce::Rectangle<int> (20, 10, 20, 10));

    // Without a height the icon fills the button less 6 pixels.
    button.setIcon (blockIcon(), 1.0f, 0.0f);
    // The space is 54 x 24, and the smaller of 54 / 40 and 24 / 20 wins: scale 1.2 gives 48 x 24,
    // centred at (6, 3).
    const auto tall = ComponentImage::boundsOf (ComponentImage::paintOver (button, black), accent, colourTolerance);
    EXPECT_EQ (tall, juce::Rectangle<int> (6, 3, 48, 24));
}

TEST_F (StyledWidgets, IconScaleZeroDrawsOnlyTheCaption)
{
    StyledButton button ({}, accent, lookAndFeel->monoMediumTypeface);
    button.setSize (60, 30);
    button.setAlwaysLit();
    button.setIcon (blockIcon(), 0.0f, 10.0f);
    const auto image = ComponentImage::paintOver (button, black);
    // The counted area leaves out a 2-pixel rim, so the button's edge has no say in the result.
    EXPECT_EQ (ComponentImage::count (image, { 2, 2, 56, 26 }, accent, colourTolerance), 0);
}

// Icon, 3-pixel gap and caption are centred together: the icon's left edge sits half the group's
// width left of the centre, the text begins right of the icon.
TEST_F (StyledWidgets, IconAndCaptionAreCentredTogether)
{
    StyledButton button ("LOGO", accent, lookAndFeel->monoMediumTypeface);
    button.setSize (120, 30);
    button.setAlwaysLit();
    button.setIcon (blockIcon(), 1.0f, 10.0f);

    juce::GlyphArrangement glyphs;
    // The font must match the one the button draws its caption with, or the measured width and
    // every position derived from it are off.
    glyphs.addLineOfText (makeFont (lookAndFeel->monoMediumTypeface, 10.0f, 0.08f), "LOGO", 0.0f, 0.0f);
    const auto captionWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // The 1.5 is half the gap. With a caption 30 wide the group is 20 + 3 + 30 = 53 wide, and its
    // left edge is 60 - 25 - 1.5 = 33.5.
    const auto iconLeft = 60.0f - (captionWidth + 20.0f) / 2.0f - 1.5f;

    const auto image = ComponentImage::paintOver (button, black);
    // The icon is 10 high in a 30-high button, so row 10 is its top row. The slice starts at x 0,
    // which leaves its x values equal to the button's.
    const auto iconRow = ComponentImage::boundsOf (image.getClippedImage ({ 0, 10, 120, 1 }), accent, colourTolerance);
    EXPECT_NEAR (iconRow.getX(), iconLeft, 1.0);

    // The caption is drawn from 3 pixels right of the icon and ends within its measured width.
    const auto fill = black.overlaidWith (accent.withAlpha (0.08f));
    // For an icon at 33.5 the text area runs from 57 to 89, the area past it from 90 to 117, and
    // the gap column is 54. That column lies wholly between the icon's end at 53.5 and the text's
    // start at 56.5.
    const auto textLeft = (int) std::ceil (iconLeft + 20.0f + 3.0f);
    const auto textRight = (int) std::ceil (iconLeft + 20.0f + 3.0f + captionWidth + 2.0f);
    const juce::Rectangle<int> textArea (textLeft, 2, textRight - textLeft, 26);
    const juce::Rectangle<int> pastText (textRight + 1, 2, 117 - textRight - 1, 26);
    const juce::Rectangle<int> gap ((int) iconLeft + 21, 2, 1, 26);
    // Fewer fill pixels than the area holds means something was drawn there; the next two checks
    // need every pixel to be bare fill.
    EXPECT_LT (ComponentImage::count (image, textArea, fill, colourTolerance), textArea.getWidth() * textArea.getHeight());
    EXPECT_EQ (ComponentImage::count (image, pastText, fill, colourTolerance), pastText.getWidth() * pastText.getHeight());
    EXPECT_EQ (ComponentImage::count (image, gap, fill, colourTolerance), gap.getHeight());
}

TEST_F (StyledWidgets, IndicatorDotFollowsTheToggleState)
{
    IndicatorToggle toggle ("FLT", accent, lookAndFeel->monoMediumTypeface);
    toggle.setSize (60, 20);

    // The dot's centre: (6 + 2.5, 10).
    const auto off = ComponentImage::pixel (ComponentImage::paintOver (toggle, black), 8, 10);
    // The unlit dot is a translucent grey over the panel colour, so the expected value depends on
    // the unlit background too.
    const auto mutedDot = panel.overlaidWith (juce::Colour (0xff6d7279).withAlpha (0.4f));
    EXPECT_TRUE (ComponentImage::near (off, mutedDot, colourTolerance)) << ComponentImage::describe (off);

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = ComponentImage::paintOver (toggle, black);
    const auto on = ComponentImage::pixel (image, 8, 10);
    EXPECT_TRUE (ComponentImage::near (on, accent, colourTolerance)) << ComponentImage::describe (on);

    // The glow (diameter 9) covers a pixel beyond the dot (diameter 5).
    const auto glow = ComponentImage::pixel (image, 11, 10);
    // The dot ends at x 11 and the glow at 13, so pixel 11 holds glow alone. Red goes from 18 for
    // the lit fill to 18 + 0.25 x (225 - 18), about 70.
    EXPECT_TRUE (ComponentImage::near (glow, black.overlaidWith (accent.withAlpha (0.08f)).overlaidWith (accent.withAlpha (0.25f)),
                                       colourTolerance))
        << ComponentImage::describe (glow);
}

TEST_F (StyledWidgets, IndicatorWidthOfAnEmptyCaptionIsTheDotAndMargins)
{
    EXPECT_EQ (indicatorToggleWidth (lookAndFeel->monoMediumTypeface, {}), 22);
    // A null typeface is accepted when there is no caption to measure.
    EXPECT_EQ (indicatorToggleWidth (nullptr, {}), 22);
    EXPECT_GT (indicatorToggleWidth (lookAndFeel->monoMediumTypeface, "AIR"), 22);
}

TEST_F (StyledWidgets, ReversedSliderMirrorsProportionsOverTheSameRange)
{
    ReverseSlider slider;
    // Zero is off the middle of this range: (0 + 100) / 400 = 0.25, or 0.75 reversed. In a
    // symmetric range it would give 0.5 both ways and hide a missing flip.
    slider.setRange (-100.0, 300.0);

    struct Case
    {
        bool reversed;
        double value;
        double proportion;
    };
    const Case cases[] {
        { false, -100.0, 0.0 }, { false, 300.0, 1.0 }, { false, 0.0, 0.25 },
        { true, -100.0, 1.0 },  { true, 300.0, 0.0 },  { true, 0.0, 0.75 },
    };
    for (const auto& c : cases)
    {
        // The flag changes on the same slider without setting the range again, so both conversions
        // must read it at each call.
        slider.reversed = c.reversed;
        EXPECT_NEAR (slider.valueToProportionOfLength (c.value), c.proportion, 1e-12) << c.reversed << " " << c.value;
        EXPECT_NEAR (slider.proportionOfLengthToValue (c.proportion), c.value, 1e-9) << c.reversed << " " << c.value;
    }
}

TEST_F (StyledWidgets, ReversedKnobAtItsMinimumDrawsLikeAnOrdinaryKnobAtItsMaximum)
{
    const auto paintKnob = [this] (bool reversed, double value)
    {
        ReverseSlider knob;
        knob.setLookAndFeel (lookAndFeel.get());
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // The compared knobs hold different values, 0 and 1, so a visible value box would make
        // their images differ.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.reversed = reversed;
        knob.setValue (value, juce::dontSendNotification);
        knob.setSize (60, 60);
        auto image = ComponentImage::paint (knob);
        // The knob lets go of the shared look before it is destroyed at the end of the lambda.
        knob.setLookAndFeel (nullptr);
        return image;
    };

    const auto reversedAtMinimum = paintKnob (true, 0.0);
    const auto ordinaryAtMaximum = paintKnob (false, 1.0);
    const auto ordinaryAtMinimum = paintKnob (false, 0.0);

    // The second count guards the first: if the knob's position did not show at all, the images
    // would match for the wrong reason.
    int differing = 0, differingFromMinimum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            differing += reversedAtMinimum.getPixelAt (x, y) != ordinaryAtMaximum.getPixelAt (x, y) ? 1 : 0;
            differingFromMinimum += reversedAtMinimum.getPixelAt (x, y) != ordinaryAtMinimum.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (differingFromMinimum, 50);
}

TEST_F (StyledWidgets, StyledKnobHasAnEditableValueBoxAndNoWheel)
{
    juce::Slider knob;
    styleKnob (knob, lookAndFeel.get(), juce::Slider::RotaryHorizontalVerticalDrag);
    // Compares addresses, so the knob must use this very object and not an equal or default one.
    EXPECT_EQ (&knob.getLookAndFeel(), lookAndFeel.get());
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 48);
    EXPECT_EQ (knob.getTextBoxHeight(), 12);
    EXPECT_FALSE (knob.isScrollWheelEnabled());
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    knob.setLookAndFeel (nullptr);
}

TEST (Icons, BoundsAreTheirWholeBox)
{
    // An icon is scaled and centred by its path bounds, so these boxes decide its drawn size and
    // position.
    EXPECT_EQ (createTripletIcon().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 34.0f));
    EXPECT_EQ (createDottedNoteIcon().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 32.0f, 36.0f));
    EXPECT_EQ (createLogoIcon().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 250.0f, 230.0f));
}

// Bars and nodes overlap; the fill must not cancel out where they do.
TEST (Icons, LogoFillsItsNodesAndBars)
{
    const auto logo = createLogoIcon();
    for (int i = 0; i < 8; ++i)
    {
        // Nodes step 28.5 right and 20 up, with odd ones 40 higher still: node 0 is at (25, 200),
        // node 1 at (53.5, 140), node 2 at (82, 160).
        const juce::Point<float> node (25.0f + 28.5f * (float) i, 200.0f - 20.0f * (float) i - (i % 2 == 1 ? 40.0f : 0.0f));
        EXPECT_TRUE (logo.contains (node)) << "node " << i;
        if (i > 0)
        {
            const juce::Point<float> previous (25.0f + 28.5f * (float) (i - 1),
                                               200.0f - 20.0f * (float) (i - 1) - ((i - 1) % 2 == 1 ? 40.0f : 0.0f));
            // The midpoint of two neighbouring nodes stands for the bar joining them, such as
            // (39.25, 170) for bar 1.
            EXPECT_TRUE (logo.contains ((node + previous) / 2.0f)) << "bar " << i;
        }
    }
    // An empty corner shows that the path does not simply fill its whole box.
    EXPECT_FALSE (logo.contains (5.0f, 5.0f));
}

TEST (Icons, NotesFillTheirHeadsAndStems)
{
    const auto triplet = createTripletIcon();
    // The three heads are 10 apart at the same height. These points are in the icon's own 30 x 34
    // coordinates and must move with the shapes.
    for (const auto x : { 5.0f, 15.0f, 25.0f })
        EXPECT_TRUE (triplet.contains (x, 23.5f)) << x;
    EXPECT_TRUE (triplet.contains (7.5f, 12.0f));
    EXPECT_TRUE (triplet.contains (17.0f, 5.0f)) << "beam";

    const auto dotted = createDottedNoteIcon();
    EXPECT_TRUE (dotted.contains (11.0f, 26.0f)) << "head";
    EXPECT_TRUE (dotted.contains (24.5f, 26.0f)) << "dot";
    EXPECT_TRUE (dotted.contains (16.0f, 20.0f)) << "stem";
    EXPECT_TRUE (dotted.contains (18.0f, 11.0f)) << "flag";
}
