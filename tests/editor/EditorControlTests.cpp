/*
 * Plays user actions on the editor's controls and checks what reaches the host and the undo
 * history. A table pairs each action with the parameters, gestures, notices and history entry it
 * should cause, and one test runs the rows in turn, each in its own window. The order within a row
 * matters: set-up, history snapshot, baseline values and counters, action, comparison, and, where
 * an entry is expected, an undo that must bring the baseline back. Three further tests cover a
 * hidden knob and repeated drags, the input-channel cycle, and stepping through the history.
 */
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{
using Window = EditorWindow;

// One user action on one control, and everything the host and the history must see of it.
struct ControlCase
{
    const char* control;
    std::function<void (Window&)> setUp; // before the action, outside what is counted
    std::function<void (Window&)> act;
    // Compared as an exact set: a parameter that is reported but not listed fails the row just as
    // a missing one does.
    std::vector<const char*> changed; // parameters reported to the host
    // A sum, so it can exceed the number of changed parameters: the high-pass drag reports one
    // parameter but expects 2 gestures.
    int gestures;                     // begun and ended, over all parameters
    int notices;                      // non-parameter state notices
    const char* entry;                // the undo entry it leaves; nullptr for none
    std::function<bool (Window&)> check = nullptr; // after the action (settings, layouts)
    // Reached only by rows that name an entry, since the others end before the undo.
    std::function<bool (Window&)> shows = nullptr; // after the undo: the control shows the value
};

// Drags upward from a point 20 pixels below the knob's top edge to 10 pixels above that edge (20 -
// 30 = -10). The default hold of 40 ms is well over the 20 ms up to which a press counts as a slip
// and leaves no entry.
void dragKnob (Window& w, juce::Slider& knob, int holdMs = 40)
{
    const auto centre = knob.getLocalBounds().toFloat().getCentre().withY (20.0f);
    w.drag (knob, centre, centre.translated (0.0f, -30.0f), holdMs);
}

// Takes a pointer to member because the table is built before any window exists; the knob is
// looked up in the row's own window when the action runs.
template <typename Knob>
std::function<void (Window&)> dragOf (Knob MorvaneEditor::*knob)
{
    return [knob] (Window& w) { dragKnob (w, w.editor().*knob); };
}

// Compares the knob with the parameter in the parameter's own units, both read at the time of the
// call. After an undo this fails if the parameter went back but the knob kept the dragged value.
// The tolerance absorbs the difference between the knob's double and the parameter's float.
template <typename Knob>
std::function<bool (Window&)> knobShows (Knob MorvaneEditor::*knob, const char* parameterId)
{
    return [knob, parameterId] (Window& w) {
        return std::abs ((w.editor().*knob).getValue() - w.value (parameterId)) < 1.0e-4;
    };
}

// A JUCE slider keeps its text box as a child Label, so the first such child is the value box;
// nullptr when the slider has none.
juce::Label* valueBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// Gives the point on the map where an object is drawn, for a zero-based index: 2 stands for object
// 3. The positions are refreshed first because the map keeps its own copy of azimuth and distance,
// and a stale copy would put the press beside the dot.
juce::Point<float> objectDot (Window& w, int objectIndex)
{
    auto& editor = w.editor();
    editor.refreshObjectPositions();
    const auto& object = editor.spatialMap.objects[(size_t) objectIndex];
    return editor.spatialMap.objectToScreen (object.azimuth, object.distance);
}

// Parameter names count objects from 1, so index 0 writes "object1_enabled".
void enableObject (Window& w, int objectIndex)
{
    w.parameter ("object" + juce::String (objectIndex + 1) + "_enabled").setValueNotifyingHost (1.0f);
}

// Finds the high-pass handle at half the graph's height. The graph is given the current parameter
// values first, so that the x position is worked out from the same frequencies that the press will
// meet.
juce::Point<float> highPassHandle (Window& w)
{
    auto& graph = w.editor().filterGraph;
    graph.setFrequencies (w.value ("filterHP"), w.value ("filterLP"));
    return { graph.frequencyToX (w.value ("filterHP")), (float) graph.getHeight() * 0.5f };
}

// Finds a knob in the drawer by its place from the top, 0 being the topmost, because the search
// goes by component type and not by name. getY is relative to the direct parent, so the order is
// only meaningful among knobs that share one. An index outside the list gives nullptr, which the
// caller has to check.
juce::Slider* drawerKnob (Window& w, int offsetIndex)
{
    std::vector<juce::Slider*> knobs;
    // A std::function rather than auto, because the lambda calls itself by name to reach sliders
    // at any depth.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                knobs.push_back (slider);
            collect (*child);
        }
    };
    collect (w.editor().globalTapDrawer);
    std::sort (knobs.begin(), knobs.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return juce::isPositiveAndBelow (offsetIndex, (int) knobs.size()) ? knobs[(size_t) offsetIndex] : nullptr;
}

