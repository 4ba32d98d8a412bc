/*
 * Checks how the processor saves its state and what restoring one does to parameters, settings,
 * OSC options, undo history and flags. Most tests build a state as XML or as a raw blob, restore
 * it into the fixture's processor and compare the members and raw parameter values afterwards. The
 * OSC settings depend on call order, since only the first restore may take them, so tests about
 * them rely on a processor that has restored nothing yet. Tables supply unreadable blobs, settings
 * outside their lists and absurd parameter texts.
 */
#include "unit/ProcessorSettingsAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PluginStateHelpers;

namespace
{
class PluginState : public ::testing::Test
{
protected:
    // Gives the value in the parameter's own units, not the normalised 0 to 1. The ID must exist,
    // because the pointer is dereferenced unchecked.
    float rawValue (const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // Declared before the processor so that JUCE's message system is up before the processor is
    // constructed and is shut down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MorvaneProcessor processor { false };
};

// The expected value in an instance nobody has touched. Object azimuths are the exception to the
// layout's defaults: each object starts at its own entry in startingAzimuths. For the others the
// normalised default is converted back to real units, as the saved state holds those.
float freshValueOf (const juce::RangedAudioParameter& parameter)
{
    for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
        if (parameter.paramID == ParameterLayout::objectParameterId (index, "azimuth"))
            return MorvaneProcessor::startingAzimuths[(size_t) index];

    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

TEST_F (PluginState, FreshInstanceSavesDefaultsStartingAzimuthsAndTheTwelveProperties)
{
    const auto xml = saveStateXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (attributesOf (*xml), freshStateProperties());

    const auto values = parameterValuesOf (*xml);
    // The two counts belong together: the first rules out extra children, the second, taken by
    // parameter ID, rules out two children for one parameter.
    EXPECT_EQ (xml->getNumChildElements(), ParameterLayout::numParameters);
    ASSERT_EQ ((int) values.size(), ParameterLayout::numParameters);

    for (auto* parameter : processor.getParameters())
    {
        // A cast to a reference throws if a parameter is not a ranged one, so such a parameter
        // fails the test instead of being skipped.
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        ASSERT_EQ (values.count (ranged.paramID), 1u) << ranged.paramID;
        EXPECT_NEAR (values.at (ranged.paramID), freshValueOf (ranged), 1.0e-4) << ranged.paramID;
    }
}

TEST_F (PluginState, ChangedStateComesBackValueForValueInANewInstance)
{
    // A fixed seed, so that a failure comes back with the same values.
    juce::Random random (7);
    changeEveryParameter (processor, random);
    setSettings (processor, { 9, 3, 14, 0 });
    processor.globalDrawerOpen = true;
    processor.currentPresetIndex = 17;
    processor.oscReceivePort = 9001;
    processor.oscReceiveEnabled = true;
    processor.oscSendPort = 9002;
    processor.oscSendIP = "192.168.1.20";

    const auto saved = saveState (processor);
    const auto savedXml = saveStateXml (processor);

    MorvaneProcessor restored { false };
    restoreState (restored, saved);

    // The order is algorithm, HRTF profile, output format, input format. The outer parentheses are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ (settingsOf (restored), (Settings { 9, 3, 14, 0 }));
    EXPECT_TRUE (restored.globalDrawerOpen);
    EXPECT_EQ (restored.currentPresetIndex, 17);
    EXPECT_EQ (restored.oscReceivePort, 9001);
    EXPECT_TRUE (restored.oscReceiveEnabled);
    EXPECT_EQ (restored.oscSendPort, 9002);
    EXPECT_EQ (restored.oscSendIP, "192.168.1.20");
    EXPECT_EQ (parameterValuesOf (restored), parameterValuesOf (processor));

    const auto resavedXml = saveStateXml (restored);
    ASSERT_NE (resavedXml, nullptr);
    // Saving the restored instance again must reproduce the first save, which also covers anything
    // the checks above do not name. The false makes the order of attributes count too.
    EXPECT_TRUE (resavedXml->isEquivalentTo (savedXml.get(), false))
        << resavedXml->toString() << "\n" << savedXml->toString();

    // Switching receiving on raised the dirty flag during the restore; the host gave this state,
    // so nothing may be reported back.
    EXPECT_FALSE (restored.settingsDirty);
    EXPECT_FALSE (restored.loadingState);
    EXPECT_TRUE (restored.stateRestored);
}

TEST_F (PluginState, RestoreCopiesTheGlobalTapOffsetsInOrder)
{
    const auto state = makeStateXml (23, { { "globalTapAzimuth", 10.0 }, { "globalTapElevation", -20.0 },
                                           { "globalTapDistance", 0.5 }, { "globalTapPitch", 3.0 },
                                           { "globalTapDoppler", -40.0 }, { "globalTapSpeed", 1.25 } });
    restoreStateXml (processor, *state);

    // The array order is azimuth, elevation, distance, pitch, Doppler, speed. Both the last seen
    // and the applied offsets must take the restored values, or the difference between them could
    // be mistaken for an offset still to be applied.
    const std::array<float, 6> expected { 10.0f, -20.0f, 0.5f, 3.0f, -40.0f, 1.25f };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (processor.lastGlobalTapValues[i], expected[i], 1.0e-4f) << i;
        EXPECT_NEAR (processor.appliedGlobalTapValues[i], expected[i], 1.0e-4f) << i;
    }
}

TEST_F (PluginState, RestoreDropsAnOffsetThatOscLeftPending)
{
    // The restored objects carry the restored offsets: nothing is left to apply to them.
    processor.setParameterFromOsc ("globalTapAzimuth", 50.0f);
    // Index 0 is the azimuth, so this marks the offset of 50 as waiting to be applied to the
    // objects. Had the restore left it pending, followGlobalTapOffsets() below would move object 1
    // away from its restored 20.
    processor.setGlobalTapFromOsc (0);
    restoreStateXml (processor, *makeStateXml (23, { { "globalTapAzimuth", 10.0 }, { "object1_azimuth", 20.0 } }));

    processor.followGlobalTapOffsets();
    EXPECT_NEAR (rawValue ("object1_azimuth"), 20.0f, 1.0e-4f);
    EXPECT_NEAR (rawValue ("globalTapAzimuth"), 10.0f, 1.0e-4f);
}

TEST_F (PluginState, RestorePushesNoUndoStepForTheParameterChangesItCauses)
{
    // Stands in for the editor, whose controls push a step when their parameter changes.
    struct PushingListener : juce::AudioProcessorValueTreeState::Listener
    {
        // Holds a reference to the processor and pushes a step from inside the callback, which is
        // the moment the restore has to suppress.
        explicit PushingListener (MorvaneProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override
        {
            ++calls;
            processor.pushConfigSnapshot ("Change");
        }
        MorvaneProcessor& processor;
        int calls = 0;
    } listener { processor };

    processor.pushConfigSnapshot ("Initial State");
    processor.parameters.addParameterListener ("delayTime", &listener);
    processor.parameters.addParameterListener ("object1_trajectoryShape", &listener);

    restoreStateXml (processor, *makeStateXml (23, { { "delayTime", 1200.0 }, { "object1_trajectoryShape", 5.0 } }));

    // The listener is a local and the processor belongs to the fixture, so it must be removed
    // before it goes out of scope.
    processor.parameters.removeParameterListener ("delayTime", &listener);
    processor.parameters.removeParameterListener ("object1_trajectoryShape", &listener);

    // Two calls prove that both parameters changed and both tried to push a step. The history
    // still holding only the initial step then shows that the pushes were ignored, not that they
    // did not happen.
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (processor.configHistory.size(), 1);
    EXPECT_EQ (processor.configHistory.getIndex(), 0);
}

TEST_F (PluginState, OnlyTheFirstRestoreTakesTheOscSettingsAndASwitchOnlyTurnsOn)
{
    // Sending already on, as the user's OSC panel would leave it: the restore then opens no socket.
    processor.oscSendEnabled = true;

    restoreStateXml (processor, *makeStateXml (23, {}, { { "oscReceiveEnabled", 1 }, { "oscReceivePort", 9000 },
                                                         { "oscSendEnabled", 0 }, { "oscSendPort", 9200 },
                                                         { "oscSendIP", "10.1.2.3" } }));

    // The first restore takes the ports, the address and the switch for receiving. The saved 0 for
    // sending does not turn off what is already on.
    EXPECT_TRUE (processor.oscReceiveEnabled);
    EXPECT_EQ (processor.oscReceivePort, 9000);
    EXPECT_TRUE (processor.oscSendEnabled);
    EXPECT_EQ (processor.oscSendPort, 9200);
    EXPECT_EQ (processor.oscSendIP, "10.1.2.3");
    EXPECT_FALSE (processor.oscSenderConnected);
    EXPECT_TRUE (processor.oscReceiveSettingsRestored);
    EXPECT_TRUE (processor.oscSendSettingsRestored);
    EXPECT_FALSE (processor.settingsDirty);

    // Every OSC value differs from the first state, so taking even one of them would show. The
    // drawer and the preset index travel in the same state to prove that the restore itself did go
    // through.
    restoreStateXml (processor, *makeStateXml (23, {}, { { "oscReceiveEnabled", 0 }, { "oscReceivePort", 9100 },
                                                         { "oscSendEnabled", 0 }, { "oscSendPort", 9300 },
                                                         { "oscSendIP", "10.9.9.9" }, { "globalDrawerOpen", 1 },
                                                         { "currentPresetIndex", 4 } }));

    EXPECT_TRUE (processor.oscReceiveEnabled);
    EXPECT_EQ (processor.oscReceivePort, 9000);
    EXPECT_TRUE (processor.oscSendEnabled);
    EXPECT_EQ (processor.oscSendPort, 9200);
    EXPECT_EQ (processor.oscSendIP, "10.1.2.3");
    // Drawer and preset index come with every restore.
    EXPECT_TRUE (processor.globalDrawerOpen);
    EXPECT_EQ (processor.currentPresetIndex, 4);
}

// Under JUCE's Linux VST3 wrapper the processor's timer ticks on the plug-in's own message thread
// while the host restores on its thread; a dirty flag raised anywhere inside a restore could be
// reported before the restore lowers it again. The parameter listener looks in from the middle of
// the restore, after the OSC settings are taken.
TEST_F (PluginState, ARestoreThatSwitchesOscOnNeverRaisesTheDirtyFlagOnTheWay)
{
    struct DirtyFlagWatcher : juce::AudioProcessorValueTreeState::Listener
    {
        explicit DirtyFlagWatcher (MorvaneProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override
        {
            ++calls;
            // Keeps a true once seen, as the flag may be down again by the time the test looks at
            // it.
            sawDirty = sawDirty || processor.settingsDirty.load();
        }
        MorvaneProcessor& processor;
        int calls = 0;
        bool sawDirty = false;
    } watcher { processor };

    processor.parameters.addParameterListener ("delayTime", &watcher);
    // The delay time has to differ from its current value, or the listener would not be called and
    // the test would see nothing; the check for one call guards that. Sending goes to the loopback
    // address, so nothing leaves the machine.
    restoreStateXml (processor, *makeStateXml (23, { { "delayTime", 750.0 } },
                                               { { "oscReceiveEnabled", 1 }, { "oscSendEnabled", 1 },
                                                 { "oscSendIP", "127.0.0.1" }, { "oscSendPort", 9 } }));
    processor.parameters.removeParameterListener ("delayTime", &watcher);

    EXPECT_EQ (watcher.calls, 1);
    EXPECT_TRUE (processor.oscReceiveEnabled);
    EXPECT_TRUE (processor.oscSendEnabled);
    EXPECT_FALSE (watcher.sawDirty);
    EXPECT_FALSE (processor.settingsDirty);
}

TEST_F (PluginState, FirstRestoreWithoutOscPropertiesTakesTheDefaultsAndUsesUpTheRule)
{
    // Values other than the defaults, to tell a restore that sets the defaults from one that
    // leaves missing properties alone.
    processor.oscReceivePort = 5000;
    processor.oscSendPort = 5001;
    processor.oscSendIP = "10.0.0.1";

    restoreStateXml (processor, *makeStateXml (23, {}));

    EXPECT_EQ (processor.oscReceivePort, MorvaneProcessor::defaultOscReceivePort);
    EXPECT_EQ (processor.oscSendPort, MorvaneProcessor::defaultOscSendPort);
    EXPECT_EQ (processor.oscSendIP, "127.0.0.1");
    EXPECT_FALSE (processor.oscReceiveEnabled);

    // The first state carried no OSC properties but still counted as the first restore, so these
    // later ones are ignored.
    restoreStateXml (processor, *makeStateXml (23, {}, { { "oscReceiveEnabled", 1 }, { "oscReceivePort", 9000 } }));
    EXPECT_FALSE (processor.oscReceiveEnabled);
    EXPECT_EQ (processor.oscReceivePort, MorvaneProcessor::defaultOscReceivePort);
}

// Builds its blob on demand from a valid saved state, which lets the damaged cases start from real
// data; the others ignore the argument.
struct UnreadableBlob
{
    const char* name;
    juce::MemoryBlock (*make) (const juce::MemoryBlock& validState);
};

// The cases fail at different stages: too few bytes, a wrong or missing binary header, bytes that
// are not UTF-8, XML that does not parse, and sound XML with a foreign root tag. Several carry a
// setting or a parameter value that would show up in the target if the blob were read in part.
const UnreadableBlob unreadableBlobs[] = {
    { "empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
    { "header only", [] (const juce::MemoryBlock& valid) { return juce::MemoryBlock (valid.getData(), 8); } },
    { "truncated", [] (const juce::MemoryBlock& valid) { return juce::MemoryBlock (valid.getData(), valid.getSize() / 2); } },
    { "random bytes", [] (const juce::MemoryBlock&) {
          juce::Random random (3);
          juce::MemoryBlock block (4096);
          random.fillBitsRandomly (block.getData(), block.getSize());
          return block;
      } },
    { "plain text", [] (const juce::MemoryBlock&) {
          const juce::String text ("<Parameters pluginStateVersion=\"23\"/>");
          return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
      } },
    { "another plug-in", [] (const juce::MemoryBlock&) {
          return wrapXmlText ("<PluginState version=\"3\"><PARAM id=\"delayTime\" value=\"1500\"/></PluginState>");
      } },
    { "text ending inside a multi-byte character", [] (const juce::MemoryBlock&) {
          const char text[] = "<Parameters pluginStateVersion=\"23\" configOutputFormat=\"2\" name=\"\xf0";
          // The size leaves out the literal's terminating zero. Removing the block's last byte as
          // well puts the end of the data right behind 0xf0, which announces a four-byte
          // character, so a decoder that trusts it would read past the block.
          auto block = wrapXmlBytes (text, sizeof (text) - 1);
          block.setSize (block.getSize() - 1);
          return block;
      } },
    { "text that is not UTF-8", [] (const juce::MemoryBlock&) {
          const char text[] = "<Parameters pluginStateVersion=\"23\" configOutputFormat=\"2\" name=\"\xff\xfe\xf0\"/>";
          return wrapXmlBytes (text, sizeof (text) - 1);
      } },
    { "malformed XML", [] (const juce::MemoryBlock&) {
          return wrapXmlText ("<Parameters pluginStateVersion=\"23\"><PARAM id=\"delayTime\" value=\"1500\"");
      } },
};

TEST_F (PluginState, UnreadableBlobChangesNothing)
{
    const auto valid = saveState (processor);

    for (const auto& blob : unreadableBlobs)
    {
        SCOPED_TRACE (blob.name);

        // A new target for each blob, so one case cannot hide behind the flags or values of
        // another. Its values are moved away from the defaults first, because falling back to
        // defaults counts as a change too.
        MorvaneProcessor target { false };
        target.parameters.getParameter ("delayTime")->setValueNotifyingHost (0.25f);
        target.configOutputFormat = 7;
        target.oscReceivePort = 9999;
        target.currentPresetIndex = 3;
        const auto before = saveStateXml (target);

        restoreState (target, blob.make (valid));

        const auto after = saveStateXml (target);
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
        EXPECT_FALSE (target.stateRestored);
        EXPECT_FALSE (target.loadingState);
        // A failed restore must not use up the first-restore rule for the OSC settings; the next
        // readable state has to be able to bring them.
        EXPECT_FALSE (target.oscReceiveSettingsRestored);
        EXPECT_FALSE (target.oscSendSettingsRestored);
    }

    // No data at all and a negative size with a valid pointer must both be turned away before
    // anything is read.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (valid.getData(), -5);
    EXPECT_FALSE (processor.stateRestored);
}

TEST_F (PluginState, RootTagIsComparedWithoutRegardToCase)
{
    // The feedback value and the output format are checked as well as the flag, so accepting the
    // lower-case root but then skipping its contents would fail.
    restoreState (processor, wrapXmlText ("<parameters pluginStateVersion=\"23\" configOutputFormat=\"6\">"
                                          "<PARAM id=\"feedback\" value=\"0.8\"/></parameters>"));

    EXPECT_TRUE (processor.stateRestored);
    EXPECT_EQ (processor.configOutputFormat, 6);
    EXPECT_NEAR (rawValue ("feedback"), 0.8f, 1.0e-6f);
}

TEST_F (PluginState, CurrentStateWithoutSettingPropertiesRestoresTheDefaults)
{
    // Settings other than the defaults, so that keeping them and restoring the defaults give
    // different results.
    setSettings (processor, { 9, 4, 12, 0 });
    restoreStateXml (processor, *makeStateXml (23, {}));
    EXPECT_EQ (settingsOf (processor), Settings {});
}

// The settings are texts, as a saved attribute can hold anything. The version decides whether
// older list positions are shifted before they are limited.
struct SettingRangeCase
{
    const char* name;
    int version;
    const char* algorithm;
    const char* hrtfProfile;
    const char* outputFormat;
    const char* inputFormat;
    Settings before;
    Settings expected;
};

// A setting that is not a number keeps the processor's value; any other lands in its list.
const SettingRangeCase settingRangeCases[] = {
    { "too large", 23, "12", "6", "23", "2", { 1, 0, 0, 1 }, { 11, 5, 22, 1 } },
    { "negative", 23, "-1", "-7", "-3", "-1", { 1, 0, 0, 1 }, { 0, 0, 0, 0 } },
    { "huge", 23, "1e99", "99999999999999999999", "-99999999999999999999", "4e9", { 1, 0, 0, 1 }, { 11, 5, 0, 1 } },
    { "not a number", 23, "nan", "NaN", "nan", "nan", { 5, 2, 9, 0 }, { 5, 2, 9, 0 } },
    { "text reads as 0", 23, "abc", "", "x", "?", { 5, 2, 9, 1 }, { 0, 0, 0, 0 } },
    { "fraction truncates", 23, "7.9", "2.5", "8.99", "0.7", { 1, 0, 0, 1 }, { 7, 2, 8, 0 } },
    { "format 22 shifted past the list", 20, "0", "0", "22", "1", { 1, 0, 0, 1 }, { 0, 0, 22, 1 } },
    { "algorithm 11 shifted past the list", 22, "11", "0", "0", "1", { 1, 0, 0, 1 }, { 11, 0, 0, 1 } },
};

TEST_F (PluginState, RestoredSettingsLandInTheirLists)
{
    for (const auto& c : settingRangeCases)
    {
        SCOPED_TRACE (c.name);
        // Sets the starting values again for each case, since the "not a number" case must end
        // with exactly these and the processor is shared by the whole table.
        setSettings (processor, c.before);

        // Tracing "fraction truncates": 7.9, 2.5, 8.99 and 0.7 become 7, 2, 8 and 0, cut off and
        // not rounded. For "huge", 1e99 ends at 11, the last algorithm, and the large negative
        // format at 0, so numbers too big for an int must not wrap round. The version 20 state
        // shifts format 22 up and is held at 22.
        restoreStateXml (processor, *makeStateXml (c.version, {}, { { "configAlgorithm", c.algorithm },
                                                                    { "configHrtfProfile", c.hrtfProfile },
                                                                    { "configOutputFormat", c.outputFormat },
                                                                    { "configInputFormat", c.inputFormat } }));

        EXPECT_EQ (settingsOf (processor), c.expected);
    }
}

TEST_F (PluginState, OldStateWithoutSettingsShiftsNoSettingPastItsList)
{
    // Each setting starts on the last entry of its list, where a shift for an old version would
    // lead outside. A version 19 state without settings keeps the processor's values, unlike a
    // version 23 state, which brings the defaults.
    setSettings (processor, { 11, 5, 22, 1 });
    restoreStateXml (processor, *makeStateXml (19, {}));
    EXPECT_EQ (settingsOf (processor), (Settings { 11, 5, 22, 1 }));
}

// One parameter and the text saved for it, with the value it must hold after the restore.
struct AbsurdValueCase
{
    const char* id;
    const char* text;
    float expected; // NaN: the value before the restore
};

// Text is read first and then fitted to the parameter's range and step. "1e400" is too large even
// for a double and ends at the upper limit of 2000 like "inf"; "abc" reads as 0 and is raised to
// the lower limit of 1; 0.456 snaps to 0.46. Only the NaN texts keep the old value, for choices
// and switches as well.
const AbsurdValueCase absurdValueCases[] = {
    { "delayTime", "nan", std::nanf ("") },
    { "delayTime", "-nan", std::nanf ("") },
    { "delayTime", "inf", 2000.0f },
    { "delayTime", "1e30", 2000.0f },
    { "delayTime", "1e400", 2000.0f },
    { "delayTime", "-1e39", 1.0f },
    { "delayTime", "abc", 1.0f },
    { "feedback", "0.456", 0.46f },
    { "syncMode", "nan", std::nanf ("") },
    { "syncMode", "77", 2.0f },
    { "syncMode", "-3", 0.0f },
    { "tempoSync", "nan", std::nanf ("") },
    { "tempoSync", "5", 1.0f },
    { "object3_trajectoryShape", "1e9", 13.0f },
    { "object3_trajectoryShape", "nan", std::nanf ("") },
    { "object12_inputChannel", "-inf", 0.0f },
};

TEST_F (PluginState, AbsurdParameterValuesLeaveEveryParameterInRange)
{
    juce::Random random (11);

    for (const auto& c : absurdValueCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.text);
        // New random values for each case, so keeping the old value cannot be confused with
        // falling back to the default. The value is noted before the restore because the NaN cases
        // are compared with it.
        changeEveryParameter (processor, random);
        const auto before = rawValue (c.id);

        restoreState (processor, wrapXmlText (juce::String ("<Parameters pluginStateVersion=\"23\"><PARAM id=\"") + c.id
                                              + "\" value=\"" + c.text + "\"/></Parameters>"));

        // Reads the flag and clears it in one step, so each case has to prove its own restore.
        EXPECT_TRUE (processor.stateRestored.exchange (false));
        // NaN is not equal even to itself, so the marker has to be recognised with isnan before it
        // could reach the comparison.
        EXPECT_NEAR (rawValue (c.id), std::isnan (c.expected) ? before : c.expected, 1.0e-4f);
        // Both views are checked, the parameter objects and the raw values of the tree, since one
        // could be limited while the other still holds the absurd number.
        EXPECT_TRUE (parametersFiniteAndInRange (processor));
        EXPECT_TRUE (rawValuesFiniteAndInRange (processor.parameters));
    }
}

TEST_F (PluginState, UnknownChildrenAndPropertiesAreKeptAndWrittenBack)
{
    // The unknown entries stand before and between known ones, so the reader must pass over them
    // and still reach dryWet at the end.
    restoreState (processor, wrapXmlText ("<Parameters pluginStateVersion=\"23\" futureSetting=\"abc\">"
                                          "<PARAM id=\"futureParameter\" value=\"3\"/>"
                                          "<Extra><Nested a=\"1\"/></Extra>"
                                          "<PARAM id=\"dryWet\" value=\"0.25\"/></Parameters>"));

    EXPECT_NEAR (rawValue ("dryWet"), 0.25f, 1.0e-6f);

    const auto xml = saveStateXml (processor);
    EXPECT_EQ (xml->getStringAttribute ("futureSetting"), "abc");
    EXPECT_TRUE (childIdsOf (*xml).contains ("futureParameter"));
    ASSERT_NE (xml->getChildByName ("Extra"), nullptr);
    EXPECT_NE (xml->getChildByName ("Extra")->getChildByName ("Nested"), nullptr);
    // The one extra is futureParameter, which has the form of a parameter and is counted as one;
    // Extra is not.
    EXPECT_EQ (parameterValuesOf (*xml).size(), (size_t) ParameterLayout::numParameters + 1);
}

TEST_F (PluginState, ParameterWithoutAChildOrValueTakesItsDefault)
{
    // Both parameters are moved off their defaults first, because the restore has to bring them
    // back and not merely leave them alone. feedback has no child in the state at all, while
    // filterHP has a child without a value; the two must end the same way, at 0.3 and 50.
    processor.parameters.getParameter ("feedback")->setValueNotifyingHost (0.9f);
    processor.parameters.getParameter ("filterHP")->setValueNotifyingHost (0.9f);
    restoreState (processor, wrapXmlText ("<Parameters pluginStateVersion=\"23\"><PARAM id=\"dryWet\" value=\"0.2\"/>"
                                          "<PARAM id=\"filterHP\"/></Parameters>"));

    EXPECT_NEAR (rawValue ("dryWet"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (rawValue ("feedback"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (rawValue ("filterHP"), 50.0f, 1.0e-4f);
    EXPECT_NEAR (rawValue ("object1_azimuth"), 0.0f, 1.0e-6f);
}
} // namespace
