/*
 * Pins the editor's layout to pixel positions at a size of 820 by 580 and checks what it paints.
 * Table entries hold functions that find a control in a given editor, so one loop can compare them
 * all with their expected bounds. A second test gathers the visible children and compares them in
 * pairs, once for each tempo sync state, and painting is judged by sampling a rendered image. The
 * filter read-out's text is tested through a static function, with no window at all.
 */
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Window = EditorWindow;

struct Placement
{
    const char* control;
    // A function and not a pointer, because the table is built before an editor exists and each
    // test opens its own.
    std::function<juce::Component& (MorvaneEditor&)> find;
    juce::Rectangle<int> bounds;
};

// CONTROL is for members held by value and OWNED for those behind a pointer. The spelled-out
// return type matters: without it the lambda would return by value, and a component cannot be
// copied.
#define CONTROL(member) [] (MorvaneEditor& e) -> juce::Component& { return e.member; }
#define OWNED(member) [] (MorvaneEditor& e) -> juce::Component& { return *e.member; }

// ALGORITHM and PROFILE have the same bounds because they take turns in one place; bounds can be
// read from a hidden component too. The tap row runs from 8 to 548: with 11 gaps of 3 pixels, 507
// remain for twelve buttons, which is 42 each and 3 left over. That fits a first button 43 wide, a
// fourth that starts at 8 + 3 * 46 = 146 and a last one 42 wide.
const Placement placements[] = {
    { "ALGORITHM box", CONTROL (algorithmBox), { 702, 22, 110, 22 } },
    { "PROFILE box", CONTROL (hrtfProfileBox), { 702, 22, 110, 22 } },
    { "PROFILE caption", CONTROL (hrtfProfileCaption), { 702, 8, 110, 12 } },
    { "OUTPUT box", CONTROL (outputFormatBox), { 586, 22, 110, 22 } },
    { "INPUT box", CONTROL (inputFormatBox), { 510, 22, 70, 22 } },
    { "PRESET caption", CONTROL (presetCaption), { 240, 8, 120, 12 } },
    { "preset button", CONTROL (presetButton), { 240, 22, 120, 22 } },
    { "<", CONTROL (previousPresetButton), { 362, 22, 22, 22 } },
    { ">", CONTROL (nextPresetButton), { 384, 22, 22, 22 } },
    { "Save", CONTROL (savePresetButton), { 408, 22, 40, 22 } },
    { "Undo", OWNED (undoButton), { 456, 22, 22, 22 } },
    { "Redo", OWNED (redoButton), { 478, 22, 22, 22 } },
    { "map", CONTROL (spatialMap), { 0, 52, 556, 408 } },
    { "drawer (closed)", CONTROL (globalTapDrawer), { 0, 52, 14, 408 } },
    { "INPUT knob", CONTROL (inputGainKnob), { 572, 88, 72, 54 } },
    { "TIME caption", CONTROL (timeCaption), { 652, 76, 72, 12 } },
    { "TIME knob", CONTROL (delayTimeKnob), { 652, 88, 72, 54 } },
    { "FEEDBACK knob", CONTROL (feedbackKnob), { 732, 88, 72, 54 } },
    { "SYNC button", OWNED (syncButton), { 663, 144, 50, 18 } },
    { "dotted button", OWNED (dottedButton), { 663, 164, 24, 18 } },
    { "triplet button", OWNED (tripletButton), { 689, 164, 24, 18 } },
    { "AMOUNT knob", CONTROL (wobbleAmountKnob), { 612, 216, 72, 54 } },
    { "MORPH caption", CONTROL (wobbleMorphCaption), { 692, 204, 72, 12 } },
    { "filter graph", CONTROL (filterGraph), { 572, 294, 232, 104 } },
    { "DRY/WET knob", CONTROL (dryWetKnob), { 612, 450, 72, 54 } },
    { "OUTPUT knob", CONTROL (outputGainKnob), { 692, 450, 72, 54 } },
    { "tap button 1", CONTROL (tapButtons[0]), { 8, 468, 43, 22 } },
    { "tap button 4", CONTROL (tapButtons[3]), { 146, 468, 42, 22 } },
    { "tap button 12", CONTROL (tapButtons[11]), { 506, 468, 42, 22 } },
};

