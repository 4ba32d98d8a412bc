/*
 * Checks that a timer tick brings the editor in line with a processor that was changed elsewhere.
 * The tests change parameters or settings, call timerCallback themselves and then compare the
 * controls with the processor, so nothing depends on real time. The tick also works in the other
 * direction: it moves the algorithm setting into the class of the active output format. Further
 * tests cover the map, trajectories, dimming, a text field in use, the undo keys and keyboard
 * focus.
 */
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"
#include "engine/OutputFormatTable.h"
#include "engine/SpatializationAlgorithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Window = EditorWindow;

// Format ids serve as indexes into outputFormats and as positions in the OUTPUT box, while the
// box's item ids are one higher.
constexpr int stereoFormat = 1;
constexpr int surround71Format = 6;
// The last stereo mode; with firstStereoMode the cases below touch both ends of that class.
constexpr int blumlein = AlgorithmIds::lastStereoMode;

// Takes the parameter tree and not a window, so it also works on a processor that has no editor.
// The id must exist, as getParameter returns null for an unknown one.
void setPlain (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool isOn (Window& w, const char* parameterId)
{
    return w.value (parameterId) > 0.5f;
}

// One control and whether it shows the part of the processor's state it stands for.
struct ShownState
{
    const char* control;
    // Returns the result instead of asserting it, so the calling test can name both the control
    // and the change in its message.
    std::function<bool (Window&)> shows;
};

// Each entry reads the control and the processor at the moment of the call, so one table serves
// after all the changes below. Where a box is compared by id, the id is one above the value:
// trajectory shape 3 expects id 4. The direction arrows are expected for shapes above 0.
const ShownState shownStates[] = {
    { "PROFILE", [] (Window& w) { return w.editor().hrtfProfileBox.getSelectedItemIndex() == w.processor->configHrtfProfile.load(); } },
    { "OUTPUT", [] (Window& w) { return w.editor().outputFormatBox.getSelectedItemIndex() == w.processor->configOutputFormat.load(); } },
    { "INPUT", [] (Window& w) { return w.editor().inputFormatBox.getSelectedItemIndex() == w.processor->configInputFormat.load(); } },
    { "input channel button",
      [] (Window& w) { return w.editor().inputChannelButton->isVisible() == (w.processor->configInputFormat.load() == 1); } },
    { "RECEIVE", [] (Window& w) { return w.editor().receiveToggle->getToggleState() == w.processor->oscReceiveEnabled; } },
    { "receive port",
      [] (Window& w) { return w.editor().receivePortField.getText() == juce::String (w.processor->oscReceivePort); } },
    { "SEND", [] (Window& w) { return w.editor().sendToggle->getToggleState() == w.processor->oscSendEnabled; } },
    { "send IP", [] (Window& w) { return w.editor().sendAddressField.getText() == w.processor->oscSendIP; } },
    { "send port", [] (Window& w) { return w.editor().sendPortField.getText() == juce::String (w.processor->oscSendPort); } },
    { "drawer open", [] (Window& w) { return w.editor().globalTapDrawer.open == w.processor->globalDrawerOpen; } },
    { "MOD", [] (Window& w) { return w.editor().modToggle->getToggleState() == isOn (w, "wobbleEnabled"); } },
    { "AMOUNT", [] (Window& w) { return w.editor().wobbleAmountKnob.isEnabled() == isOn (w, "wobbleEnabled"); } },
    { "FLT", [] (Window& w) { return w.editor().filterToggle->getToggleState() == isOn (w, "filterEnabled"); } },
    { "AIR", [] (Window& w) { return w.editor().airToggle->getToggleState() == isOn (w, "airAbsorption"); } },
    { "SYNC", [] (Window& w) { return w.editor().syncButton->getToggleState() == isOn (w, "tempoSync"); } },
    { "TRAJECTORY",
      [] (Window& w) { return w.editor().trajectoryBox.getSelectedId() == (int) w.value ("object1_trajectoryShape") + 1; } },
    { "direction arrows",
      [] (Window& w) { return w.editor().forwardButton->isVisible() == (w.value ("object1_trajectoryShape") > 0.0f); } },
    { "object panel dimming", [] (Window& w) { return w.editor().azimuthKnob.isEnabled() == isOn (w, "object1_enabled"); } },
    { "preset",
      [] (Window& w) {
          return w.editor().presetButton.getButtonText() == w.processor->getPresetNames()[w.processor->currentPresetIndex];
      } },
    { "filter graph",
      [] (Window& w) {
          const auto& graph = w.editor().filterGraph;
          return std::abs (graph.highPassFrequency - w.value ("filterHP")) < 0.02f
              && std::abs (graph.lowPassQ - w.value ("filterLPQ")) < 0.002f;
      } },
};

// Settings and parameters that differ from a new processor's in every control above.
void changeEverything (MorvaneProcessor& processor)
{
    // All of this goes straight into the processor, so no editor control takes part in the change.
    processor.configHrtfProfile = 3;
    processor.configOutputFormat = stereoFormat;
    processor.configInputFormat = 0;
    processor.globalDrawerOpen = true;
    auto& parameters = processor.parameters;
    // The switches are flipped from their current value, 1 - 0 or 1 - 1, so they differ whatever
    // their defaults are.
    for (const auto* parameterId : { "wobbleEnabled", "filterEnabled", "airAbsorption", "tempoSync" })
        setPlain (parameters, parameterId, 1.0f - parameters.getRawParameterValue (parameterId)->load());
    setPlain (parameters, "object1_trajectoryShape", 3.0f);
    setPlain (parameters, "object1_enabled", 1.0f - parameters.getRawParameterValue ("object1_enabled")->load());
    setPlain (parameters, "filterHP", 240.0f);
    setPlain (parameters, "filterLPQ", 2.5f);
}

// Ways the processor's state changes behind the editor's back; each leaves the editor showing
// another state than the one it brings.
struct StateChange
{
    const char* name;
    std::function<void (Window&)> apply;
};

const StateChange stateChanges[] = {
    { "host state restore",
      [] (Window& w) {
          // A second processor writes the state, so the changes reach the tested one as a single
          // serialized block and are unknown to it before.
          MorvaneProcessor other (false);
          changeEverything (other);
          other.currentPresetIndex = other.presets.size() - 1;
          other.oscReceiveEnabled = true;
          other.oscReceivePort = 9123;
          other.oscSendIP = "10.1.2.3";
          other.oscSendPort = 9234;
          juce::MemoryBlock state;
          other.getStateInformation (state);
          w.processor->setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "undo",
      [] (Window& w) {
          changeEverything (*w.processor);
          // Undo needs an entry to step back from. The tick that follows makes the editor show the
          // changed state, so the final tick has to bring the controls back.
          w.processor->pushConfigSnapshot ("Change Everything");
          w.editor().timerCallback();
          w.processor->undo();
      } },
    { "preset load",
      [] (Window& w) {
          // Leaves the profile at 3, so the search below stops at a preset with another one. With
          // an equal profile the PROFILE check would pass even if the box were not refreshed.
          changeEverything (*w.processor);
          w.editor().timerCallback();
          // The first factory preset whose profile differs from the one now shown.
          for (int index = 0; index < w.processor->presets.size(); ++index)
              if (w.processor->presets.getReference (index).hrtfProfile != w.processor->configHrtfProfile.load())
              {
                  w.processor->loadPreset (index);
                  return;
              }
          // Reached when no preset qualifies; without a failure the case would pass with nothing
          // loaded.
          ADD_FAILURE() << "every preset has the profile now shown";
      } },
};

class EditorRefresh : public EditorTest
{
};
} // namespace

TEST_F (EditorRefresh, EveryControlShowsTheStateThatARestoreAnUndoOrAPresetBrings)
{
    for (const auto& change : stateChanges)
    {
        Window w;
        // Settles the new editor, so the tick after the change has to deal with that change alone.
        w.editor().timerCallback();
        change.apply (w);
        w.editor().timerCallback();
        for (const auto& state : shownStates)
            EXPECT_TRUE (state.shows (w)) << state.control << " after: " << change.name;
    }
}

namespace
{
// The active format's class decides what the header shows and which algorithms the setting may hold.
struct FormatClassCase
{
    const char* name;
    int formatId;
    int algorithmBefore;
    int algorithmAfter;
    bool algorithmBoxShown, algorithmBoxEnabled, profileShown;
};

// An algorithm outside the active format's class is replaced: constantPower on Stereo becomes
// firstStereoMode, and firstStereoMode on 7.1 becomes constantPower. One that is already inside,
// such as vbip on 7.1, stays. Ambisonic and binaural formats leave the setting as it is, so
// Blumlein is still there on a return to Stereo.
const FormatClassCase formatClassCases[] = {
    { "speaker algorithm on Stereo", OutputFormatIds::stereo, AlgorithmIds::constantPower, AlgorithmIds::firstStereoMode, true, true, false },
    { "stereo mode on 7.1", surround71Format, AlgorithmIds::firstStereoMode, AlgorithmIds::constantPower, true, true, false },
    { "VBIP stays on 7.1", surround71Format, AlgorithmIds::vbip, AlgorithmIds::vbip, true, true, false },
    { "Blumlein stays on Stereo", OutputFormatIds::stereo, blumlein, blumlein, true, true, false },
    { "ambisonic leaves the setting", OutputFormatIds::firstAmbisonic, blumlein, blumlein, true, false, false },
    { "binaural shows the profile", OutputFormatIds::binaural, blumlein, blumlein, false, false, true },
};
} // namespace

TEST_F (EditorRefresh, TheActiveFormatsClassKeepsTheAlgorithmInsideIt)
{
    for (const auto& c : formatClassCases)
    {
        SCOPED_TRACE (c.name);
        Window w;
        auto& editor = w.editor();
        // A bus of 16 channels has room for each format in the table, so its width does not affect
        // the result.
        w.processor->outputChannelCount = 16;
        // The setting records which format is chosen, and applyOutputFormat makes it the active
        // one. Both are needed here, because the tick goes by the active format.
        w.processor->configOutputFormat = c.formatId;
        w.processor->applyOutputFormat (c.formatId);
        w.processor->configAlgorithm = c.algorithmBefore;
        editor.timerCallback();

        EXPECT_EQ (w.processor->configAlgorithm.load(), c.algorithmAfter);
        EXPECT_EQ (editor.algorithmBox.isVisible(), c.algorithmBoxShown);
        EXPECT_EQ (editor.hrtfProfileBox.isVisible(), c.profileShown);
        if (c.algorithmBoxShown)
            EXPECT_EQ (editor.algorithmBox.isEnabled(), c.algorithmBoxEnabled);
        if (c.algorithmBoxEnabled)
            EXPECT_EQ (editor.algorithmBox.getSelectedId(), c.algorithmAfter + 1);
        // A disabled box shows a fixed text and not the stored algorithm, which is why the
        // selected id is compared just for an enabled box.
        if (c.algorithmBoxShown && ! c.algorithmBoxEnabled)
            EXPECT_EQ (editor.algorithmBox.getText(), "Ambisonics Encode");
    }
}

TEST_F (EditorRefresh, OutputItemsWiderThanTheBusStayListedButDisabled)
{
    Window w;
    w.processor->outputChannelCount = 2;
    w.editor().timerCallback();
    // The expectation comes from the format table itself, so a format added there is covered
    // without a change here.
    for (int formatId = 0; formatId < numOutputFormats; ++formatId)
        EXPECT_EQ (w.editor().outputFormatBox.isItemEnabled (formatId + 1), outputFormats[(size_t) formatId].channels <= 2)
            << outputFormats[(size_t) formatId].name;
    // Items are disabled and not removed, which keeps each item's position equal to its format id.
    EXPECT_EQ (w.editor().outputFormatBox.getNumItems(), numOutputFormats);

    w.processor->outputChannelCount = 8;
    w.editor().timerCallback();
    // 7.1 needs eight channels, so the wider bus makes its item available again at the next tick.
    EXPECT_TRUE (w.editor().outputFormatBox.isItemEnabled (surround71Format + 1));
}

TEST_F (EditorRefresh, UndoToAnotherFormatClassKeepsTheAlgorithmItBringsBack)
{
    // Stereo with Blumlein, then 7.1 chosen in the OUTPUT box: the tick moves the algorithm
    // into the speaker class. Undo brings Stereo and Blumlein back while 7.1 is still active.
    Window w;
    w.processor->outputChannelCount = 8;
    w.processor->configOutputFormat = stereoFormat;
    w.processor->applyOutputFormat (stereoFormat);
    w.processor->configAlgorithm = blumlein;
    w.processor->pushConfigSnapshot ("Stereo");
    w.editor().timerCallback();

    // A synchronous notification runs the box's handler before the call returns, so the tick on
    // the next line already meets the new choice.
    w.editor().outputFormatBox.setSelectedItemIndex (surround71Format, juce::sendNotificationSync);
    w.editor().timerCallback();
    ASSERT_EQ (w.processor->configAlgorithm.load(), AlgorithmIds::constantPower);
    // Pushed after the tick, so this entry holds 7.1 together with constantPower and differs from
    // the "Stereo" entry in both.
    w.processor->pushConfigSnapshot ("7.1");

    w.processor->undo();
    // Two ticks, because the format and the algorithm may not settle in the same one: measured
    // against a still active 7.1, Blumlein would be outside the class and replaced by
    // constantPower.
    for (int tick = 0; tick < 2; ++tick)
        w.editor().timerCallback();
    EXPECT_EQ (w.processor->configOutputFormat.load(), stereoFormat);
    EXPECT_EQ (w.processor->configAlgorithm.load(), blumlein);
    EXPECT_EQ (w.editor().algorithmBox.getSelectedId(), blumlein + 1);
}

TEST_F (EditorRefresh, LevelsAndObjectPositionsReachTheMap)
{
    Window w;
    auto& map = w.editor().spatialMap;
    const auto clockBefore = map.animationTime;
    // Index 2 in the levels and in the map's objects is the object whose parameters are named
    // object3.
    w.processor->tapLevels[2] = 0.5f;
    setPlain (w.processor->parameters, "object3_azimuth", -75.0f);
    setPlain (w.processor->parameters, "object3_distance", 0.4f);

    w.editor().timerCallback();
    EXPECT_NEAR (map.levels[2], 0.35f, 1.0e-6f) << "0.7 of the new level, 0.3 of the last";
    // The clock advances by a fixed thirtieth for each tick and not by the time that passed, which
    // is why two calls in quick succession still give an exact figure.
    EXPECT_NEAR (map.animationTime - clockBefore, 1.0f / 30.0f, 1.0e-6f);
    EXPECT_NEAR (map.objects[2].azimuth, -75.0f, 0.01f);
    EXPECT_NEAR (map.objects[2].distance, 0.4f, 0.001f);
    w.editor().timerCallback();
    // The smoothing goes on from the last result: 0.7 * 0.5 + 0.3 * 0.35 = 0.455.
    EXPECT_NEAR (map.levels[2], 0.455f, 1.0e-6f);

    // Hidden: positions still follow, levels and the clock hold.
    w.editor().setVisible (false);
    const auto clockHidden = map.animationTime;
    // Had the hidden editor gone on smoothing, this level would give 0.7 * 1.0 + 0.3 * 0.455 =
    // 0.8365 at the next tick.
    w.processor->tapLevels[2] = 1.0f;
    setPlain (w.processor->parameters, "object3_azimuth", 30.0f);
    w.editor().timerCallback();
    EXPECT_NEAR (map.levels[2], 0.455f, 1.0e-6f);
    EXPECT_EQ (map.animationTime, clockHidden);
    EXPECT_NEAR (map.objects[2].azimuth, 30.0f, 0.01f);
}

TEST_F (EditorRefresh, AnObjectOnATrajectoryMovesOnTheMapAsTheEngineMovesIt)
{
    Window w;
    auto& processor = *w.processor;
    setPlain (processor.parameters, "object1_enabled", 1.0f);
    setPlain (processor.parameters, "object1_trajectoryShape", 2.0f); // Circle
    setPlain (processor.parameters, "object1_trajectorySpeed", 2.0f);
    processor.prepareToPlay (48000.0, 512);
    // processBlock reads its input from and writes its output to the same buffer, so it needs as
    // many channels as the larger of the two sides.
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    // Eight blocks of 512 samples are 4096 samples, about 85 ms at 48 kHz. That is the time the
    // trajectory has to move between two looks at the map. The input is silent, as just the motion
    // matters.
    const auto render = [&] {
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    };

    render();
    w.editor().timerCallback();
    // A copy, so the next tick cannot change it before the two positions are compared.
    const auto first = w.editor().spatialMap.objects[0];
    // No audio is processed between the tick and this line, so the map and the engine must agree
    // exactly.
    EXPECT_EQ (first.azimuth, processor.getObjectPosition (0).azimuth);
    render();
    w.editor().timerCallback();
    const auto second = w.editor().spatialMap.objects[0];
    EXPECT_EQ (second.azimuth, processor.getObjectPosition (0).azimuth);
    // The two differences are added, so a movement in either coordinate counts, whichever part of
    // the path the object is on.
    EXPECT_GT (std::abs (second.azimuth - first.azimuth) + std::abs (second.distance - first.distance), 0.1f);
    processor.releaseResources();
}

TEST_F (EditorRefresh, TurningTheSelectedObjectOffDimsItsControlsButNotItsOnToggle)
{
    Window w;
    auto& editor = w.editor();
    // Both states are set in turn, so at least one of the two is a change from the state the
    // window opened with.
    for (const auto enabled : { 1.0f, 0.0f })
    {
        setPlain (w.processor->parameters, "object1_enabled", enabled);
        editor.timerCallback();
        const auto on = enabled > 0.5f;
        // The casts give the list one element type, as the controls are of different classes.
        for (auto* control : { static_cast<juce::Component*> (&editor.azimuthKnob), static_cast<juce::Component*> (&editor.speedKnob),
                               static_cast<juce::Component*> (&editor.trajectoryBox),
                               static_cast<juce::Component*> (editor.inputChannelButton.get()) })
        {
            EXPECT_EQ (control->isEnabled(), on);
            EXPECT_NEAR (control->getAlpha(), on ? 1.0f : 0.3f, 0.01f);
        }
        EXPECT_NEAR (editor.azimuthCaption.getAlpha(), on ? 1.0f : 0.3f, 0.01f);
        // The ON toggle has to stay usable while the object is off, otherwise it could not turn
        // the object on again.
        EXPECT_TRUE (editor.enabledToggle->isEnabled());
        EXPECT_EQ (editor.enabledToggle->getAlpha(), 1.0f);
    }
}

TEST_F (EditorRefresh, TheReceivePortFieldKeepsWhatIsTypedUntilItCloses)
{
    Window w;
    auto& field = w.editor().receivePortField;
    field.showEditor();
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    // The text is set without a notification, so it stands for typing that is not yet confirmed.
    field.getCurrentTextEditor()->setText ("90", false);
    w.processor->oscReceivePort = 9555;
    w.editor().timerCallback();
    // The new port arrived while the field was being edited, and the tick must not write it over
    // the typed text.
    EXPECT_EQ (field.getCurrentTextEditor()->getText(), "90");

    // Passing true discards the typed text instead of committing it.
    field.hideEditor (true);
    // Set again, so the check below does not depend on what closing the field did to the port.
    w.processor->oscReceivePort = 9555;
    w.editor().timerCallback();
    EXPECT_EQ (field.getText(), "9555");
}

//==================================================================================================
namespace
{
// The key codes and modifiers the platforms send for the undo keys and their neighbours.
struct KeyCase
{
    const char* name;
    int keyCode;
    int modifiers;
    int historyStep; // -1 undo, +1 redo, 0 not taken
};

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// Ctrl+Alt+Z makes sure that an additional modifier is not ignored, and Ctrl+Y that it is not
// taken as a second redo key.
const KeyCase keyCases[] = {
    { "Ctrl+Z on X11", 'z', ctrl, -1 },
    { "Ctrl+Z on Windows", 'Z', ctrl, -1 },
    { "Ctrl+Shift+Z on X11", 'z', ctrl | shift, 1 },
    { "Ctrl+Shift+Z on Windows", 'Z', ctrl | shift, 1 },
    { "Ctrl+Alt+Z", 'z', ctrl | alt, 0 },
    { "Z alone", 'z', 0, 0 },
    { "Ctrl+Y", 'y', ctrl, 0 },
};
} // namespace

TEST_F (EditorRefresh, UndoKeysReachTheFocusedEditorWithEitherCase)
{
    for (const auto& key : keyCases)
    {
        Window w;
        // Three entries with the middle one current: both keys have a step to take.
        w.click (*w.editor().filterToggle);
        // The second click returns the filter to its first state, so the middle entry differs from
        // both of its neighbours. A step either way therefore changes the filter's value, and a
        // key that is not taken leaves it alone.
        w.click (*w.editor().filterToggle);
        w.processor->undo();
        const auto before = w.processor->configHistory.getIndex();
        const auto filterBefore = w.value ("filterEnabled");

        // The result must be true for keys that the editor does not take as well, so it says
        // nothing about whether a step was made; the history index shows that.
        ASSERT_TRUE (w.pressKey (w.editor(), juce::KeyPress (key.keyCode, juce::ModifierKeys (key.modifiers), 0))) << key.name;
        EXPECT_EQ (w.processor->configHistory.getIndex(), before + key.historyStep) << key.name;
        EXPECT_EQ (w.value ("filterEnabled") != filterBefore, key.historyStep != 0) << key.name;
    }
}

TEST_F (EditorRefresh, AClickOnTheWindowGivesItTheKeysAndItsUndoButtonsHaveTooltips)
{
    Window w;
    auto& editor = w.editor();
    // The focus starts in a text field, so the editor cannot pass the check below by having had it
    // all along.
    editor.receivePortField.grabKeyboardFocus();
    const juce::Point<float> blankHeaderSpot { 200.0f, 44.0f };
    // Guards the spot itself: if a control were placed there later, it would receive the click and
    // the test would no longer be about the bare window.
    ASSERT_EQ (editor.getComponentAt (blankHeaderSpot.toInt()), &editor);
    w.press (editor, blankHeaderSpot);
    w.release (editor, blankHeaderSpot);
    // With false the question is about the editor itself, so focus held by one of its children
    // would not pass.
    EXPECT_TRUE (editor.hasKeyboardFocus (false));

    // As a child of the editor the tooltip window draws inside it and does not open a desktop
    // window of its own.
    EXPECT_EQ (editor.tooltipWindow.getParentComponent(), &editor);
    EXPECT_EQ (editor.undoButton->getTooltip(), "Undo");
    EXPECT_EQ (editor.redoButton->getTooltip(), "Redo");
}
