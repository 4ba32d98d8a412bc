/*
 * Closes and reopens editor windows on a processor that lives on, and checks what each window
 * leaves behind. Drags are started from a table of mouse actions and left without a release, so
 * closing the window has to end their gestures. Afterwards the undo history must be unchanged, the
 * audio finite and the next window usable. Other tests open two editors on one processor and open
 * one with settings outside their lists.
 */
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Window = EditorWindow;

// Searches depth first: each child is tried, then everything inside it, before its next sibling. A
// hidden slider is not returned, but its children are still searched. The result is null when no
// visible slider exists.
juce::Slider* firstKnobIn (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
            return slider;
        if (auto* nested = firstKnobIn (*child))
            return nested;
    }
    return nullptr;
}

// A drag begun and left hanging: the window closes before the mouse comes up.
struct HangingDrag
{
    const char* surface;
    std::function<void (Window&)> start;
};

const HangingDrag hangingDrags[] = {
    { "knob",
      [] (Window& w) {
          // The drag starts at half of the knob's 72 pixel width and goes 20 pixels straight up.
          auto& knob = w.editor().feedbackKnob;
          w.press (knob, { 36.0f, 20.0f });
          w.moveTo (knob, { 36.0f, 0.0f });
      } },
    { "map",
      [] (Window& w) {
          auto& editor = w.editor();
          // The press is aimed with the map's own copy of the position, so that copy is brought up
          // to date first; with an old one the press could miss the dot.
          editor.refreshObjectPositions();
          const auto& object = editor.spatialMap.objects[0];
          const auto dot = editor.spatialMap.objectToScreen (object.azimuth, object.distance);
          w.press (editor.spatialMap, dot);
          w.moveTo (editor.spatialMap, dot.translated (25.0f, 10.0f));
      } },
    { "filter graph",
      [] (Window& w) {
          auto& graph = w.editor().filterGraph;
          // The x position comes from the current low-pass frequency, so the press finds the
          // handle wherever the parameter puts it.
          const juce::Point<float> handle (graph.frequencyToX (w.value ("filterLP")), 30.0f);
          w.press (graph, handle);
          w.moveTo (graph, handle.translated (-30.0f, -10.0f));
      } },
    { "drawer",
      [] (Window& w) {
          auto& drawer = w.editor().globalTapDrawer;
          // The drawer is opened before the search, as firstKnobIn returns just sliders that are
          // marked visible.
          drawer.setOpen (true, false);
          auto* knob = firstKnobIn (drawer);
          // A failed ASSERT returns from this lambda and not from the test, which goes on and then
          // reports that no gesture was opened.
          ASSERT_NE (knob, nullptr);
          const auto centre = knob->getLocalBounds().toFloat().getCentre();
          w.press (*knob, centre);
          w.moveTo (*knob, centre.translated (0.0f, -20.0f));
      } },
};

// Expects prepareToPlay to have been called and at least two output channels. Eight blocks of 256
// samples give state kept from one block to the next time to show up as a NaN or an infinity.
bool processesFiniteAudio (MorvaneProcessor& processor)
{
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // The input is written again for each block because processBlock leaves its output in the
        // same buffer.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, std::sin ((float) i * 0.1f) * 0.5f);
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
    }
    return true;
}

class EditorLifetime : public EditorTest
{
};
} // namespace

