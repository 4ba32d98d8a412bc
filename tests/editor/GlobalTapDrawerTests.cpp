/*
 * Drives the sliding drawer and its six offset knobs directly: tests send synthetic mouse events,
 * call the timer callback by hand and read back widths, reported changes, bounds and painted
 * pixels. PlacedDrawer plays the editor's part by resizing the drawer whenever it announces a new
 * width, and the panel's position follows from that size. Offset changes arrive as differences
 * from the last known value, so the tests check both the deltas and the value they count from. Two
 * extensions of PlacedDrawer add a log of knob gestures and painting with the real look-and-feel.
 */
#include "editor/GlobalTapDrawerComponent.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int drawerHeight = 408; // the map's height
constexpr int closedWidth = GlobalTapDrawerComponent::closedWidth;
// The literal numbers in the tests rest on widths of 14 closed and 78 open, the latter being a
// 62-pixel knob panel plus a 16-pixel strip. Changing either constant means working out those
// numbers again.
constexpr int openWidth = GlobalTapDrawerComponent::openWidth;

// A drawer placed the way the editor places it: whenever the open state changes it gets
// currentWidth as its width.
struct PlacedDrawer
{
    explicit PlacedDrawer (juce::LookAndFeel* lookAndFeel = nullptr) : drawer (lookAndFeel)
    {
        drawer.setSize (closedWidth, drawerHeight);
        // The callbacks capture this, so a PlacedDrawer must stay where it was built; a copy's
        // callbacks would still act on the original.
        drawer.onOpenStateChanged = [this]
        {
            ++openStateCallbacks;
            drawer.setSize (drawer.currentWidth, drawerHeight);
        };
        drawer.onOffsetChanged = [this] (int index, float delta) { reported.push_back ({ index, delta }); };
    }

    // Runs the animation to its end and returns the width after each tick.
    std::vector<int> runAnimation()
    {
        std::vector<int> widths;
        // The limit of 100 ticks keeps an animation that fails to stop from hanging the test. If
        // the timer is not running at the start, the result is empty.
        for (int tick = 0; tick < 100 && drawer.isTimerRunning(); ++tick)
        {
            // Calling the tick directly makes the widths independent of the clock.
            drawer.timerCallback();
            widths.push_back (drawer.currentWidth);
        }
        return widths;
    }

    struct Report
    {
        int index;
        float delta;
    };

    GlobalTapDrawerComponent drawer;
    int openStateCallbacks = 0;
    std::vector<Report> reported;
};