// Values stand in the order of ControlCase's fields. An empty {} for a callback makes an empty
// std::function, which the test skips; an empty {} for the changed parameters is a real
// expectation that none is reported.
const ControlCase controlCases[] = {
    // Knobs: a mouse drag of more than 20 ms.
    { "INPUT drag", {}, dragOf (&MorvaneEditor::inputGainKnob), { "inputGain" }, 1, 1, "Adjust inputGain", {},
      knobShows (&MorvaneEditor::inputGainKnob, "inputGain") },
    { "TIME drag", {}, dragOf (&MorvaneEditor::delayTimeKnob), { "delayTime" }, 1, 1, "Adjust delayTime", {},
      knobShows (&MorvaneEditor::delayTimeKnob, "delayTime") },
    { "TIME (sync) drag",
      [] (Window& w) {
          // The set-up calls the display refresh itself instead of waiting for one, so that the
          // editor already shows the synced state when the drag starts.
          w.parameter ("tempoSync").setValueNotifyingHost (1.0f);
          w.editor().refreshTempoSyncDisplay();
      },
      dragOf (&MorvaneEditor::noteDivisionKnob), { "noteDivision" }, 1, 1, "Adjust noteDivision" },
    { "FEEDBACK drag", {}, dragOf (&MorvaneEditor::feedbackKnob), { "feedback" }, 1, 1, "Adjust feedback", {},
      knobShows (&MorvaneEditor::feedbackKnob, "feedback") },
    { "DRY/WET drag", {}, dragOf (&MorvaneEditor::dryWetKnob), { "dryWet" }, 1, 1, "Adjust dryWet" },
    { "OUTPUT drag", {}, dragOf (&MorvaneEditor::outputGainKnob), { "outputGain" }, 1, 1, "Adjust outputGain" },
    { "AMOUNT drag", {}, dragOf (&MorvaneEditor::wobbleAmountKnob), { "wobbleAmount" }, 1, 1, "Adjust wobbleAmount" },
    { "MORPH drag", {}, dragOf (&MorvaneEditor::wobbleMorphKnob), { "wobbleMorph" }, 1, 1, "Adjust wobbleMorph" },
    { "AZIMUTH drag", {}, dragOf (&MorvaneEditor::azimuthKnob), { "object1_azimuth" }, 1, 1, "Adjust perObject", {},
      knobShows (&MorvaneEditor::azimuthKnob, "object1_azimuth") },
    { "ELEVATION drag", {}, dragOf (&MorvaneEditor::elevationKnob), { "object1_elevation" }, 1, 1, "Adjust perObject" },
    { "DISTANCE drag", {}, dragOf (&MorvaneEditor::distanceKnob), { "object1_distance" }, 1, 1, "Adjust perObject" },
    { "DOPPLER drag", {}, dragOf (&MorvaneEditor::dopplerKnob), { "object1_dopplerAmount" }, 1, 1, "Adjust perObject" },
    { "PITCH drag", {}, dragOf (&MorvaneEditor::pitchKnob), { "object1_pitchShift" }, 1, 1, "Adjust perObject" },
    { "SPEED drag", {}, dragOf (&MorvaneEditor::speedKnob), { "object1_trajectorySpeed" }, 1, 1, "Adjust perObject", {},
      knobShows (&MorvaneEditor::speedKnob, "object1_trajectorySpeed") },

    // A press of 20 ms or less is a slip: the gesture happens, no entry, no notice.
    { "FEEDBACK short press", {},
      [] (Window& w) {
          // Press and release follow each other at the same point with no wait, so the press stays
          // within the slip limit and the value does not move.
          auto& knob = w.editor().feedbackKnob;
          w.press (knob, { 36.0f, 20.0f });
          w.release (knob, { 36.0f, 20.0f });
      },
      {}, 1, 0, nullptr },

    { "FEEDBACK held without moving", {},
      [] (Window& w) {
          auto& knob = w.editor().feedbackKnob;
          w.press (knob, { 36.0f, 20.0f });
          // 40 ms is past the 20 ms limit. Time and not movement decides here: the row expects an
          // entry and a notice although no parameter changes.
          juce::Thread::sleep (40);
          w.release (knob, { 36.0f, 20.0f });
      },
      {}, 1, 1, "Adjust feedback" },

    // Edits that do not come from a mouse drag count like a drag.
    { "INPUT typed value", {},
      [] (Window& w) { valueBoxOf (w.editor().inputGainKnob)->setText ("-6", juce::sendNotificationSync); },
      { "inputGain" }, 1, 1, "Adjust inputGain",
      [] (Window& w) { return std::abs (w.value ("inputGain") + 6.0f) < 0.05f; },
      knobShows (&MorvaneEditor::inputGainKnob, "inputGain") },
    { "FEEDBACK double-click reset",
      [] (Window& w) { w.parameter ("feedback").setValueNotifyingHost (0.9f); },
      [] (Window& w) { w.doubleClick (w.editor().feedbackKnob); },
      { "feedback" }, 3, 1, "Adjust feedback",
      [] (Window& w) { return w.parameter ("feedback").getValue() == w.parameter ("feedback").getDefaultValue(); },
      knobShows (&MorvaneEditor::feedbackKnob, "feedback") },
    { "DISTANCE arrow key", {},
      [] (Window& w) { ASSERT_TRUE (w.pressKey (w.editor().distanceKnob, juce::KeyPress (juce::KeyPress::upKey))); },
      { "object1_distance" }, 1, 1, "Adjust perObject", {}, knobShows (&MorvaneEditor::distanceKnob, "object1_distance") },

    // Toggles and icon buttons write their parameter in a gesture of their own.
    { "SYNC click", {}, [] (Window& w) { w.click (*w.editor().syncButton); }, { "tempoSync" }, 1, 1, "Toggle Tempo Sync", {},
      [] (Window& w) { return w.editor().syncButton->getToggleState() == (w.value ("tempoSync") > 0.5f); } },
    { "FLT click", {}, [] (Window& w) { w.click (*w.editor().filterToggle); }, { "filterEnabled" }, 1, 1, "Toggle Filter", {},
      [] (Window& w) { return w.editor().filterToggle->getToggleState() == (w.value ("filterEnabled") > 0.5f); } },
    { "MOD click", {}, [] (Window& w) { w.click (*w.editor().modToggle); }, { "wobbleEnabled" }, 1, 1, "Toggle Modulation" },
    { "AIR click", {}, [] (Window& w) { w.click (*w.editor().airToggle); }, { "airAbsorption" }, 1, 1, "Toggle Air Absorption",
      {}, [] (Window& w) { return w.editor().airToggle->getToggleState() == (w.value ("airAbsorption") > 0.5f); } },
    { "dotted click",
      [] (Window& w) {
          // Tempo sync is switched on first, as the note modifiers belong to the synced display.
          w.parameter ("tempoSync").setValueNotifyingHost (1.0f);
          w.editor().refreshTempoSyncDisplay();
      },
      [] (Window& w) { w.click (*w.editor().dottedButton); }, { "syncMode" }, 1, 1, "Change Sync Mode",
      [] (Window& w) { return (int) w.value ("syncMode") == 1 && ! w.editor().tripletButton->getToggleState(); } },
    { "dotted click while dotted is on",
      [] (Window& w) {
          w.parameter ("tempoSync").setValueNotifyingHost (1.0f);
          w.editor().refreshTempoSyncDisplay();
          // The checks of these rows show the coding of syncMode: 1 is dotted, 2 is triplet and 0
          // is neither. convertTo0to1 is needed because setValueNotifyingHost takes a normalised
          // value, not the index.
          auto& syncMode = w.parameter ("syncMode");
          syncMode.setValueNotifyingHost (syncMode.convertTo0to1 (1.0f));
          // The button is set silently, since a notification would run its handler during the
          // set-up. With parameter and button both on dotted, the click has to switch dotted off.
          w.editor().dottedButton->setToggleState (true, juce::dontSendNotification);
      },
      [] (Window& w) { w.click (*w.editor().dottedButton); }, { "syncMode" }, 1, 1, "Change Sync Mode",
      [] (Window& w) {
          // A click on the active modifier falls back to 0 and must leave neither button lit.
          return (int) w.value ("syncMode") == 0 && ! w.editor().dottedButton->getToggleState()
              && ! w.editor().tripletButton->getToggleState();
      } },
    { "triplet click over dotted",
      [] (Window& w) {
          w.parameter ("tempoSync").setValueNotifyingHost (1.0f);
          w.editor().refreshTempoSyncDisplay();
          // Only the button is lit here, syncMode is not written; the check then shows that the
          // triplet click puts the dotted button out.
          w.editor().dottedButton->setToggleState (true, juce::dontSendNotification);
      },
      [] (Window& w) { w.click (*w.editor().tripletButton); }, { "syncMode" }, 1, 1, "Change Sync Mode",
      [] (Window& w) { return (int) w.value ("syncMode") == 2 && ! w.editor().dottedButton->getToggleState(); } },
    { "TRAJECTORY choice", {},
      [] (Window& w) { w.editor().trajectoryBox.setSelectedId (3, juce::sendNotificationSync); },
      { "object1_trajectoryShape" }, 1, 1, "Change Trajectory Shape",
      [] (Window& w) { return (int) w.value ("object1_trajectoryShape") == 2; } },
    { "reverse arrow click", {}, [] (Window& w) { w.click (*w.editor().reverseButton); }, { "object1_trajectoryDirection" }, 1,
      1, "Change Trajectory Direction",
      [] (Window& w) { return w.editor().reverseButton->getToggleState() && ! w.editor().forwardButton->getToggleState(); },
      [] (Window& w) { return w.editor().directionBox.getSelectedId() == 1; } },
    { "input-channel click", {}, [] (Window& w) { w.click (*w.editor().inputChannelButton); }, { "object1_inputChannel" }, 1, 1,
      "Change Input Channel", [] (Window& w) { return (int) w.value ("object1_inputChannel") == 1; },
      [] (Window& w) { return w.editor().inputChannelBox.getSelectedId() == 1; } },
    { "ON click", {}, [] (Window& w) { w.click (*w.editor().enabledToggle); }, { "object1_enabled" }, 1, 0, nullptr },

    // The four setting boxes write the setting and raise the dirty flag; no gesture, no entry.
    { "PROFILE choice", {}, [] (Window& w) { w.editor().hrtfProfileBox.setSelectedId (3, juce::sendNotificationSync); }, {},
      0, 0, nullptr,
      [] (Window& w) { return w.processor->configHrtfProfile == 2 && w.processor->settingsDirty.load(); } },
    { "INPUT box choice", {}, [] (Window& w) { w.editor().inputFormatBox.setSelectedId (1, juce::sendNotificationSync); }, {},
      0, 0, nullptr, [] (Window& w) { return w.processor->configInputFormat == 0 && w.processor->settingsDirty.load(); } },
    { "OUTPUT choice builds the layout at once", [] (Window& w) { w.processor->outputChannelCount = 16; },
      [] (Window& w) { w.editor().outputFormatBox.setSelectedId (3, juce::sendNotificationSync); }, {}, 0, 0, nullptr,
      [] (Window& w) {
          // Combo box ids start at 1, as JUCE keeps 0 for no selection, so id 3 is format 2. The
          // layout is read straight after the choice, with no message loop run in between, so a
          // layout built later would fail the check.
          const auto& active = w.processor->outputLayouts[(size_t) w.processor->activeOutputLayout.load()];
          return w.processor->configOutputFormat == 2 && active.formatId == 2 && w.processor->settingsDirty.load();
      } },

    // Drag surfaces.
    { "map drag of object 3 while object 7 is selected", [] (Window& w) { w.editor().selectObject (6); },
      [] (Window& w) {
          auto& map = w.editor().spatialMap;
          // Index 2 is object 3, which the test has enabled, while the set-up selected index 6.
          // The diagonal move of 30 by 20 pixels changes both azimuth and distance, and the
          // selection must follow the dragged object.
          const auto dot = objectDot (w, 2);
          w.drag (map, dot, dot + juce::Point<float> (30.0f, 20.0f));
      },
      { "object3_azimuth", "object3_distance" }, 2, 0, "Move Object",
      [] (Window& w) { return w.editor().selectedObject == 2; } },
    { "map click that moves nothing", {},
      [] (Window& w) {
          // The same 2 gestures as in the drag are expected, but with no value reported there is
          // nothing to undo and so no entry.
          auto& map = w.editor().spatialMap;
          const auto dot = objectDot (w, 0);
          w.press (map, dot);
          w.release (map, dot);
      },
      {}, 2, 0, nullptr },
    { "filter high-pass drag sideways", {},
      [] (Window& w) {
          // A purely horizontal move, because x stands for frequency on this graph. Only filterHP
          // may be reported, although 2 gestures are counted.
          const auto handle = highPassHandle (w);
          w.drag (w.editor().filterGraph, handle, handle.translated (40.0f, 0.0f));
      },
      { "filterHP" }, 2, 1, "Adjust Filter" },
    { "drawer AZIM drag over the four enabled objects",
      [] (Window& w) {
          w.editor().globalTapDrawer.setOpen (true, false);
          // Switches objects 5 to 12 off and then 1 to 4 on, whatever was enabled before. This
          // fixes the expected set: four azimuths and the drawer's own parameter, which makes the
          // 5 gestures. One more enabled object would break both numbers.
          for (int object = 4; object < 12; ++object)
              w.parameter ("object" + juce::String (object + 1) + "_enabled").setValueNotifyingHost (0.0f);
          for (int object = 0; object < 4; ++object)
              w.parameter ("object" + juce::String (object + 1) + "_enabled").setValueNotifyingHost (1.0f);
      },
      [] (Window& w) {
          auto* knob = drawerKnob (w, 0);
          // A failed ASSERT returns from this callback only; the test body goes on, and its
          // comparisons for the row then fail as well.
          ASSERT_NE (knob, nullptr);
          dragKnob (w, *knob);
      },
      { "object1_azimuth", "object2_azimuth", "object3_azimuth", "object4_azimuth", "globalTapAzimuth" }, 5, 0,
      "Adjust Global Tap" },
    { "filter click that moves nothing", {},
      [] (Window& w) {
          // The handle is computed before the press because the helper also updates the graph's
          // frequencies.
          const auto handle = highPassHandle (w);
          w.press (w.editor().filterGraph, handle);
          w.release (w.editor().filterGraph, handle);
      },
      {}, 2, 0, nullptr },
};

