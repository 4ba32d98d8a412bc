/*
 * Exercises the preset library of a processor whose files live under a temporary root: scanning,
 * display order, stepping, loading, capturing and saving. Constructing the processor performs the
 * scan, so a test writes its files before calling makeProcessor and then inspects the resulting
 * list, order and current index. Factory presets occupy the first numFactoryPresets places of the
 * list and user presets follow, which is why user entries are addressed as an offset from that
 * count. The closing tests call the PresetFiles functions directly for file names, line ends and
 * temporary files.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetFields.h"
#include "presets/PresetFiles.h"
#include "presets/PresetJson.h"
#include "processor/MorvaneProcessor.h"
#include "support/HangWatchdog.h"
#include "support/PresetParameterValues.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
// Records the host notices in the order they arrive.
struct HostNoticeRecorder : juce::AudioProcessorListener
{
    enum class Kind
    {
        gestureBegin,
        valueChange,
        gestureEnd
    };

    // The int is the parameter's index in the processor's parameter list.
    std::vector<std::pair<Kind, int>> notices;

    // The new value is dropped, as the tests look at the order of notices and not at what was
    // sent.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        notices.push_back ({ Kind::valueChange, index });
    }

    // Empty, but required because the listener interface declares it pure virtual.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        notices.push_back ({ Kind::gestureBegin, index });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        notices.push_back ({ Kind::gestureEnd, index });
    }
};

// The test framework builds a new fixture for each test, so each starts with an empty root of its
// own.
class PresetLibrary : public ::testing::Test
{
protected:
    juce::File presetFolder() const
    {
        return root.get().getChildFile ("Library/Audio/Presets/Morvane");
    }

    juce::File userFolder() const
    {
        return presetFolder().getChildFile ("User");
    }

    // Creates sub-folders as needed and writes UTF-8 without a byte-order mark. A failed ASSERT
    // leaves only this helper: the failure is recorded, but the calling test carries on.
    void writeFile (const juce::String& relativePath, const juce::String& text) const
    {
        const auto file = userFolder().getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
    }

    // Each call builds a processor that scans the same root again, so files written after the call
    // are not in its list unless something triggers another scan.
    std::unique_ptr<MorvaneProcessor> makeProcessor() const
    {
        return std::make_unique<MorvaneProcessor> (false, root.get());
    }

    // Returns the value in the parameter's own units, not the host's 0 to 1 form. The id must
    // exist, since the lookup gives null for an unknown one.
    float plainValue (MorvaneProcessor& processor, const juce::String& parameterId) const
    {
        return processor.parameters.getRawParameterValue (parameterId)->load();
    }

    // Every file under the test root, relative to it.
    juce::StringArray filesUnderRoot() const
    {
        juce::StringArray paths;
        // Hidden files are included, so a temporary file left behind by a save would show up in
        // the comparisons.
        for (const auto& file : root.get().findChildFiles (juce::File::findFiles, true, "*"))
            paths.add (file.getRelativePathFrom (root.get()));
        // The search order depends on the file system; a case-sensitive sort makes the result
        // comparable with a fixed list.
        paths.sort (false);
        return paths;
    }

    // Declared first so that it is destroyed last. JUCE has to stay initialised while processors
    // exist, and those are locals of the test body, gone before the fixture's members.
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder root;
};

// Position is the place on display and the value is the index in the list: position 2 holds 8, so
// stepping on from preset 1 reaches preset 8. It is a permutation of 0 to 69, and a new or
// recategorised factory preset needs its index moved in here.
const std::vector<int> factoryDisplayOrder { 0,  1,  8,  9,  10, 11, 12, 13, 2,  6,  14, 15, 16, 17, 18, 19, 60, 61,
                                             62, 63, 64, 65, 66, 67, 68, 69, 20, 21, 22, 23, 24, 25, 26, 27, 7,  28,
                                             29, 30, 31, 32, 3,  4,  5,  33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                             44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59 };

std::vector<int> displayOrder (const MorvaneProcessor& processor)
{
    return { processor.presetDisplayOrder.begin(), processor.presetDisplayOrder.end() };
}

// Counts on the factory presets coming first, so it does not suit a list with an entry inserted
// ahead of them.
std::vector<juce::String> userNames (const MorvaneProcessor& processor)
{
    std::vector<juce::String> names;
    for (int index = numFactoryPresets; index < processor.presets.size(); ++index)
        names.push_back (processor.presets[index].name);
    return names;
}
} // namespace

TEST_F (PresetLibrary, WithoutAUserFolderTheFactoryPresetsAreListed)
{
    auto processor = makeProcessor();

    // Fatal on a mismatch, because the loop below indexes this many entries.
    ASSERT_EQ (processor->presets.size(), numFactoryPresets);
    for (int index = 0; index < numFactoryPresets; ++index)
    {
        EXPECT_EQ (processor->presets[index].name, factoryPresets[(size_t) index].name);
        EXPECT_TRUE (processor->presets[index].factory);
    }

    EXPECT_EQ (displayOrder (*processor), factoryDisplayOrder);
    EXPECT_EQ (processor->currentPresetIndex, 0);
    EXPECT_EQ (processor->getPresetNames().size(), numFactoryPresets);
    // Names follow list order. Position 44 of the display order would be preset 34 instead.
    EXPECT_EQ (processor->getPresetNames()[44], "POG in Space");

    const auto listing = processor->getPresetsByCategory();
    ASSERT_EQ (listing.size(), numFactoryPresets);
    // The listing follows display order, where position 2 is preset 8.
    EXPECT_EQ (listing[2].category, "Classic Delays");
    EXPECT_EQ (listing[2].name, "Slapback");
    EXPECT_EQ (listing[2].presetIndex, 8);
    EXPECT_TRUE (listing[2].factory);

    EXPECT_EQ (processor->getUserPresetFolder(), presetFolder());
    EXPECT_TRUE (filesUnderRoot().isEmpty()) << "scanning creates nothing";
}

TEST_F (PresetLibrary, SteppingFollowsTheDisplayOrderAndWraps)
{
    auto processor = makeProcessor();

    processor->loadNextPreset();
    EXPECT_EQ (processor->currentPresetIndex, 1);
    processor->loadNextPreset();
    EXPECT_EQ (processor->currentPresetIndex, 8);
    processor->loadPreviousPreset();
    EXPECT_EQ (processor->currentPresetIndex, 1);

    processor->loadPreset (0);
    processor->loadPreviousPreset();
    // Preset 0 stands at display position 0, so stepping back wraps to position 69, which holds
    // 59.
    EXPECT_EQ (processor->currentPresetIndex, 59) << "the last entry of the display order";
    processor->loadNextPreset();
    EXPECT_EQ (processor->currentPresetIndex, 0);

    // An index that is not in the display order steps as if from its first entry.
    processor->currentPresetIndex = 500;
    processor->loadNextPreset();
    EXPECT_EQ (processor->currentPresetIndex, 1);
    processor->currentPresetIndex = -3;
    // Taken as position 0, the unknown index wraps backwards to the last entry.
    processor->loadPreviousPreset();
    EXPECT_EQ (processor->currentPresetIndex, 59);
}

TEST_F (PresetLibrary, UserFilesAreSortedNamedAndCategorised)
{
    // The set mixes upper and lower case, both accepted extensions, missing and empty names, and
    // files that must be left out. Beta also claims a category and the factory flag, neither of
    // which may be believed.
    writeFile ("gamma.json", "{ \"name\": \"gamma\" }");
    writeFile ("Beta.mvnpreset", "{ \"name\": \"Beta\", \"category\": \"Rhythmic\", \"factory\": true }");
    writeFile ("alpha.json", "{ \"name\": \"alpha\", \"delayTime\": 123 }");
    writeFile ("Deep Space.mvnpreset", "{ \"name\": \"\", \"delayTime\": 200 }");
    writeFile ("No Name.mvnpreset", "{ \"delayTime\": 300 }");
    writeFile (".json", "{}");
    writeFile ("Listed.json", "[ 1, 2, 3 ]");
    writeFile ("Empty.mvnpreset", "");
    writeFile ("notes.txt", "{ \"name\": \"not a preset\" }");
    writeFile (".Saved.mvnpreset.tmp", "{ \"name\": \"abandoned\" }");
    writeFile ("Drums/Kick.mvnpreset", "{ \"name\": \"Kick\" }");
    writeFile ("Drums/Deeper/Snare.mvnpreset", "{ \"name\": \"Snare\" }");
    writeFile ("Ambient/pad.json", "{ \"name\": \"Pad\" }");

    auto processor = makeProcessor();

    // Files sort without regard to case, the top folder before its sub-folders. An empty or absent
    // name falls back to the file name without its extension, and ".json", which would leave
    // nothing, keeps its full name. Missing are the empty file, the two with other extensions and
    // Snare, which lies two folders deep.
    const std::vector<juce::String> expected { ".json", "alpha", "Beta", "Deep Space", "gamma", "Listed", "No Name", "Pad", "Kick" };
    ASSERT_EQ (userNames (*processor), expected);

    for (int index = numFactoryPresets; index < processor->presets.size(); ++index)
    {
        const auto& preset = processor->presets.getReference (index);
        EXPECT_FALSE (preset.factory) << preset.name;
        // The category comes from the folder and not from the document, so Beta is under "User"
        // although its text says "Rhythmic".
        const auto expectedCategory = preset.name == "Pad" ? "User / Ambient" : preset.name == "Kick" ? "User / Drums" : "User";
        EXPECT_EQ (preset.category, expectedCategory) << preset.name;
    }

    // Offset 5 is "Listed" in the expected names above, and offset 1 further down is "alpha".
    const auto& listed = processor->presets.getReference (numFactoryPresets + 5);
    Preset defaults;
    EXPECT_EQ (listed.delayTime, defaults.delayTime) << "a file that is not an object reads as the record defaults";
    EXPECT_EQ (listed.dryWet, defaults.dryWet);
    EXPECT_EQ (processor->presets.getReference (numFactoryPresets + 1).delayTime, 123.0f);

    // The user entries follow the factory ones in list order, "User" before its sub-folders.
    auto expectedOrder = factoryDisplayOrder;
    for (int index = numFactoryPresets; index < processor->presets.size(); ++index)
        expectedOrder.push_back (index);
    EXPECT_EQ (displayOrder (*processor), expectedOrder);

    const auto listing = processor->getPresetsByCategory();
    EXPECT_EQ (listing.getLast().category, "User / Drums");
    EXPECT_EQ (listing.getLast().name, "Kick");
    EXPECT_FALSE (listing.getLast().factory);
}

TEST_F (PresetLibrary, UnknownCategoriesAreListedLast)
{
    auto processor = makeProcessor();

    Preset odd;
    odd.name = "Odd";
    odd.category = "Elsewhere";
    // Inserting at the front moves each factory preset up by one index. The list is changed
    // directly with no rescan, so the listing has to be worked out from the presets as they are
    // when it is asked for.
    processor->presets.insert (0, odd);
    Preset rhythmicUser;
    rhythmicUser.name = "Mine";
    rhythmicUser.category = "Rhythmic";
    processor->presets.add (rhythmicUser);

    const auto listing = processor->getPresetsByCategory();
    ASSERT_EQ (listing.size(), numFactoryPresets + 2);
    EXPECT_EQ (listing.getLast().name, "Odd");
    EXPECT_EQ (listing.getLast().presetIndex, 0);
    EXPECT_EQ (listing.getLast().category, "Elsewhere");

    // Within a category the factory presets come first, then the user's.
    EXPECT_EQ (listing[listing.size() - 2].name, "Mine");
    EXPECT_EQ (listing[listing.size() - 3].name, "Dotted Gallop");
}

TEST_F (PresetLibrary, OversizedFilesAreSkipped)
{
    // The padding alone is as long as the limit, so the surrounding JSON pushes the file just over
    // it while the text stays valid. The small file shows that the scan continues past a skipped
    // one.
    juce::String big = "{ \"name\": \"Big\", \"padding\": \"";
    big << juce::String::repeatedString ("x", (int) PresetFiles::maxPresetFileBytes) << "\" }";
    writeFile ("Big.mvnpreset", big);
    writeFile ("Small.mvnpreset", "{ \"name\": \"Small\" }");

    auto processor = makeProcessor();
    EXPECT_EQ (userNames (*processor), std::vector<juce::String> { "Small" });
}

TEST_F (PresetLibrary, FilesBeyondTheParserLimitsAreSkipped)
{
    // Deep enough to overflow even an 8 MiB stack in the parser, yet within the size a preset may have.
    writeFile ("Arrays.json", juce::String::repeatedString ("[", 500000));
    // Nests far less deeply than the arrays above and never closes its inner objects, yet must be
    // left out as well.
    writeFile ("Deep.mvnpreset", "{ \"name\": \"Deep\", \"x\": " + juce::String::repeatedString ("{\"a\":", 30) + " }");
    // Written in plain digits, this number is too large even for a 64-bit integer. Skipping the
    // file must not depend on nesting.
    writeFile ("Huge.mvnpreset", "{ \"name\": \"Huge\", \"delayTime\": 99999999999999999999999 }");
    writeFile ("Small.mvnpreset", "{ \"name\": \"Small\" }");

    auto processor = makeProcessor();
    EXPECT_EQ (userNames (*processor), std::vector<juce::String> { "Small" });
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (PresetLibrary, OnlyRegularFilesAreOpened)
{
    // Opening any of these for reading would block until a writer came: the scan must not.
    ASSERT_TRUE (userFolder().createDirectory().wasOk());
    // A FIFO has an accepted extension here, so the name alone would let it through; the file type
    // has to be checked before opening.
    const auto fifo = userFolder().getChildFile ("Pipe.json");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The call is made on the target, and its argument is the link to create. This covers a link
    // whose own name looks fine but which leads to a pipe.
    ASSERT_TRUE (fifo.createSymbolicLink (userFolder().getChildFile ("Linked.mvnpreset"), false));
    const auto drums = userFolder().getChildFile ("Drums");
    ASSERT_TRUE (drums.createDirectory().wasOk());
    ASSERT_EQ (mkfifo (drums.getChildFile ("Pipe.mvnpreset").getFullPathName().toRawUTF8(), 0600), 0);
    writeFile ("Small.mvnpreset", "{ \"name\": \"Small\" }");
    writeFile ("Drums/Kick.mvnpreset", "{ \"name\": \"Kick\" }");

    // A scan that blocked would never return to fail an expectation, so the call runs under a time
    // limit.
    HangWatchdog watchdog { std::chrono::seconds (10) };
    // Declared outside the lambda so that the processor outlives the timed call.
    std::unique_ptr<MorvaneProcessor> processor;
    watchdog.time ("preset scan over FIFOs", [&] { processor = makeProcessor(); });

    EXPECT_EQ (userNames (*processor), (std::vector<juce::String> { "Small", "Kick" }));
    // Reading has its own guard: asked for the pipe directly, it returns empty text instead of
    // waiting for a writer.
    EXPECT_EQ (PresetFiles::readPresetText (fifo), juce::String());
    EXPECT_FALSE (PresetFiles::isRegularFile (userFolder().getChildFile ("Linked.mvnpreset")));
    EXPECT_TRUE (PresetFiles::isRegularFile (userFolder().getChildFile ("Small.mvnpreset")));
}

TEST_F (PresetLibrary, LinksOutOfTheUserFolderAreNotFollowed)
{
    // A second temporary folder, so the link targets lie outside the root the processor was given.
    TemporaryFolder outside;
    const auto outsideFile = outside.get().getChildFile ("Secret.mvnpreset");
    ASSERT_TRUE (outsideFile.replaceWithText ("{ \"name\": \"Secret\" }"));
    const auto outsideFolder = outside.get().getChildFile ("Folder");
    ASSERT_TRUE (outsideFolder.createDirectory().wasOk());
    ASSERT_TRUE (outsideFolder.getChildFile ("Other.mvnpreset").replaceWithText ("{ \"name\": \"Other\" }"));

    writeFile ("Inside.mvnpreset", "{ \"name\": \"Inside\" }");
    ASSERT_TRUE (outsideFile.createSymbolicLink (userFolder().getChildFile ("Linked.mvnpreset"), false));
    ASSERT_TRUE (outsideFolder.createSymbolicLink (userFolder().getChildFile ("LinkedFolder"), false));
    // The permitted case: link and target are both in the user folder. The alias is read as a
    // preset of its own, which is why "Inside" is expected twice.
    ASSERT_TRUE (userFolder().getChildFile ("Inside.mvnpreset").createSymbolicLink (userFolder().getChildFile ("Alias.mvnpreset"), false));

    auto processor = makeProcessor();
    EXPECT_EQ (userNames (*processor), (std::vector<juce::String> { "Inside", "Inside" })) << "a link inside the folder is read";

    // Nor is a save written through a linked sub-folder.
    EXPECT_FALSE (processor->saveUserPreset ("Through", "User / LinkedFolder"));
    // Returning false is not enough; nothing may have been written at the far end of the link.
    EXPECT_FALSE (outsideFolder.getChildFile ("Through.mvnpreset").exists());
}
#endif

TEST_F (PresetLibrary, LoadingSetsEveryParameterFromThePreset)
{
    auto processor = makeProcessor();
    // A value set before the loop that must survive each load: loading a preset leaves the
    // algorithm setting alone, whereas the HRTF profile follows the preset.
    processor->configAlgorithm = 3;

    for (int index = 0; index < numFactoryPresets; ++index)
    {
        const auto& preset = factoryPresets[(size_t) index];
        SCOPED_TRACE (preset.name.toStdString());

        // Reset on each round so that a true value afterwards comes from this load and not from an
        // earlier one.
        processor->clearRequested = false;
        processor->configHrtfProfile = 4;
        processor->loadPreset (index);

        EXPECT_EQ (processor->currentPresetIndex, index);
        EXPECT_TRUE (processor->clearRequested.load());
        EXPECT_EQ (processor->configHrtfProfile.load(), preset.hrtfProfile);
        EXPECT_EQ (processor->configAlgorithm.load(), 3);

        // Values within half a step of the table's (the parameters snap to their steps).
        forEachPresetParameterValue (preset, [&] (const juce::String& parameterId, const PresetParameterValue& value) {
            const auto actual = plainValue (*processor, parameterId);

            if (const auto* number = std::get_if<float> (&value))
            {
                // The table's number is first limited to the parameter's range, because loading
                // does the same with a record that lies outside it. The small extra margin absorbs
                // float rounding.
                const auto& range = processor->parameters.getParameter (parameterId)->getNormalisableRange();
                EXPECT_NEAR (actual, juce::jlimit (range.start, range.end, *number), range.interval * 0.5f + 1e-4f) << parameterId;
            }
            else if (const auto* isOn = std::get_if<bool> (&value))
            {
                // Switches are held as floats, exactly 1 or 0.
                EXPECT_EQ (actual, *isOn ? 1.0f : 0.0f) << parameterId;
            }
            else
            {
                EXPECT_EQ (actual, (float) std::get<int> (value)) << parameterId;
            }
        });

        for (size_t object = 0; object < 12; ++object)
        {
            const auto& tap = preset.taps[object];
            // The factor is pi / 180, so an azimuth of -45 degrees is expected as about -0.785
            // radians. Distance has no unit to convert.
            EXPECT_FLOAT_EQ (processor->presetTapAzimuths[object].load(), tap.azimuthDeg * 0.017453292f);
            EXPECT_FLOAT_EQ (processor->presetTapElevations[object].load(), tap.elevationDeg * 0.017453292f);
            EXPECT_FLOAT_EQ (processor->presetTapDistances[object].load(), tap.distance);
        }
    }

    // Loading this record must leave noteDivision at 0.5, the same value that a noteDivision of 0
    // is brought to in the out-of-range test.
    const auto brokenRecord = 49;
    processor->loadPreset (brokenRecord);
    EXPECT_EQ (plainValue (*processor, "noteDivision"), 0.5f);
}

TEST_F (PresetLibrary, LoadingOpensOneGesturePerParameterAroundTheChanges)
{
    auto processor = makeProcessor();
    HostNoticeRecorder recorder;
    // Added after construction, so the notices come from the load alone. It must be removed again
    // because the recorder, declared after the processor, is destroyed before it.
    processor->addListener (&recorder);

    processor->loadPreset (6);
    processor->removeListener (&recorder);

    using Kind = HostNoticeRecorder::Kind;
    const auto& notices = recorder.notices;
    // One gesture is expected for each global field and for each field of the twelve objects. With
    // N fields the notices should read as N begins, then the changes, then N ends.
    const auto numFields = (size_t) (numPresetParameterFields + 12 * numPresetTapFields);
    ASSERT_GE (notices.size(), 2 * numFields);

    std::vector<int> begun, ended;
    // The starting values sit at the opposite ends so that min and max work from the first change
    // on. With no change at all, firstChange would stay at the notice count and fail the check
    // below.
    size_t firstChange = notices.size(), lastChange = 0;

    for (size_t position = 0; position < notices.size(); ++position)
    {
        const auto& [kind, index] = notices[position];
        if (kind == Kind::gestureBegin)
            begun.push_back (index);
        else if (kind == Kind::gestureEnd)
            ended.push_back (index);
        else
        {
            firstChange = std::min (firstChange, position);
            lastChange = std::max (lastChange, position);
        }
    }

    EXPECT_EQ (begun.size(), numFields);
    EXPECT_EQ (begun, ended) << "each gesture ends, in the order the gestures began";
    EXPECT_EQ (firstChange, numFields) << "every gesture begins before the first change";
    // The final N notices are the ends, so the last change sits N places before the last position.
    // A change slipped in between the ends would break the equality.
    EXPECT_EQ (lastChange + numFields, notices.size() - 1) << "every gesture ends after the last change";

    // The globals first in record order, then object 1's ten fields and so on.
    const auto& parameterList = processor->getParameters();
    // The processor hands out parameters as a base type without an id, hence the cast. It relies
    // on each parameter looked up here having one.
    const auto idAt = [&] (int index) {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameterList[index])->paramID;
    };
    EXPECT_EQ (idAt (begun.front()), "delayTime");
    EXPECT_EQ (idAt (begun[(size_t) numPresetParameterFields - 1]), "wobbleMorph");
    EXPECT_EQ (idAt (begun[(size_t) numPresetParameterFields]), "object1_enabled");
    EXPECT_EQ (idAt (begun.back()), "object12_inputChannel");
}

TEST_F (PresetLibrary, AnIndexOutsideTheListChangesNothing)
{
    auto processor = makeProcessor();
    // Set directly and not by loading, so the parameters keep their initial values and the clear
    // request stays false.
    processor->currentPresetIndex = 5;
    const auto delayBefore = plainValue (*processor, "delayTime");

    // With no user files, numFactoryPresets is the first index past the end.
    for (const auto index : { -1, numFactoryPresets, 1000 })
    {
        processor->loadPreset (index);
        EXPECT_EQ (processor->currentPresetIndex, 5);
        EXPECT_FALSE (processor->clearRequested.load());
        EXPECT_EQ (plainValue (*processor, "delayTime"), delayBefore);
    }
}

TEST_F (PresetLibrary, ValuesOutOfRangeAreBroughtIntoRangeWhenLoaded)
{
    // Nearly every number here lies outside its parameter's range, on one side or the other. Speed
    // is in range but between steps, and the shape is given by name.
    writeFile ("Wild.mvnpreset",
               "{ \"name\": \"Wild\", \"delayTime\": 99999, \"noteDivision\": 0, \"syncMode\": 7, \"feedback\": -3,"
               " \"hrtfProfile\": 9, \"filterLPQ\": 0,"
               " \"taps\": [ { \"enabled\": true, \"azimuthDeg\": 720, \"elevationDeg\": -300, \"distance\": 5,"
               " \"trajectoryShape\": \"orbit\", \"trajectoryDirection\": -4, \"inputChannel\": 9, \"trajectorySpeed\": 0.1876 } ] }");
    writeFile ("Low.mvnpreset", "{ \"name\": \"Low\", \"hrtfProfile\": -3 }");

    auto processor = makeProcessor();
    // "Low" sorts before "Wild", so Wild is at offset 1 and Low at offset 0.
    ASSERT_EQ (userNames (*processor), (std::vector<juce::String> { "Low", "Wild" }));

    processor->loadPreset (numFactoryPresets + 1);
    // The profile is no ordinary parameter with a range of its own here, so loading has to limit
    // it to 0 to 5 itself: 9 becomes 5, and the -3 of the other file becomes 0.
    EXPECT_EQ (processor->configHrtfProfile.load(), 5);
    EXPECT_EQ (plainValue (*processor, "delayTime"), 2000.0f);
    EXPECT_EQ (plainValue (*processor, "noteDivision"), 0.5f);
    EXPECT_EQ (plainValue (*processor, "syncMode"), 2.0f);
    EXPECT_EQ (plainValue (*processor, "feedback"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "filterLPQ"), 0.1f);
    EXPECT_EQ (plainValue (*processor, "object1_azimuth"), 180.0f);
    EXPECT_EQ (plainValue (*processor, "object1_elevation"), -90.0f);
    EXPECT_EQ (plainValue (*processor, "object1_distance"), 1.0f);
    EXPECT_EQ (plainValue (*processor, "object1_trajectoryShape"), 9.0f);
    EXPECT_EQ (plainValue (*processor, "object1_trajectoryDirection"), 0.0f);
    EXPECT_EQ (plainValue (*processor, "object1_inputChannel"), 2.0f);
    // Snapped and not clamped: 0.1876 moves to the nearest step, 0.19.
    EXPECT_FLOAT_EQ (plainValue (*processor, "object1_trajectorySpeed"), 0.19f);

    // The audio thread restarts the object where its parameters now hold it.
    EXPECT_FLOAT_EQ (processor->presetTapAzimuths[0].load(), 180.0f * 0.017453292f);
    // Taken from the limited parameter and not from the file: -300 degrees would be about -5.24
    // radians, but the parameter holds -90, about -1.57.
    EXPECT_FLOAT_EQ (processor->presetTapElevations[0].load(), -90.0f * 0.017453292f);
    EXPECT_EQ (processor->presetTapDistances[0].load(), 1.0f);

    processor->loadPreset (numFactoryPresets);
    EXPECT_EQ (processor->configHrtfProfile.load(), 0);
}

TEST_F (PresetLibrary, CaptureReadsTheCurrentValues)
{
    auto processor = makeProcessor();
    // Set before loading, to show that the load leaves it in place and the capture picks it up.
    processor->configAlgorithm = 9;
    processor->loadPreset (44);

    const auto captured = processor->capturePreset();
    const auto& pog = factoryPresets[44];

    // A capture carries sound settings only; name and category stay empty for the caller to fill
    // in.
    EXPECT_TRUE (captured.name.isEmpty() && captured.category.isEmpty());
    EXPECT_FALSE (captured.factory);
    EXPECT_EQ (captured.algorithm, 9) << "the setting, not the preset's algorithm";
    // Close equality, with no half-step margin, needs the values compared for this preset to lie
    // on the parameter steps.
    EXPECT_FLOAT_EQ (captured.delayTime, pog.delayTime);
    EXPECT_FLOAT_EQ (captured.inputGain, pog.inputGain);
    EXPECT_FLOAT_EQ (captured.dryWet, pog.dryWet);
    EXPECT_EQ (captured.syncMode, 0);

    for (size_t object = 0; object < 12; ++object)
    {
        const auto& tap = captured.taps[object];
        const auto& expected = pog.taps[object];
        EXPECT_EQ (tap.enabled, expected.enabled);
        EXPECT_FLOAT_EQ (tap.azimuthDeg, expected.azimuthDeg);
        EXPECT_FLOAT_EQ (tap.elevationDeg, expected.elevationDeg);
        EXPECT_FLOAT_EQ (tap.pitchShift, expected.pitchShift);
        EXPECT_EQ (tap.inputChannel, expected.inputChannel);
        EXPECT_EQ (tap.trajectoryShape, expected.trajectoryShape);
    }
}

TEST_F (PresetLibrary, SavingTheLoadedFactoryPresetWritesItsDocument)
{
    auto processor = makeProcessor();
    processor->loadPreset (0);
    // No category is given, and the document is then expected to say "User".
    ASSERT_TRUE (processor->saveUserPreset ("Quad Ping-Pong"));

    const auto file = userFolder().getChildFile ("Quad Ping-Pong.mvnpreset");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Three bytes is the length of a UTF-8 byte-order mark, so a file holding nothing more would
    // be caught here.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (bytes[0], '{') << "no byte-order mark";

    const auto document = juce::JSON::parse (file.loadFileAsString());
    EXPECT_EQ (document["name"].toString(), "Quad Ping-Pong");
    EXPECT_EQ (document["category"].toString(), "User");
    EXPECT_FALSE ((bool) document["factory"]);
    EXPECT_EQ ((double) document["delayTime"], 500.0);
    EXPECT_EQ ((double) document["filterLP"], 20000.0);

    // The values the parameters hold once loading has snapped them to their steps.
    for (const auto* key : { "feedback", "filterLPQ", "filterHPQ", "dryWet" })
        EXPECT_EQ ((float) (double) document[key], plainValue (*processor, key)) << key;
    EXPECT_NEAR ((double) document["feedback"], 0.3, 1e-6);
    EXPECT_NEAR ((double) document["filterLPQ"], 0.71, 1e-6);
    // Nothing in this test sets the algorithm, so 1 is what a newly built processor starts with.
    EXPECT_EQ ((int) document["algorithm"], 1) << "the processor's setting";
    EXPECT_EQ ((int) document["hrtfProfile"], 0);

    // The first four taps are enabled and placed around the listener; the other eight are written
    // too, switched off and at azimuth 0.
    const float azimuths[] = { -45, 45, -135, 135 };
    for (int tap = 0; tap < 12; ++tap)
    {
        const auto& value = document["taps"][tap];
        EXPECT_EQ ((bool) value["enabled"], tap < 4);
        EXPECT_EQ ((double) value["azimuthDeg"], tap < 4 ? azimuths[tap] : 0.0);
        EXPECT_EQ ((double) value["distance"], 0.5);
        EXPECT_EQ (value["trajectoryShape"].toString(), "none");
        EXPECT_EQ ((double) value["trajectorySpeed"], 1.0);
    }

    // Listed under both categories; the current preset is the user's copy.
    EXPECT_EQ (processor->presets.size(), numFactoryPresets + 1);
    // The index moves from preset 0 to the saved copy, the first entry after the factory presets.
    EXPECT_EQ (processor->currentPresetIndex, numFactoryPresets);
    EXPECT_EQ (processor->presets.getLast().category, "User");
}

TEST_F (PresetLibrary, SavingTwiceReplacesTheFile)
{
    auto processor = makeProcessor();

    processor->loadPreset (11);
    // An empty category means the same as leaving it out, so the second save must land on the same
    // file.
    ASSERT_TRUE (processor->saveUserPreset ("Mine", ""));
    processor->loadPreset (21);
    ASSERT_TRUE (processor->saveUserPreset ("Mine"));

    EXPECT_EQ (userNames (*processor), std::vector<juce::String> { "Mine" });
    EXPECT_EQ (processor->currentPresetIndex, numFactoryPresets);
    // The delay of preset 21, not of 11, shows that the second save's content won.
    EXPECT_EQ (processor->presets.getLast().delayTime, factoryPresets[21].delayTime);

    // Nothing but the preset itself is left behind.
    EXPECT_EQ (filesUnderRoot(), juce::StringArray { "Library/Audio/Presets/Morvane/User/Mine.mvnpreset" });
}

TEST_F (PresetLibrary, SavingANameThatAJsonFileHoldsNamesTheFirstEntry)
{
    writeFile ("Mine.json", "{ \"name\": \"Mine\" }");
    auto processor = makeProcessor();

    // The save writes Mine.mvnpreset next to the .json file and does not replace it. Two entries
    // then share the name, and the current index goes to the first match in the list.
    ASSERT_TRUE (processor->saveUserPreset ("Mine"));
    EXPECT_EQ (userNames (*processor), (std::vector<juce::String> { "Mine", "Mine" }));
    EXPECT_EQ (processor->currentPresetIndex, numFactoryPresets) << "the .json file sorts first";
}

TEST_F (PresetLibrary, HostileNamesStayInsideTheUserFolder)
{
    auto processor = makeProcessor();
    // An absolute path used unchanged would replace the folder it is joined to. It points inside
    // the root, so a file written there would be seen by filesUnderRoot below.
    const auto absolute = root.get().getChildFile ("escaped").getFullPathName();

    const juce::String names[] = { "../../x", "..", absolute, "a/b\\c", "What? <Yes>: \"no\" | *", "Trailing. . ",
                                   "CON", "nul.txt", "Com1", "Tab\there", juce::String (juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9 / Nuit")) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        // Fatal on failure, because the lines below rely on the current index pointing at the
        // preset just saved.
        ASSERT_TRUE (processor->saveUserPreset (name));

        const auto& current = processor->presets.getReference (processor->currentPresetIndex);
        EXPECT_EQ (current.name, name) << "the list shows the name as typed";
        EXPECT_EQ (current.category, "User");
    }

    // One entry per name means that no two names were turned into the same file name, which would
    // have made one save replace another.
    EXPECT_EQ ((int) userNames (*processor).size(), (int) std::size (names));

    for (const auto& path : filesUnderRoot())
    {
        EXPECT_TRUE (path.startsWith ("Library/Audio/Presets/Morvane/User/")) << path;
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        EXPECT_TRUE (fileName.endsWith (".mvnpreset")) << path;
        // These characters are not allowed in Windows file names, and they are refused on the
        // other platforms too so that a preset can be copied between them.
        EXPECT_FALSE (fileName.containsAnyOf ("\\:*?\"<>|\t")) << path;
    }

    // Four mappings traced: a reserved device name gets an underscore in front, trailing dots and
    // spaces are cut, ".." is left with nothing after that cut and becomes "_", and separators
    // turn into underscores.
    EXPECT_TRUE (userFolder().getChildFile ("_CON.mvnpreset").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("Trailing.mvnpreset").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("_.mvnpreset").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile (".._.._x.mvnpreset").existsAsFile());
}

TEST_F (PresetLibrary, HostileCategoriesMapToADirectSubFolder)
{
    auto processor = makeProcessor();

    // The "User / " prefix is taken off to find the folder, so this lands in Drums and not in a
    // folder called User inside User.
    ASSERT_TRUE (processor->saveUserPreset ("Kick", "User / Drums"));
    EXPECT_EQ (processor->presets.getReference (processor->currentPresetIndex).category, "User / Drums");

    ASSERT_TRUE (processor->saveUserPreset ("Evil", "../../../evil"));
    ASSERT_TRUE (processor->saveUserPreset ("Other", "Rhythmic"));

    // Separators become underscores, so the climbing path ends up as one oddly named folder
    // directly under User. The case-sensitive sort puts the dot before D and R.
    EXPECT_EQ (filesUnderRoot(), (juce::StringArray { "Library/Audio/Presets/Morvane/User/.._.._.._evil/Evil.mvnpreset",
                                                      "Library/Audio/Presets/Morvane/User/Drums/Kick.mvnpreset",
                                                      "Library/Audio/Presets/Morvane/User/Rhythmic/Other.mvnpreset" }));

    // Each lands where the list shows it, and is the current preset.
    EXPECT_EQ (processor->presets.getReference (processor->currentPresetIndex).name, "Other");
    EXPECT_EQ (processor->presets.getReference (processor->currentPresetIndex).category, "User / Rhythmic");
}

TEST_F (PresetLibrary, AFailedSaveReportsItself)
{
    ASSERT_TRUE (presetFolder().createDirectory().wasOk());
    // A plain file with the folder's name makes it impossible to create the folder, so the save
    // has to fail.
    ASSERT_TRUE (userFolder().replaceWithText ("a file where the folder should be"));

    auto processor = makeProcessor();
    // A value other than the starting 0, so an index that was reset by the failed save would be
    // noticed.
    processor->currentPresetIndex = 12;

    EXPECT_FALSE (processor->saveUserPreset ("Nowhere"));
    EXPECT_EQ (processor->presets.size(), numFactoryPresets);
    EXPECT_EQ (processor->currentPresetIndex, 12);
}

TEST (PresetFiles, LegalFileNames)
{
    struct Case
    {
        const char* name;
        const char* fileName;
    };

    // Forbidden characters are replaced one for one, while dots and spaces are cut only at the
    // end: "end. . " gives "end" but ".hidden" stays. Device names are matched without regard to
    // case and up to the dot, so "con.txt" changes and "CONSOLE" does not.
    const Case cases[] = {
        { "Deep Space", "Deep Space" }, { "../../x", ".._.._x" }, { "..", "_" },        { ".", "_" },
        { "", "_" },                    { "a/b\\c", "a_b_c" },   { "x: y?", "x_ y_" },  { "end. . ", "end" },
        { "CON", "_CON" },              { "con.txt", "_con.txt" }, { "LPT9", "_LPT9" }, { "CONSOLE", "CONSOLE" },
        { ".hidden", ".hidden" },       { "Tab\tStop", "Tab_Stop" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::legalFileName (c.name), c.fileName) << c.name;

    // Accented letters and characters beyond the basic plane are legal and must pass through
    // unchanged.
    const juce::String accented (juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9 \xf0\x9f\x8e\xa7"));
    EXPECT_EQ (PresetFiles::legalFileName (accented), accented);
}

TEST (PresetFiles, WrittenTextHasCrLfEndsAndNoByteOrderMark)
{
    TemporaryFolder folder;
    const auto target = folder.get().getChildFile ("Lines.mvnpreset");
    // The target already exists, so the write has to replace its content and not merely create a
    // file.
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Mixes both line ends: lone line feeds must gain a carriage return, while the existing CR LF
    // must not become CR CR LF.
    const juce::String text (juce::CharPointer_UTF8 ("{\n  \"name\": \"\xc3\xa9\"\r\n}\n"));
    ASSERT_TRUE (PresetFiles::writePresetText (target, text));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (juce::CharPointer_UTF8 ("{\r\n  \"name\": \"\xc3\xa9\"\r\n}\r\n")));
    // The three lines take 3, 16 and 3 bytes, with the accented letter counting as two. A
    // byte-order mark would make it 25.
    EXPECT_EQ (bytes.getSize(), 22u);
    // Hidden files count here too, so this also shows that no temporary file remains.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    // A missing parent folder is not created on the way; the write reports failure.
    EXPECT_FALSE (PresetFiles::writePresetText (folder.get().getChildFile ("Missing/Lines.mvnpreset"), text));

    // A save interrupted before the replace leaves a hidden file that no listing shows.
    const auto temporary = PresetFiles::temporaryFileFor (target);
    // The same folder means the same volume, where a finished file can take the target's place by
    // a rename.
    EXPECT_EQ (temporary.getParentDirectory(), folder.get());
    EXPECT_TRUE (temporary.getFileName().startsWithChar ('.'));
    // Plays the part of an interrupted save: half a document under the temporary name.
    ASSERT_TRUE (temporary.replaceWithText ("{ \"name\": \"half"));
    EXPECT_EQ (PresetFiles::findPresetFiles (folder.get(), folder.get()), juce::Array<juce::File> { target });
    // Reading returns the line ends as stored, with no conversion back to line feeds.
    EXPECT_EQ (PresetFiles::readPresetText (target), juce::String (juce::CharPointer_UTF8 ("{\r\n  \"name\": \"\xc3\xa9\"\r\n}\r\n")));
}