// Toggles are as wide as their caption; only their row and right edge are fixed.
struct ToggleRow
{
    const char* toggle;
    std::function<juce::Component& (MorvaneEditor&)> find;
    int y, height, right; // right 0: left-aligned at x
    int x;
};

// The right-aligned toggles end at 804, the same edge as the filter graph (572 + 232). In those
// rows x is not read, as it counts just when right is 0.
const ToggleRow toggleRows[] = {
    { "MOD", OWNED (modToggle), 188, 18, 804, 0 },    { "FLT", OWNED (filterToggle), 272, 18, 804, 0 },
    { "AIR", OWNED (airToggle), 422, 18, 804, 0 },    { "RECEIVE", OWNED (receiveToggle), 530, 20, 0, 572 },
    { "SEND", OWNED (sendToggle), 554, 20, 0, 572 },  { "ON", OWNED (enabledToggle), 498, 18, 0, 8 },
};

#undef CONTROL
#undef OWNED

class EditorLayout : public EditorTest
{
};
} // namespace

TEST_F (EditorLayout, SectionsAndControlsSitWhereTheLayoutPutsThem)
{
    Window w;
    auto& editor = w.editor();
    // The origin is dropped because the size is what the layout fixes, not where the editor sits
    // in its parent.
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 820, 580));

    for (const auto& placement : placements)
        EXPECT_EQ (placement.find (editor).getBounds(), placement.bounds) << placement.control;

    for (const auto& row : toggleRows)
    {
        const auto bounds = row.find (editor).getBounds();
        EXPECT_EQ (bounds.getY(), row.y) << row.toggle;
        EXPECT_EQ (bounds.getHeight(), row.height) << row.toggle;
        // A lower bound is enough here, as the exact width depends on the caption.
        EXPECT_GT (bounds.getWidth(), 22) << row.toggle;
        if (row.right > 0)
            EXPECT_EQ (bounds.getRight(), row.right) << row.toggle;
        else
            EXPECT_EQ (bounds.getX(), row.x) << row.toggle;
    }

    // The object panel's last column ends where the tap buttons do; the arrows share the
    // trajectory column.
    EXPECT_EQ (editor.speedCaption.getRight(), 548);
    EXPECT_EQ (editor.reverseButton->getBounds().getY(), 550);
    EXPECT_EQ (editor.reverseButton->getX(), editor.trajectoryBox.getX());
    // The two arrows stand 2 pixels apart, and the pair may end short of the trajectory column's
    // right edge but not beyond it.
    EXPECT_EQ (editor.forwardButton->getX(), editor.reverseButton->getRight() + 2);
    EXPECT_LE (editor.forwardButton->getRight(), editor.trajectoryBox.getRight());
}