// Adds nothing to EditorTest; it gives these tests a suite name of their own.
class EditorControls : public EditorTest
{
};
} // namespace

TEST_F (EditorControls, EachControlReachesTheHostAndTheHistoryAsItShould)
{
    for (const auto& c : controlCases)
    {
        // Adds the row's name to each failure message. The checks in this loop are EXPECTs, so a
        // failing row does not keep the later ones from running.
        SCOPED_TRACE (c.control);
        Window w;
        // The knob rows act on object 1 and the map drag on object 3, so both are enabled before
        // the row's own set-up, which may still override this.
        enableObject (w, 0);
        enableObject (w, 2);
        if (c.setUp)
            c.setUp (w);
        // The set-up's own changes are a step of their own.
        w.processor->pushConfigSnapshot ("Set-up");
        // Cleared so that the checks of the setting boxes see the flag raised by the action and
        // not by the set-up.
        w.processor->settingsDirty = false;

        // Normalised values in the order of the processor's parameter list, so that
        // getParameterIndex finds them again after the undo. They are taken after the set-up,
        // since that is the state the undo has to return to.
        std::vector<float> before;
        for (auto* parameter : w.processor->getParameters())
            before.push_back (parameter->getValue());
        // Counted after the set-up's snapshot, so an action that leaves one entry shows as exactly
        // one more.
        const auto historySize = w.processor->configHistory.size();
        // Drops what the set-up reported; from here on the host counts the action alone.
        w.host.reset();

        c.act (w);

        std::set<int> expected;
        for (const auto* parameterId : c.changed)
            expected.insert (w.indexOf (parameterId));
        // A set, because a drag may report the same parameter many times and the order of reports
        // does not matter.
        const std::set<int> reported (w.host.changedParameters().begin(), w.host.changedParameters().end());
        EXPECT_EQ (reported, expected);
        // For example, the map drag counts 2, for azimuth and distance, and the drawer drag 5.
        // Begins and ends are compared separately, so a gesture left open shows up.
        EXPECT_EQ (w.host.totalGestureBegins(), c.gestures);
        EXPECT_EQ (w.host.totalGestureEnds(), c.gestures);
        EXPECT_FALSE (w.host.unbalanced);
        EXPECT_EQ (w.host.stateNotices, c.notices);
        if (c.check)
            EXPECT_TRUE (c.check (w));

        // Without an entry of its own the action cannot be undone, and an undo would step back
        // over the set-up instead, so the row ends here.
        if (c.entry == nullptr)
        {
            EXPECT_EQ (w.processor->configHistory.size(), historySize);
            continue;
        }

        EXPECT_EQ (w.processor->configHistory.size(), historySize + 1);
        EXPECT_EQ (w.currentEntryName(), juce::String (c.entry));

        // Undoes through the button, the way a user would, so the button's wiring is tested along
        // with the history.
        w.click (*w.editor().undoButton);
        MessagePump::runFor (80); // a refresh of the controls that follow their parameters
        for (const auto* parameterId : c.changed)
        {
            auto& parameter = w.parameter (parameterId);
            // Both sides are normalised values. Every listed parameter has to return with this
            // single undo, as with the four azimuths of the drawer drag.
            EXPECT_FLOAT_EQ (parameter.getValue(), before[(size_t) parameter.getParameterIndex()]) << parameterId;
        }
        if (c.shows)
            EXPECT_TRUE (c.shows (w)) << "after undo";
    }
}