// The knobs in offset order (each knob's index among the sliders of the panel).
std::vector<juce::Slider*> knobsOf (juce::Component& drawer)
{
    // Searches exactly two levels down, the drawer's panel and the panel's children. The order is
    // the child order, which is why an index here can be used as an offset index. The pointers
    // belong to the drawer and die with it.
    std::vector<juce::Slider*> knobs;
    for (auto* panel : drawer.getChildren())
        for (auto* child : panel->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                knobs.push_back (slider);
    return knobs;
}

// The same two-level walk for labels. The label inside a slider's own value box is one level
// deeper and so is not counted as a caption.
std::vector<juce::Label*> captionsOf (juce::Component& drawer)
{
    std::vector<juce::Label*> labels;
    for (auto* panel : drawer.getChildren())
        for (auto* child : panel->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                labels.push_back (label);
    return labels;
}

using GlobalTapDrawerAnimation = EditorTest;
using GlobalTapDrawerOffsets = EditorTest;
using GlobalTapDrawerLayout = EditorTest;
using GlobalTapDrawerKnobs = EditorTest;
using GlobalTapDrawerPainting = EditorTest;

TEST_F (GlobalTapDrawerAnimation, OpensAndClosesInQuarterStepsAndStopsOnTheTarget)
{
    PlacedDrawer placed;
    auto& drawer = placed.drawer;

    drawer.mouseDown (SyntheticMouse::at (drawer, { 7.0f, 200.0f }));
    EXPECT_TRUE (drawer.open);
    const auto opening = placed.runAnimation();
    // Each tick covers a quarter of the remaining distance, rounded up: from 14 to 78 that is 64 /
    // 4 = 16, giving 30, then 48 / 4 = 12, giving 42, and later 27 / 4 = 6.75, taken as 7, giving
    // 58. Rounding down would stall the drawer once fewer than 4 pixels remain.
    const std::vector<int> expectedOpening { 30, 42, 51, 58, 63, 67, 70, 72, 74, 75, 76, 77, 78 };
    EXPECT_EQ (opening, expectedOpening);
    EXPECT_FALSE (drawer.isTimerRunning());
    // One callback per tick and none for the click itself.
    EXPECT_EQ (placed.openStateCallbacks, (int) expectedOpening.size());
    // The drawer's real width matches only because the callback applied currentWidth to it.
    EXPECT_EQ (drawer.getWidth(), openWidth);

    // The strip is now the rightmost 16 pixels of the open drawer.
    drawer.mouseDown (SyntheticMouse::at (drawer, { 70.0f, 200.0f }));
    EXPECT_FALSE (drawer.open);
    const auto closing = placed.runAnimation();
    // Guards front() and back(), which are undefined on an empty vector.
    ASSERT_FALSE (closing.empty());
    // The first closing step is again a quarter of 64: 78 - 16 = 62.
    EXPECT_EQ (closing.front(), 62);
    EXPECT_EQ (closing.back(), closedWidth);
    EXPECT_FALSE (drawer.isTimerRunning());
}

TEST_F (GlobalTapDrawerAnimation, SecondClickReversesFromTheCurrentWidth)
{
    PlacedDrawer placed;
    auto& drawer = placed.drawer;

    drawer.mouseDown (SyntheticMouse::at (drawer, { 7.0f, 200.0f }));
    // Three ticks give 30, 42 and 51, so the second click lands while the drawer is still opening.
    for (int tick = 0; tick < 3; ++tick)
        drawer.timerCallback();
    ASSERT_EQ (drawer.currentWidth, 51);

    // Measured from the right edge, because the strip moves with the width: here x is 51 - 4 = 47.
    drawer.mouseDown (SyntheticMouse::at (drawer, { (float) drawer.getWidth() - 4.0f, 200.0f }));
    EXPECT_FALSE (drawer.open);
    const auto closing = placed.runAnimation();
    ASSERT_FALSE (closing.empty());
    EXPECT_EQ (closing.front(), 51 - 10); // a quarter of 37, rounded up
    EXPECT_EQ (closing.back(), closedWidth);
}

TEST_F (GlobalTapDrawerAnimation, ClicksLeftOfTheStripAndUnchangedStatesDoNothing)
{
    PlacedDrawer placed;
    auto& drawer = placed.drawer;
    // Without animation the width jumps to its target, with a single callback and no timer.
    drawer.setOpen (true, false);
    EXPECT_EQ (drawer.currentWidth, openWidth);
    EXPECT_EQ (placed.openStateCallbacks, 1);
    EXPECT_FALSE (drawer.isTimerRunning());

    // The last column of the knob panel; the strip begins at x 62.
    drawer.mouseDown (SyntheticMouse::at (drawer, { 61.0f, 200.0f }));
    EXPECT_TRUE (drawer.open);
    EXPECT_FALSE (drawer.isTimerRunning());

    // Asking for the state the drawer already has must neither call back nor start the timer, with
    // or without animation.
    drawer.setOpen (true, false);
    drawer.setOpen (true, true);
    EXPECT_EQ (placed.openStateCallbacks, 1);
    EXPECT_FALSE (drawer.isTimerRunning());

    // A jump during an animation lands at once and ends it.
    drawer.setOpen (false, true);
    // One tick brings the width from 78 to 62, so the jump below starts from a drawer in motion.
    drawer.timerCallback();
    drawer.setOpen (true, false);
    EXPECT_EQ (drawer.currentWidth, openWidth);
    EXPECT_FALSE (drawer.isTimerRunning());
}

TEST_F (GlobalTapDrawerOffsets, SettingKnobsFromOutsideReportsNothingAndLaterChangesCountFromThere)
{
    PlacedDrawer placed;
    auto& drawer = placed.drawer;
    auto knobs = knobsOf (drawer);
    ASSERT_EQ (knobs.size(), (size_t) GlobalTapDrawerComponent::numOffsets);

    drawer.setOffset (1, 30.0f);
    drawer.setOffset (3, 5.0f);
    // Valid indices run from 0 to 5. Setting an index outside them is ignored, and reading one
    // gives zero.
    drawer.setOffset (6, 1.0f);
    drawer.setOffset (-1, 1.0f);
    EXPECT_TRUE (placed.reported.empty());
    EXPECT_FLOAT_EQ (drawer.getOffset (1), 30.0f);
    EXPECT_FLOAT_EQ (drawer.getOffset (3), 5.0f);
    EXPECT_FLOAT_EQ (drawer.getOffset (6), 0.0f);
    EXPECT_FLOAT_EQ (drawer.getOffset (-1), 0.0f);

    // The synchronous notification runs the listener before setValue returns, so the report can be
    // checked at once. It carries the change, 32.5 - 30 = 2.5, and not the knob's value.
    knobs[1]->setValue (32.5, juce::sendNotificationSync);
    ASSERT_EQ (placed.reported.size(), 1u);
    EXPECT_EQ (placed.reported[0].index, 1);
    EXPECT_NEAR (placed.reported[0].delta, 2.5f, 1.0e-4f);

    drawer.resetOffsets();
    EXPECT_EQ (placed.reported.size(), 1u);
    for (int i = 0; i < GlobalTapDrawerComponent::numOffsets; ++i)
        EXPECT_FLOAT_EQ (drawer.getOffset (i), 0.0f) << i;

    // This knob stood at 5 before the reset. A delta of -2 shows that the reset also moved the
    // value that changes count from; otherwise it would be -7.
    knobs[3]->setValue (-2.0, juce::sendNotificationSync);
    ASSERT_EQ (placed.reported.size(), 2u);
    EXPECT_EQ (placed.reported[1].index, 3);
    EXPECT_FLOAT_EQ (placed.reported[1].delta, -2.0f);
}

TEST_F (GlobalTapDrawerOffsets, AzimuthDeltasWrapAtTheSeam)
{
    // The shorter way round is expected: 179.9 to -179.9 is -359.8 as a plain difference, and
    // adding a full turn gives 0.2. A step from 10 to -20 needs no correction.
    struct Case { float from; double to; float expectedDelta; };
    const Case cases[] = {
        { 179.9f, -179.9, 0.2f },
        { -179.9f, 179.9, -0.2f },
        { 170.0f, -170.0, 20.0f },
        { -90.0f, 90.0, 180.0f }, // exactly half a turn stays as it is
        { 10.0f, -20.0, -30.0f },
    };
    for (const auto& c : cases)
    {
        // A fresh drawer for each case, so that exactly one report is expected and no earlier
        // value carries over.
        PlacedDrawer placed;
        placed.drawer.setOffset (0, c.from);
        knobsOf (placed.drawer)[0]->setValue (c.to, juce::sendNotificationSync);
        ASSERT_EQ (placed.reported.size(), 1u) << c.from << " to " << c.to;
        EXPECT_EQ (placed.reported[0].index, 0);
        EXPECT_NEAR (placed.reported[0].delta, c.expectedDelta, 1.0e-4f) << c.from << " to " << c.to;
    }
}

TEST_F (GlobalTapDrawerOffsets, ChangeWithinAMillionthIsNotReportedButStillTaken)
{
    // 180 and -180 are the same direction: turning onto the other side of the seam is no move.
    PlacedDrawer placed;
    auto knobs = knobsOf (placed.drawer);
    // From 180 to -180 the plain difference is -360, which a full turn brings to 0. The slider's
    // value does change, so it is the drawer that holds the report back.
    placed.drawer.setOffset (0, 180.0f);
    knobs[0]->setValue (-180.0, juce::sendNotificationSync);
    EXPECT_TRUE (placed.reported.empty());

    // The next move counts from -180, not from 180.
    knobs[0]->setValue (-179.0, juce::sendNotificationSync);
    ASSERT_EQ (placed.reported.size(), 1u);
    EXPECT_NEAR (placed.reported[0].delta, 1.0f, 1.0e-4f);
}

TEST_F (GlobalTapDrawerOffsets, ValueTexts)
{
    // A minus sign survives only if a nonzero digit is left after rounding: -0.04 at one decimal
    // becomes 0.0, while -0.06 becomes -0.1.
    struct Case { double value; int decimals; const char* expected; };
    const Case cases[] = {
        { 12.34, 1, "12.3" },
        { -0.04, 1, "0.0" },
        { -0.06, 1, "-0.1" },
        { -0.004, 2, "0.00" },
        { -0.5, 2, "-0.50" },
        { 2.5, 0, "3" },   // halves away from zero
        { -2.5, 0, "-3" },
        { -0.4, 0, "0" },
        { 100.0, 0, "100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GlobalTapDrawerComponent::formatOffsetText (c.value, c.decimals), juce::String (c.expected))
            << c.value << " with " << c.decimals;

    PlacedDrawer placed;
    auto knobs = knobsOf (placed.drawer);
    // The same rounding seen through the knobs, each with its own decimals and unit. The second
    // value, -0.01, rounds to zero at one decimal and so loses its minus sign here too.
    const char* expectedTexts[] = { "-12.3\xc2\xb0", "0.0\xc2\xb0", "-0.50", "3 st", "-100%", "1.25 Hz" };
    const double values[] = { -12.34, -0.01, -0.5, 3.0, -100.0, 1.25 };
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->getTextFromValue (values[i]), juce::String::fromUTF8 (expectedTexts[i])) << i;
}

TEST_F (GlobalTapDrawerLayout, KnobsInIndexOrderInTwoGroups)
{
    PlacedDrawer placed;
    auto& drawer = placed.drawer;
    auto knobs = knobsOf (drawer);
    auto captions = captionsOf (drawer);
    ASSERT_EQ (captions.size(), 6u);

    // Closed, the panel waits out of sight left of the strip.
    ASSERT_EQ (drawer.getNumChildComponents(), 1);
    // The closed strip takes up all 14 pixels, so the panel's right edge is at 0 and its left edge
    // at -62.
    EXPECT_EQ (drawer.getChildComponent (0)->getBounds(), juce::Rectangle<int> (-62, 0, 62, drawerHeight));

    drawer.setOpen (true, false);
    EXPECT_EQ (drawer.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 62, drawerHeight));

    // Rows of (408 - 10) / 6 = 66 pixels, the 62-pixel content centred, 10 pixels between groups.
    const char* expectedCaptions[] = { "AZIM", "ELEV", "DIST", "PITCH", "DOPPLER", "SPEED" };
    // A row's 62 pixels are a 12-pixel caption above a 50-pixel knob, centred with (66 - 62) / 2 =
    // 2 pixels above. The second group starts at 3 * 66 + 10 = 208, so its first row top is 210.
    const int expectedRowTops[] = { 2, 68, 134, 210, 276, 342 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (captions[i]->getText(), juce::String (expectedCaptions[i]));
        EXPECT_EQ (captions[i]->getBounds(), juce::Rectangle<int> (0, expectedRowTops[i], 62, 12)) << i;
        EXPECT_EQ (knobs[i]->getBounds(), juce::Rectangle<int> (0, expectedRowTops[i] + 12, 62, 50)) << i;
    }

    // While sliding the panel is offset so that its right edge stays at the strip.
    drawer.setSize (40, drawerHeight);
    EXPECT_EQ (drawer.getChildComponent (0)->getX(), 40 - openWidth);
}

TEST_F (GlobalTapDrawerLayout, KnobRangesAndArcs)
{
    PlacedDrawer placed;
    auto knobs = knobsOf (placed.drawer);
    struct Case { double minimum, maximum, interval; };
    // In offset index order, the order in which knobsOf returns the knobs.
    const Case cases[] = { { -180, 180, 0.1 }, { -90, 90, 0.1 }, { -1, 1, 0.01 },
                           { -12, 12, 1 }, { -100, 100, 1 }, { -5, 5, 0.01 } };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto range = knobs[i]->getRange();
        EXPECT_DOUBLE_EQ (range.getStart(), cases[i].minimum) << i;
        EXPECT_DOUBLE_EQ (range.getEnd(), cases[i].maximum) << i;
        EXPECT_DOUBLE_EQ (knobs[i]->getInterval(), cases[i].interval) << i;
        EXPECT_TRUE (knobs[i]->isDoubleClickReturnEnabled()) << i;
        EXPECT_DOUBLE_EQ (knobs[i]->getDoubleClickReturnValue(), 0.0) << i;
    }

    constexpr float pi = juce::MathConstants<float>::pi;
    // JUCE measures rotary angles clockwise from the top, so pi is the bottom and 3 pi is the
    // bottom again after a full turn. With stopAtEnd off, a drag can carry on past the seam.
    const auto azimuthArc = knobs[0]->getRotaryParameters();
    EXPECT_FLOAT_EQ (azimuthArc.startAngleRadians, pi);
    EXPECT_FLOAT_EQ (azimuthArc.endAngleRadians, 3.0f * pi);
    EXPECT_FALSE (azimuthArc.stopAtEnd);
    EXPECT_EQ (knobs[0]->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // Mirrored like the map: +90 on the left (a quarter of the way round from the bottom).
    EXPECT_NEAR (knobs[0]->valueToProportionOfLength (90.0), 0.25, 1.0e-9);

    // Half a turn, from the bottom up the left side to the top. The range has real ends here, so
    // the knob must stop at them.
    const auto elevationArc = knobs[1]->getRotaryParameters();
    EXPECT_FLOAT_EQ (elevationArc.startAngleRadians, pi);
    EXPECT_FLOAT_EQ (elevationArc.endAngleRadians, 2.0f * pi);
    EXPECT_TRUE (elevationArc.stopAtEnd);
    for (size_t i = 1; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << i;
}

// Each knob's gestures as text, in order.
struct RecordedKnobs : PlacedDrawer
{
    RecordedKnobs()
    {
        drawer.onDragStarted = [this] (int index) { log.push_back ("start " + std::to_string (index)); };
        drawer.onDragEnded = [this] (int index) { log.push_back ("end " + std::to_string (index)); };
        // Replaces the callback that PlacedDrawer installed, so the inherited list of reports
        // stays empty in these tests.
        drawer.onOffsetChanged = [this] (int index, float delta)
        {
            log.push_back ("change " + std::to_string (index));
            // Summed over all knobs, so the total means something only while a test moves a single
            // one.
            deltaSum += delta;
        };
        drawer.setOpen (true, false);
    }

    std::vector<std::string> log;
    float deltaSum = 0.0f;
};

TEST_F (GlobalTapDrawerKnobs, EachDragStartsReportsAndEndsOnItsOwnIndex)
{
    for (int index = 0; index < GlobalTapDrawerComponent::numOffsets; ++index)
    {
        RecordedKnobs recorded;
        auto& knob = *knobsOf (recorded.drawer)[(size_t) index];
        // The press is at the centre of the 62 by 50 knob, followed by two moves upwards. Each
        // move has to be long enough to cross at least one interval of the knob, or its change
        // entry would be missing from the log.
        SyntheticMouse::drag (knob, { 31.0f, 25.0f }, { { 31.0f, 15.0f }, { 31.0f, 0.0f } });

        const auto i = std::to_string (index);
        const std::vector<std::string> expectedLog { "start " + i, "change " + i, "change " + i, "end " + i };
        EXPECT_EQ (recorded.log, expectedLog) << index;
        // The reported changes add up to where the knob went.
        EXPECT_NE (recorded.drawer.getOffset (index), 0.0f) << index;
        // Holds because the knob starts at zero; from another start the sum would equal the
        // distance moved.
        EXPECT_NEAR (recorded.deltaSum, recorded.drawer.getOffset (index), 1.0e-4f) << index;
    }
}

TEST_F (GlobalTapDrawerKnobs, DraggingTheAzimuthKnobAcrossItsSeamReportsSmallSteps)
{
    RecordedKnobs recorded;
    recorded.drawer.setOffset (0, 179.9f);
    auto& knob = *knobsOf (recorded.drawer)[0];

    // One pixel is 1/250 of a turn: down and to the left across +180, then back.
    SyntheticMouse::drag (knob, { 31.0f, 25.0f }, { { 31.0f, 26.0f } });
    // One pixel is 360 / 250 = 1.44 degrees. From 179.9 that leads to 181.34, which is -178.66
    // beyond the seam and snaps to -178.7 on the 0.1 grid.
    EXPECT_LT (knob.getValue(), -178.0);
    // Unwraps the knob's value to compare it with the start: 360 - 178.7 - 179.9 = 1.4. Without
    // wrapping, the reported change would be about -358.6.
    EXPECT_NEAR (recorded.deltaSum, 360.0f + (float) knob.getValue() - 179.9f, 1.0e-3f);
    EXPECT_LT (std::abs (recorded.deltaSum), 2.0f);

    SyntheticMouse::drag (knob, { 31.0f, 26.0f }, { { 31.0f, 25.0f } });
    // The way back also relies on snapping: -178.7 - 1.44 is -180.14, or 179.86 on the other side,
    // which rounds to 179.9.
    EXPECT_NEAR (knob.getValue(), 179.9, 1.0e-6);
    EXPECT_NEAR (recorded.deltaSum, 0.0f, 1.0e-3f);
    const std::vector<std::string> expectedLog { "start 0", "change 0", "end 0", "start 0", "change 0", "end 0" };
    EXPECT_EQ (recorded.log, expectedLog);
}

TEST_F (GlobalTapDrawerKnobs, DoubleClickAndAltClickReturnToZeroAsOneGesture)
{
    struct Case { const char* name; bool altClick; };
    for (const auto& c : { Case { "double-click", false }, Case { "alt-click", true } })
    {
        RecordedKnobs recorded;
        // Sets the starting value without a report, so the log below begins with the gesture
        // itself.
        recorded.drawer.setOffset (1, 30.0f);
        auto& knob = *knobsOf (recorded.drawer)[1];
        if (c.altClick)
        {
            const auto altClick = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
            knob.mouseDown (SyntheticMouse::at (knob, { 31.0f, 25.0f }, altClick));
            knob.mouseUp (SyntheticMouse::at (knob, { 31.0f, 25.0f }, juce::ModifierKeys::altModifier));
        }
        else
        {
            knob.mouseDoubleClick (SyntheticMouse::at (knob, { 31.0f, 25.0f }, {}, 2));
        }

        // A reset by click must be bracketed like a drag, with one start, a single change covering
        // the whole way from 30 to 0, and one end.
        const std::vector<std::string> expectedLog { "start 1", "change 1", "end 1" };
        EXPECT_EQ (recorded.log, expectedLog) << c.name;
        EXPECT_FLOAT_EQ (recorded.deltaSum, -30.0f) << c.name;
        EXPECT_FLOAT_EQ (recorded.drawer.getOffset (1), 0.0f) << c.name;
    }
}

TEST_F (GlobalTapDrawerKnobs, CaptionsTakeTheMonoMediumFaceFromTheLookAndFeel)
{
    // Declared before the drawer, so that this hold on the look-and-feel is released after the
    // drawer is gone.
    const auto lookAndFeel = getSharedLookAndFeel();
    ASSERT_NE (lookAndFeel->monoMediumTypeface, nullptr);
    GlobalTapDrawerComponent drawer { lookAndFeel.get() };
    for (auto* caption : captionsOf (drawer))
    {
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 9.0f);
        EXPECT_EQ (caption->getFont().getTypefaceName(), lookAndFeel->monoMediumTypeface->getName());
    }
    for (auto* knob : knobsOf (drawer))
        EXPECT_EQ (&knob->getLookAndFeel(), lookAndFeel.get());
}

// The editor's look-and-feel, held (like the editor holds it) for longer than the drawer lives.
struct SharedLook
{
    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
};

// A drawer with the editor's look-and-feel, painted over black at the map's height.
struct PaintedDrawer : SharedLook, PlacedDrawer
{
    // Base classes are built in the order they are listed, so lookAndFeel already exists when it
    // is passed on here. Destruction runs the other way and removes the drawer first. Swapping the
    // bases would break both.
    PaintedDrawer() : PlacedDrawer (lookAndFeel.get()) {}

    juce::Image paintAt (bool opened)
    {
        // Jumps without animation, so the image shows the final layout. The hover state is left
        // alone, which lets a test paint before and after a mouse event.
        drawer.setOpen (opened, false);
        return ComponentImage::paintOver (drawer, juce::Colours::black);
    }

    // The colour a translucent fill leaves on the black background, used as the expected pixel
    // value: a channel of 16 at alpha 0.6 ends up near 10.
    static juce::Colour over (juce::uint32 colour, float alpha)
    {
        return juce::Colours::black.overlaidWith (juce::Colour (colour).withAlpha (alpha));
    }
};

TEST_F (GlobalTapDrawerPainting, StripLineAndArrowsPointTheWayTheDrawerMoves)
{
    using ComponentImage::near;
    using ComponentImage::pixel;
    PaintedDrawer painted;
    const auto strip = PaintedDrawer::over (0xff10141c, 0.6f);
    const juce::Colour tab (Palette::drawerTab);
    // The arrows are centred on rows 174 and 234.
    const int arrowRows[] = { drawerHeight / 2 - 30, drawerHeight / 2 + 30 };

    // Closed: the whole 14 pixels are the strip; the line at x 0; arrows around x 7 point right.
    auto image = painted.paintAt (false);
    EXPECT_TRUE (near (pixel (image, 10, 100), strip, 2)) << ComponentImage::describe (pixel (image, 10, 100));
    EXPECT_TRUE (near (pixel (image, 0, 100), juce::Colour (Palette::frame), 2));
    for (const auto y : arrowRows)
    {
        EXPECT_TRUE (near (pixel (image, 5, y), tab, 8)) << ComponentImage::describe (pixel (image, 5, y));
        // Tells the direction: an arrow pointing right is broad at x 5 and narrows towards x 9, so
        // two rows off its centre x 9 is already background. An arrow pointing left would cover
        // this pixel.
        EXPECT_FALSE (near (pixel (image, 9, y + 2), tab, 60)) << y;
        EXPECT_TRUE (near (pixel (image, 5, y + 4), strip, 2)) << y;
    }

    // Hovering the strip lights the tab.
    painted.drawer.mouseEnter (SyntheticMouse::at (painted.drawer, { 7.0f, 100.0f }));
    image = painted.paintAt (false);
    EXPECT_TRUE (near (pixel (image, 5, arrowRows[0]), juce::Colour (Palette::drawerKnob), 8));
    painted.drawer.mouseExit (SyntheticMouse::at (painted.drawer, { 30.0f, 100.0f }));
    image = painted.paintAt (false);
    EXPECT_TRUE (near (pixel (image, 5, arrowRows[0]), tab, 8));

    // Open: the strip is x 62 to 77 with its line at 62; the arrows around x 70 point left.
    // Moving from the strip onto the knob column ends the hover.
    image = painted.paintAt (true);
    painted.drawer.mouseEnter (SyntheticMouse::at (painted.drawer, { 70.0f, 100.0f }));
    EXPECT_TRUE (near (pixel (painted.paintAt (true), 71, arrowRows[0]), juce::Colour (Palette::drawerKnob), 8));
    // x 61 is still inside the drawer but on the panel, so no exit event comes; the move itself
    // has to end the hover.
    painted.drawer.mouseMove (SyntheticMouse::at (painted.drawer, { 61.0f, 100.0f }));
    image = painted.paintAt (true);
    EXPECT_TRUE (near (pixel (image, 62, 100), juce::Colour (Palette::frame), 2));
    EXPECT_TRUE (near (pixel (image, 75, 100), strip, 2));
    for (const auto y : arrowRows)
    {
        // Mirrored from the closed state: the broad side is now at x 71 and the tip near x 67.
        EXPECT_TRUE (near (pixel (image, 71, y), tab, 8)) << ComponentImage::describe (pixel (image, 71, y));
        EXPECT_FALSE (near (pixel (image, 67, y + 2), tab, 60)) << y;
    }
}

TEST_F (GlobalTapDrawerPainting, KnobPanelAndTheSeparatorBetweenTheGroups)
{
    using ComponentImage::near;
    using ComponentImage::pixel;
    PaintedDrawer painted;
    const auto image = painted.paintAt (true);
    const auto panel = PaintedDrawer::over (Palette::editorPanel, Palette::drawerPanelAlpha);

    // Separator at 3 · 66 + 5 = 203, from x 4 to 58, in the gap between rows 196 and 210.
    EXPECT_TRUE (near (pixel (image, 30, 203), juce::Colour (Palette::line), 2)) << ComponentImage::describe (pixel (image, 30, 203));
    EXPECT_TRUE (near (pixel (image, 4, 203), juce::Colour (Palette::line), 2));
    EXPECT_TRUE (near (pixel (image, 57, 203), juce::Colour (Palette::line), 2));
    // The columns just outside both ends: with 4 and 57 as the first and last columns drawn, the
    // line is 54 pixels long.
    EXPECT_TRUE (near (pixel (image, 3, 203), panel, 2));
    EXPECT_TRUE (near (pixel (image, 58, 203), panel, 2));
    // Rows above and below the line, from one edge of the gap to the other, must show the bare
    // panel, so a thicker or shifted separator fails.
    for (const int y : { 198, 201, 205, 208 })
        EXPECT_TRUE (near (pixel (image, 30, y), panel, 2)) << y << ": " << ComponentImage::describe (pixel (image, 30, y));

    // Each knob is drawn in its row: the face colour at the knob's centre row, left of the dot.
    for (const int rowTop : { 2, 68, 134, 210, 276, 342 })
    {
        const auto knobTop = rowTop + 12;
        // Looks at the upper 38 of the knob's 50 rows. Requiring more than 200 of the 46 * 38 =
        // 1748 pixels proves that a face is drawn without fixing its exact shape.
        EXPECT_GT (ComponentImage::count (image, { 8, knobTop, 46, 38 }, juce::Colour (Palette::panel), 2), 200) << rowTop;
    }
}
} // namespace