TEST_F (EditorLifetime, ClosingMidDragEndsEveryGestureAndTheNextWindowWorks)
{
    for (const auto& drag : hangingDrags)
    {
        SCOPED_TRACE (drag.surface);
        Window w;
        w.parameter ("object1_enabled").setValueNotifyingHost (1.0f);
        // The block size matches the 256 samples that processesFiniteAudio sends.
        w.processor->prepareToPlay (48000.0, 256);

        drag.start (w);
        EXPECT_GT (w.host.openGestures(), 0) << "the drag opened no gesture";
        // Counted while the drag hangs, so the comparison after closing covers the closing alone.
        const auto entries = w.processor->configHistory.size();

        w.close();
        EXPECT_EQ (w.host.openGestures(), 0);
        EXPECT_FALSE (w.host.unbalanced);
        EXPECT_EQ (w.processor->configHistory.size(), entries) << "closing is no step of its own";
        EXPECT_TRUE (processesFiniteAudio (*w.processor));

        // A new window takes up where the old one left.
        w.open();
        // Messages still queued from closing and opening get their turn before the counters are
        // cleared, so the one gesture counted below is the click's.
        MessagePump::runFor (50);
        w.host.reset();
        w.click (*w.editor().filterToggle);
        EXPECT_EQ (w.host.totalGestureBegins(), 1);
        EXPECT_EQ (w.host.openGestures(), 0);
        EXPECT_EQ (w.currentEntryName(), "Toggle Filter");
        EXPECT_TRUE (processesFiniteAudio (*w.processor));
        w.close();
        w.processor->releaseResources();
    }
}

TEST_F (EditorLifetime, ReopeningKeepsTheRedoStepsAndPushesNoCopies)
{
    Window w;
    EXPECT_EQ (w.processor->configHistory.size(), 1);
    EXPECT_EQ (w.currentEntryName(), "Initial State");

    w.click (*w.editor().filterToggle);
    // Undo steps back but keeps the undone entry, so the history holds two entries with a redo
    // step waiting. If an opening recorded the state again, the size would grow and that step
    // would be lost.
    w.click (*w.editor().undoButton);
    ASSERT_TRUE (w.processor->configHistory.canRedo());

    for (int opening = 0; opening < 3; ++opening)
    {
        w.close();
        w.open();
    }
    EXPECT_EQ (w.processor->configHistory.size(), 2);
    EXPECT_TRUE (w.processor->configHistory.canRedo());
    EXPECT_TRUE (w.editor().redoButton->isEnabled());

    // A state the history does not hold is recorded when a window opens.
    w.close();
    // Changed while no window is open, so the next one finds a state that differs from the current
    // entry.
    w.parameter ("feedback").setValueNotifyingHost (0.1f);
    w.open();
    // The new entry has the same name as the first one, so the name alone proves little; the lost
    // redo step is what shows that something was recorded.
    EXPECT_EQ (w.currentEntryName(), "Initial State");
    EXPECT_FALSE (w.processor->configHistory.canRedo());
}

TEST_F (EditorLifetime, TwoWindowsShareOneLookAndFeel)
{
    Window first;
    // Built directly on the first window's processor. As the later local it is destroyed first,
    // and so before the processor it refers to.
    MorvaneEditor second (*first.processor);
    EXPECT_EQ (first.editor().sharedLookAndFeel, second.sharedLookAndFeel);
    EXPECT_EQ (&first.editor().getLookAndFeel(), &second.getLookAndFeel());
}

TEST_F (EditorLifetime, OpensWithSettingsAndAPresetIndexOutsideTheirLists)
{
    Window w;
    // The window is closed while the values are set, because it is the opening that has to cope
    // with them.
    w.close();
    w.processor->configOutputFormat = 40;
    w.processor->configHrtfProfile = -2;
    w.processor->configInputFormat = 7;
    w.processor->currentPresetIndex = 100000;
    w.open();

    auto& editor = w.editor();
    // An id of 0 is how a JUCE combo box says that nothing is selected, since item ids may not be
    // 0.
    EXPECT_EQ (editor.outputFormatBox.getSelectedId(), 0);
    EXPECT_EQ (editor.hrtfProfileBox.getSelectedId(), 0);
    EXPECT_EQ (editor.inputFormatBox.getSelectedId(), 0);
    EXPECT_EQ (editor.presetButton.getButtonText(), "Preset...");
    // The SYNC MODE box never shows, and the TIME caption keeps its text.
    EXPECT_FALSE (editor.syncModeBox.isVisible());
    EXPECT_EQ (editor.timeCaption.getText(), "TIME");
}