TEST_F (EditorControls, HpAndLpKnobsLeaveNoEntryAndTwoDragsOfTheObjectLeaveTwo)
{
    Window w;
    const auto historySize = w.processor->configHistory.size();

    // Hidden, but bound: a value through them is an attachment's change only.
    w.editor().filterHPKnob.setValue (400.0, juce::sendNotificationSync);
    // The tolerance allows for rounding on the way through the normalised value.
    EXPECT_NEAR (w.value ("filterHP"), 400.0f, 1.0f);
    EXPECT_EQ (w.processor->configHistory.size(), historySize);

    // Both drags leave an entry of the same name, "Adjust perObject". The count of two shows that
    // they are not merged into one step.
    dragKnob (w, w.editor().azimuthKnob);
    dragKnob (w, w.editor().speedKnob);
    EXPECT_EQ (w.processor->configHistory.size(), historySize + 2);
    EXPECT_EQ (w.currentEntryName(), "Adjust perObject");
}

TEST_F (EditorControls, InputChannelCyclesLeftRightAndBack)
{
    Window w;
    // Three clicks run through the whole cycle and end on 0. The box is compared as well, with an
    // id one above the channel because combo box ids start at 1.
    const int expected[] = { 1, 2, 0 };
    for (const auto channel : expected)
    {
        w.click (*w.editor().inputChannelButton);
        EXPECT_EQ ((int) w.value ("object1_inputChannel"), channel);
        EXPECT_EQ (w.editor().inputChannelBox.getSelectedId(), channel + 1);
    }
}

