/*
 * Checks undo and redo of the processor's configuration. pushConfigSnapshot appends a named copy
 * of the parameters, settings and preset index to configHistory, and undo and redo move its index
 * and apply the entry found there. Applying an entry raises settingsDirty, while a move with
 * nowhere to go leaves it alone. Pushes are refused while loadingState or restoringSnapshot is
 * set, so that applying a state cannot record itself as a new step.
 */
#include "unit/ProcessorSettingsAccess.h"

#include <gtest/gtest.h>

using namespace PluginStateHelpers;

namespace
{
class UndoHistory : public ::testing::Test
{
protected:
    // Position 0 is the oldest entry still kept.
    juce::String nameAt (int position) const
    {
        return processor.configHistory.getSnapshot (position).getProperty ("_transactionName").toString();
    }

    // Must stay above the processor: members are built in this order and destroyed in reverse, so
    // JUCE is up for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MorvaneProcessor processor { false };
};

// Stands in for the editor, whose controls push a step when their parameter changes.
struct PushingListener : juce::AudioProcessorValueTreeState::Listener
{
    // Keeps a reference and registers itself, so it must be destroyed before the processor.
    PushingListener (MorvaneProcessor& p, const juce::String& id) : processor (p), parameterId (id)
    {
        processor.parameters.addParameterListener (parameterId, this);
    }

    ~PushingListener() override { processor.parameters.removeParameterListener (parameterId, this); }

    void parameterChanged (const juce::String&, float) override
    {
        // Counted before the push, so a test can tell a refused push from a callback that never
        // came.
        ++calls;
        processor.pushConfigSnapshot ("Change");
    }