TEST_F (EditorLayout, NoVisibleControlsOverlapAndNoCaptionIsCovered)
{
    for (const auto tempoSync : { false, true })
    {
        SCOPED_TRACE (tempoSync ? "tempo sync on" : "tempo sync off");
        Window w;
        auto& editor = w.editor();
        w.parameter ("tempoSync").setValueNotifyingHost (tempoSync ? 1.0f : 0.0f);
        // Both steps are called directly, so the parameter has taken effect and the controls are
        // placed before the visible ones are gathered.
        editor.refreshTempoSyncDisplay();
        editor.resized();

        std::vector<juce::Component*> visible;
        for (auto* child : editor.getChildren())
            if (child->isVisible())
                visible.push_back (child);

        // Bounds of direct children are in the editor's own coordinates, so they can be held
        // against getLocalBounds without conversion.
        for (auto* child : visible)
            EXPECT_TRUE (editor.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();

        // Starting b at a + 1 compares each pair once and no control with itself. Rectangles that
        // share just an edge do not intersect, so "<", which ends at 362 + 22 = 384, may touch
        // ">", which starts there.
        for (size_t a = 0; a < visible.size(); ++a)
            for (size_t b = a + 1; b < visible.size(); ++b)
            {
                // The drawer slides over the map's left edge by design.
                const auto isDrawerOverMap = (visible[a] == &editor.spatialMap && visible[b] == &editor.globalTapDrawer)
                                          || (visible[b] == &editor.spatialMap && visible[a] == &editor.globalTapDrawer);
                // The pair is tested in both orders because the order of the children decides
                // which of the two comes first.
                if (isDrawerOverMap)
                    continue;
                EXPECT_FALSE (visible[a]->getBounds().intersects (visible[b]->getBounds()))
                    << visible[a]->getBounds().toString() << " and " << visible[b]->getBounds().toString();
            }

        // Captions that the editor paints itself stay clear of every control.
        const juce::Rectangle<int> painted[] = { editor.receivePortCaptionArea, editor.sendAddressCaptionArea,
                                                 editor.sendPortCaptionArea };
        for (const auto& area : painted)
        {
            // An empty rectangle intersects nothing, so without this check an area that was not
            // laid out would pass the loop below.
            EXPECT_FALSE (area.isEmpty());
            EXPECT_LE (area.getRight(), editor.rightColumnX + editor.rightColumnWidth);
            for (auto* child : visible)
                EXPECT_FALSE (area.intersects (child->getBounds())) << area.toString() << " under " << child->getBounds().toString();
        }
    }
}

TEST_F (EditorLayout, PaintsTheBackgroundPanelsAndTheFilterReadOut)
{
    Window w;
    auto& editor = w.editor();
    // The editor is painted into an image, so colours can be read at fixed points.
    const auto image = ComponentImage::paint (editor);

    // Header band, right column and object panel backgrounds, away from any control.
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (image, 200, 4), juce::Colour (0xff06090fu), 2));
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (image, 565, 300), juce::Colour (0xff0a0d12u), 2));
    EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (image, 300, 565), juce::Colour (0xff0a0d12u), 2));

    // The read-out under the graph dims with the filter.
    w.parameter ("filterEnabled").setValueNotifyingHost (1.0f);
    // No tick runs between the parameter change and the paint, so the test sets the flag that goes
    // with it by hand.
    editor.filterEnabledShown = true;
    const auto lit = ComponentImage::paint (editor);
    // A strip as wide as the filter graph that starts 2 pixels below its lower edge (294 + 104 =
    // 398).
    const juce::Rectangle<int> readOut (572, 400, 232, 12);
    const auto litInk = ComponentImage::count (lit, readOut, juce::Colour (0xff6d7279u), 40);
    w.parameter ("filterEnabled").setValueNotifyingHost (0.0f);
    editor.filterEnabledShown = false;
    const auto dimmed = ComponentImage::paint (editor);
    // The floor of 20 pixels shows that there was text to dim. The limit in the next check is an
    // integer division: with 43 lit pixels, fewer than 10 may remain.
    EXPECT_GT (litInk, 20);
    EXPECT_LT (ComponentImage::count (dimmed, readOut, juce::Colour (0xff6d7279u), 40), litInk / 4);
}

TEST (EditorFilterReadOut, WritesKilohertzAboveAThousandAndQWithTwoDecimals)
{
    // 1234 becomes 1.2k with one decimal, while 849.6 stays in hertz and is rounded to 850.
    // Resonance is rounded to two decimals, so 0.707 reads 0.71.
    EXPECT_EQ (MorvaneEditor::filterReadOut (1234.0f, 0.707f, 849.6f, 8.0f), "HP 1.2k  Res 0.71    LP 850  Res 8.00");
    EXPECT_EQ (MorvaneEditor::filterReadOut (20.0f, 0.1f, 20000.0f, 1.0f), "HP 20  Res 0.10    LP 20.0k  Res 1.00");
    // The unit is chosen before rounding: 999.6 is below a thousand, so it reads 1000 and not
    // 1.0k. A value of exactly 1000 already takes the k.
    EXPECT_EQ (MorvaneEditor::filterReadOut (999.6f, 0.5f, 1000.0f, 0.5f), "HP 1000  Res 0.50    LP 1.0k  Res 0.50");
}