TEST_F (EditorControls, UndoAndRedoButtonsAndKeysStepThroughTheHistory)
{
    Window w;
    // Two clicks give three states with filterEnabled at 0, 1 and 0. The rest of the test moves
    // among them, and the value tells which one is current.
    w.click (*w.editor().filterToggle);
    w.click (*w.editor().filterToggle);
    // The newest state is current, so there is nothing to redo.
    EXPECT_FALSE (w.editor().redoButton->isEnabled());

    w.click (*w.editor().undoButton);
    EXPECT_EQ (w.value ("filterEnabled"), 1.0f);
    EXPECT_TRUE (w.editor().redoButton->isEnabled());

    EXPECT_TRUE (w.editor().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (w.value ("filterEnabled"), 0.0f);
    // The second undo has reached the oldest state.
    EXPECT_FALSE (w.editor().undoButton->isEnabled());

    EXPECT_TRUE (w.editor().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (w.value ("filterEnabled"), 1.0f);
    // With Alt added the shortcut is not consumed, so JUCE can offer the key to other components.
    EXPECT_FALSE (w.editor().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0)));

    // Also shows that the refused key changed nothing: had it undone a step, this redo would give
    // 1 and not 0.
    w.click (*w.editor().redoButton);
    EXPECT_EQ (w.value ("filterEnabled"), 0.0f);
}