    MorvaneProcessor& processor;
    juce::String parameterId;
    int calls = 0;
};

TEST_F (UndoHistory, StartsEmptyAndIgnoresMovesThen)
{
    // An index of -1 means that there is no current entry.
    EXPECT_EQ (processor.configHistory.getIndex(), -1);
    EXPECT_EQ (processor.configHistory.size(), 0);

    processor.undo();
    processor.redo();

    EXPECT_EQ (processor.configHistory.getIndex(), -1);
    EXPECT_FALSE (processor.settingsDirty);
}

TEST_F (UndoHistory, FiftyOnePushesKeepTheNewestFifty)
{
    // Runs from 0 to 50 inclusive, one push more than fits, so entry "0" drops out and "1" becomes
    // the oldest.
    for (int i = 0; i <= ConfigHistory::maxSnapshots; ++i)
        processor.pushConfigSnapshot (juce::String (i));

    EXPECT_EQ (processor.configHistory.size(), ConfigHistory::maxSnapshots);
    EXPECT_EQ (processor.configHistory.getIndex(), ConfigHistory::maxSnapshots - 1);
    EXPECT_EQ (nameAt (0), "1");
    EXPECT_EQ (nameAt (ConfigHistory::maxSnapshots - 1), "50");

    int undos = 0;
    while (processor.configHistory.canUndo())
    {
        processor.undo();
        ++undos;
    }

    // Fifty entries allow only 49 undos, because the oldest one is a state to land on and has
    // nothing before it.
    EXPECT_EQ (undos, ConfigHistory::maxSnapshots - 1);
    EXPECT_EQ (processor.configHistory.getIndex(), 0);
}

TEST_F (UndoHistory, PushAfterUndoDropsTheRedoEntries)
{
    processor.pushConfigSnapshot ("A");
    processor.pushConfigSnapshot ("B");
    processor.pushConfigSnapshot ("C");
    // Two undos move the index from C back to A. The push then drops B and C and puts D at
    // position 1.
    processor.undo();
    processor.undo();
    processor.pushConfigSnapshot ("D");

    ASSERT_EQ (processor.configHistory.size(), 2);
    EXPECT_EQ (processor.configHistory.getIndex(), 1);
    EXPECT_EQ (nameAt (0), "A");
    EXPECT_EQ (nameAt (1), "D");
    EXPECT_FALSE (processor.configHistory.canRedo());

    // The undos above raised the flag, so it is cleared to show that a redo at the newest entry
    // does nothing.
    processor.settingsDirty = false;
    processor.redo();
    EXPECT_EQ (processor.configHistory.getIndex(), 1);
    EXPECT_FALSE (processor.settingsDirty);
}

TEST_F (UndoHistory, UndoAndRedoRestoreParametersSettingsAndPresetIndex)
{
    juce::Random random (5);

    changeEveryParameter (processor, random);
    // The values are algorithm, HRTF profile, output format and input format, in that order.
    setSettings (processor, { 3, 2, 11, 0 });
    processor.currentPresetIndex = 3;
    processor.pushConfigSnapshot ("A");
    const auto valuesA = parameterValuesOf (processor);

    changeEveryParameter (processor, random);
    setSettings (processor, { 9, 5, 1, 1 });
    processor.currentPresetIndex = 8;
    processor.pushConfigSnapshot ("B");
    const auto valuesB = parameterValuesOf (processor);
    // If both entries held the same values, the checks after undo and redo would prove nothing.
    ASSERT_NE (valuesA, valuesB);

    // Changes after the last push belong to no entry; undo goes back to A all the same.
    changeEveryParameter (processor, random);
    processor.settingsDirty = false;

    // The index stands on B, so undo applies A even though the live values no longer match B. The
    // unpushed changes are lost, and the redo below brings back B as it was pushed.
    processor.undo();
    EXPECT_EQ (parameterValuesOf (processor), valuesA);
    EXPECT_EQ (settingsOf (processor), (Settings { 3, 2, 11, 0 }));
    EXPECT_EQ (processor.currentPresetIndex, 3);
    // Reads and clears the flag in one go, so the next undo is judged on its own.
    EXPECT_TRUE (processor.settingsDirty.exchange (false));
    // The flag has to drop again after the undo, or later pushes would be refused.
    EXPECT_FALSE (processor.restoringSnapshot);

    // Undo at the oldest entry changes nothing and reports nothing.
    processor.undo();
    EXPECT_EQ (processor.configHistory.getIndex(), 0);
    EXPECT_FALSE (processor.settingsDirty);

    processor.redo();
    EXPECT_EQ (parameterValuesOf (processor), valuesB);
    EXPECT_EQ (settingsOf (processor), (Settings { 9, 5, 1, 1 }));
    EXPECT_EQ (processor.currentPresetIndex, 8);
    EXPECT_TRUE (processor.settingsDirty);
}

TEST_F (UndoHistory, EntriesStayApartFromTheLiveParameters)
{
    // setValueNotifyingHost takes a value from 0 to 1, hence the conversion from the parameter's
    // own range.
    auto* delay = processor.parameters.getParameter ("delayTime");
    delay->setValueNotifyingHost (delay->convertTo0to1 (100.0f));
    processor.pushConfigSnapshot ("A");
    delay->setValueNotifyingHost (delay->convertTo0to1 (900.0f));
    processor.pushConfigSnapshot ("B");

    processor.undo();
    // A ValueTree is a handle to shared data. If undo had made entry A the live tree without
    // copying it, this 1500 would be written into the entry and the last undo would not return to
    // 100.
    delay->setValueNotifyingHost (delay->convertTo0to1 (1500.0f));
    processor.redo();
    processor.undo();

    EXPECT_NEAR (processor.parameters.getRawParameterValue ("delayTime")->load(), 100.0f, 1.0e-3f);
    const auto& entry = processor.configHistory.getSnapshot (0);
    EXPECT_NEAR ((float) entry.getChildWithProperty ("id", "delayTime").getProperty ("value"), 100.0f, 1.0e-3f);
}

TEST_F (UndoHistory, NothingIsPushedWhileASnapshotIsAppliedOrAStateRestored)
{
    auto* feedback = processor.parameters.getParameter ("feedback");
    feedback->setValueNotifyingHost (0.1f);
    processor.pushConfigSnapshot ("A");
    feedback->setValueNotifyingHost (0.9f);
    processor.pushConfigSnapshot ("B");

    {
        // The inner scope removes the listener before the manual pushes and the restore below.
        PushingListener listener (processor, "feedback");
        processor.undo();
        processor.redo();
        // The two entries differ in feedback, 0.1 against 0.9, so undo and redo each trigger one
        // callback, and both pushes from it must be refused.
        EXPECT_EQ (listener.calls, 2);
    }

    EXPECT_EQ (processor.configHistory.size(), 2);
    EXPECT_EQ (processor.configHistory.getIndex(), 1);

    // Sets each flag by hand in turn, to show that either one alone blocks a push.
    processor.loadingState = true;
    processor.pushConfigSnapshot ("during a restore");
    processor.loadingState = false;
    processor.restoringSnapshot = true;
    processor.pushConfigSnapshot ("during an undo");
    processor.restoringSnapshot = false;
    EXPECT_EQ (processor.configHistory.size(), 2);

    // A restore neither clears the history nor adds to it.
    restoreState (processor, saveState (processor));
    EXPECT_EQ (processor.configHistory.size(), 2);
}

TEST_F (UndoHistory, SnapshotCarriesTheSettingsAndTheNameInOrder)
{
    setSettings (processor, { 6, 1, 4, 0 });
    processor.currentPresetIndex = 12;
    processor.pushConfigSnapshot ("Toggle Filter");

    const auto& snapshot = processor.configHistory.getSnapshot (0);
    EXPECT_EQ (snapshot.getType().toString(), "Parameters");
    EXPECT_EQ (snapshot.getNumChildren(), ParameterLayout::numParameters);

    const char* names[] = { "_configAlgorithm", "_configHrtfProfile", "_configOutputFormat",
                            "_configInputFormat", "_presetIndex", "_transactionName" };
    const juce::var values[] = { 6, 1, 4, 0, 12, "Toggle Filter" };

    // Stops here on a wrong count, so the loop below does not ask for properties that are not
    // there.
    ASSERT_EQ (snapshot.getNumProperties(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (snapshot.getPropertyName (i).toString(), names[i]);
        EXPECT_EQ (snapshot.getProperty (names[i]), values[i]) << names[i];
    }
}

TEST_F (UndoHistory, StateSavedAfterAnUndoCarriesTheSnapshotPropertiesWhichARestoreIgnores)
{
    setSettings (processor, { 4, 0, 4, 1 });
    processor.pushConfigSnapshot ("A");
    processor.pushConfigSnapshot ("B");
    processor.undo();

    // The editor's algorithm box after the undo.
    processor.configAlgorithm = 5;

    const auto xml = saveStateXml (processor);
    // The undo left the snapshot's six properties on the live tree, so they are saved next to the
    // state's own twelve attributes.
    EXPECT_EQ (xml->getNumAttributes(), 12 + 6);
    EXPECT_EQ (xml->getStringAttribute ("_transactionName"), "A");

    MorvaneProcessor restored { false };
    restoreStateXml (restored, *xml);
    // Must be the live value at the time of saving, not the 4 in the snapshot property.
    EXPECT_EQ (restored.configAlgorithm, 5);
    EXPECT_EQ (restored.configOutputFormat, 4);
}

TEST_F (UndoHistory, AppliedSnapshotWithoutPropertiesLeavesTheSettings)
{
    setSettings (processor, { 8, 3, 2, 0 });
    processor.currentPresetIndex = 6;

    // A plain copy of the parameters has no snapshot properties. Only the output format is added,
    // so it alone changes from 2 to 4 and the other settings stay.
    auto snapshot = processor.parameters.copyState();
    snapshot.setProperty ("_configOutputFormat", 4, nullptr);
    processor.applyConfigSnapshot (snapshot);

    EXPECT_EQ (settingsOf (processor), (Settings { 8, 3, 4, 0 }));
    EXPECT_EQ (processor.currentPresetIndex, 6);
    EXPECT_TRUE (processor.settingsDirty);
}
} // namespace
