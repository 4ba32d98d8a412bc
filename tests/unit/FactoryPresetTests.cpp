/*
 * Checks the factoryPresets table against expectations written out by hand. Two literal tables
 * serve as the reference: fullRows gives complete taps for a few rows, and motionRows gives the
 * enabled objects, shapes, speed limits and directions of many more. Other tests check what the
 * rows have in common, that values fit the ranges of a live processor's parameters, and what a
 * default record holds. Rows are addressed by their position, so inserting or reordering presets
 * shifts the indices in both reference tables.
 */
#include "presets/FactoryPresets.h"
#include "processor/MorvaneProcessor.h"
#include "support/PresetParameterValues.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// The index is the position in the table and has to lie within it; the cast only satisfies the
// container's unsigned index.
const Preset& row (int index)
{
    return factoryPresets[(size_t) index];
}

// Linear search for an exact name. It returns -1 when nothing matches, which is not a valid
// argument for row.
int rowNamed (const char* name)
{
    for (size_t index = 0; index < factoryPresets.size(); ++index)
        if (factoryPresets[index].name == name)
            return (int) index;

    return -1;
}

// Compares two taps field by field. Floats are compared with gtest's few-ULP tolerance and
// integers exactly, and the trace label tells which preset and tap a failure belongs to.
void expectTap (const PresetTap& tap, const PresetTap& expected, const juce::String& where)
{
    SCOPED_TRACE (where.toStdString());
    EXPECT_EQ (tap.enabled, expected.enabled);
    EXPECT_FLOAT_EQ (tap.azimuthDeg, expected.azimuthDeg);
    EXPECT_FLOAT_EQ (tap.elevationDeg, expected.elevationDeg);
    EXPECT_FLOAT_EQ (tap.distance, expected.distance);
    EXPECT_FLOAT_EQ (tap.dopplerAmount, expected.dopplerAmount);
    EXPECT_FLOAT_EQ (tap.pitchShift, expected.pitchShift);
    EXPECT_EQ (tap.trajectoryShape, expected.trajectoryShape);
    EXPECT_FLOAT_EQ (tap.trajectorySpeed, expected.trajectorySpeed);
    EXPECT_EQ (tap.trajectoryDirection, expected.trajectoryDirection);
    EXPECT_EQ (tap.inputChannel, expected.inputChannel);
}

// Rows whose taps the table gives in full; the taps after the last one listed are disabled.
struct FullRow
{
    int row;
    std::vector<PresetTap> taps;
};

// Each tap lists enabled, azimuth, elevation, distance, Doppler amount, pitch shift, shape, speed,
// direction and input channel. The second tap of row 44 is thus at azimuth 45, elevation 45 and
// distance 0.5, pitched up by 12, static (shape 0 at speed 1) and fed from input channel 1.
const FullRow fullRows[] = {
    { 0,
      { { true, -45, 0, 0.5f, 0, 0, 0, 1, 0, 0 },
        { true, 45, 0, 0.5f, 0, 0, 0, 1, 0, 0 },
        { true, -135, 0, 0.5f, 0, 0, 0, 1, 0, 0 },
        { true, 135, 0, 0.5f, 0, 0, 0, 1, 0, 0 } } },
    { 6,
      { { true, 0, -20, 0.7f, 0.4f, 0, 9, 0.1876f, 0, 0 },
        { true, 45, -10, 0.6f, 0.4f, 0, 9, 0.225f, 0, 0 },
        { true, 90, 0, 0.5f, 0.4f, 0, 9, 0.25f, 0, 0 },
        { true, 135, 10, 0.5f, 0.4f, 0, 9, 0.275f, 0, 0 },
        { true, 180, 20, 0.4f, 0.4f, 0, 9, 0.3126f, 0, 0 },
        { true, -135, 30, 0.4f, 0.4f, 0, 9, 0.35f, 0, 0 },
        { true, -90, 40, 0.3f, 0.4f, 0, 9, 0.375f, 0, 0 },
        { true, -45, 50, 0.3f, 0.4f, 0, 9, 0.4f, 0, 0 } } },
    { 44,
      { { true, 0, 0, 0.25f, 0, 0, 0, 1, 0, 0 },
        { true, 45, 45, 0.5f, 0, 12, 0, 1, 0, 1 },
        { true, -22.5f, 22.5f, 0.5f, 0, 7, 0, 1, 0, 2 },
        { true, 22.5f, -22.5f, 0.5f, 0, -5, 0, 1, 0, 1 },
        { true, -45, -45, 0.5f, 0, -12, 0, 1, 0, 2 } } },
};

// The motion and the enabled taps of rows whose taps are not simply 1 to N, and of every moving row.
struct MotionRow
{
    int row;
    std::vector<int> enabledObjects; // object numbers 1..12
    std::vector<int> shapes;         // one shape for all, or one per enabled tap
    // The smallest and largest speed among the enabled taps, not a value per tap. Row 6 runs from
    // 0.1876 to 0.4, the ends of the speeds listed for it in fullRows.
    float slowestHz, fastestHz;
    // Objects whose direction must be 1; an enabled object left out of this list must have
    // direction 0.
    std::vector<int> reverseObjects;
};

// Rows with shape 0 are static and therefore carry the speed pair 1, 1. Row 69 lists one shape per
// enabled object, matched by order: objects 1, 3, 5, 7, 9 and 11 take shapes 2, 3, 5, 8, 12 and
// 13.
const MotionRow motionRows[] = {
    { 6, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 9 }, 0.1876f, 0.4f, {} },
    { 14, { 1, 2, 3, 4 }, { 9 }, 0.3125f, 0.7813f, {} },
    { 15, { 1, 2, 3 }, { 7 }, 0.15f, 0.3f, {} },
    { 16, { 1, 2, 3, 4 }, { 1 }, 0.25f, 0.6252f, {} },
    { 17, { 1, 2, 3, 4, 5, 6 }, { 11 }, 0.1407f, 0.2813f, { 1, 2, 3, 4, 5, 6 } },
    { 18, { 1, 3, 6, 8, 11 }, { 10 }, 0.0625f, 0.1875f, {} },
    { 19, { 1, 2 }, { 7 }, 0.25f, 0.25f, { 2 } },
    { 22, { 1, 3, 4 }, { 0 }, 1, 1, {} },
    { 26, { 1, 2, 5, 9 }, { 9 }, 0.0752f, 0.15f, {} },
    { 33, { 1, 2, 3, 4 }, { 9 }, 0.4f, 0.4f, {} },
    { 34, { 1, 3, 5, 8, 11 }, { 0 }, 1, 1, {} },
    { 43, { 1, 2, 3, 4, 5, 6 }, { 9 }, 0.1876f, 0.5f, { 1, 2, 3, 4, 5, 6 } },
    { 46, { 1, 2, 3, 4, 5, 6 }, { 9 }, 0.2813f, 0.9845f, { 3, 5 } },
    { 48, { 1, 2, 4, 5, 7, 8, 10, 11 }, { 0 }, 1, 1, {} },
    { 50, { 1, 4, 7 }, { 0 }, 1, 1, {} },
    { 51, { 1, 3, 4, 6, 7 }, { 0 }, 1, 1, {} },
    { 52, { 2, 4, 6, 8, 10, 12 }, { 0 }, 1, 1, {} },
    { 53, { 1, 3, 4, 6, 8, 9, 11 }, { 0 }, 1, 1, {} },
    { 54, { 1, 4, 7, 10, 12 }, { 0 }, 1, 1, {} },
    { 55, { 1, 2, 4, 5, 7, 8, 10, 11 }, { 0 }, 1, 1, {} },
    { 56, { 1, 4, 5, 7, 9, 10 }, { 0 }, 1, 1, {} },
    { 57, { 1, 2, 3, 6, 7, 8, 11, 12 }, { 0 }, 1, 1, {} },
    { 58, { 1, 2, 3, 5, 8 }, { 0 }, 1, 1, {} },
    { 59, { 1, 4, 5, 8, 9, 12 }, { 0 }, 1, 1, {} },
    { 60, { 1, 2 }, { 5 }, 0.2f, 0.25f, { 2 } },
    { 61, { 1, 2, 3, 4 }, { 12 }, 0.3f, 0.6f, {} },
    { 62, { 1, 4, 7 }, { 13 }, 0.25f, 0.25f, {} },
    { 63, { 1, 2, 3, 4, 5, 6 }, { 3 }, 0.15f, 0.3f, { 2, 4, 6 } },
    { 64, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 2 }, 0.2f, 0.2f, {} },
    { 65, { 1, 2, 3 }, { 7 }, 0.15f, 0.3f, { 3 } },
    { 66, { 1, 2 }, { 8 }, 0.2f, 0.2f, { 2 } },
    { 67, { 1, 2, 3, 4 }, { 4 }, 0.18f, 0.3f, { 2, 4 } },
    { 68, { 1, 2, 5, 8, 12 }, { 11 }, 0.1f, 0.3f, { 8, 12 } },
    { 69, { 1, 3, 5, 7, 9, 11 }, { 2, 3, 5, 8, 12, 13 }, 0.15f, 0.25f, { 5, 11 } },
};
} // namespace

TEST (FactoryPresets, SeventyRowsInTheirCategories)
{
    // Fatal on a mismatch, since the checks further down read fixed positions up to row 69.
    ASSERT_EQ (factoryPresets.size(), 70u);

    // The counts add up to 70, the size asserted above, so a preset moved to another category
    // upsets two entries.
    const std::map<juce::String, int> expectedCounts { { "Classic Delays", 8 },      { "Spatial Movement", 18 },
                                                       { "Ambient + Texture", 8 },   { "Height + 3D", 6 },
                                                       { "Surround Production", 6 }, { "Wobble + Modulated", 6 },
                                                       { "Creative + Experimental", 8 }, { "Rhythmic", 10 } };
    std::map<juce::String, int> counts;
    std::set<juce::String> names;

    for (const auto& preset : factoryPresets)
    {
        // Indexing the map creates a missing key at zero, so a misspelt category appears as an
        // extra entry and fails the map comparison.
        ++counts[preset.category];
        names.insert (preset.name);
        EXPECT_FALSE (preset.factory) << preset.name;
    }

    EXPECT_EQ (counts, expectedCounts);
    // A set drops duplicates, so equal sizes mean that no two presets share a name.
    EXPECT_EQ (names.size(), factoryPresets.size());

    EXPECT_EQ (presetCategories.size(), 9u);
    // The first eight categories each have presets. The ninth, "User", has none in this table,
    // because the counts must equal the expected map, which lacks it.
    for (size_t index = 0; index < 8; ++index)
        EXPECT_EQ (counts.count (presetCategories[index]), 1u) << presetCategories[index];
    EXPECT_STREQ (presetCategories[8], "User");

    EXPECT_EQ (row (0).name, "Quad Ping-Pong");
    EXPECT_EQ (row (69).name, "Kaleidoscope");
    EXPECT_EQ (row (rowNamed ("Fifth Ghost")).category, "Ambient + Texture");
}

TEST (FactoryPresets, RowsGivenInFull)
{
    for (const auto& full : fullRows)
    {
        const auto& preset = row (full.row);

        // Goes through the preset's whole tap array rather than just the listed ones, so a tap
        // enabled by mistake after the last listed one is caught by comparison with a default
        // PresetTap.
        for (size_t tap = 0; tap < preset.taps.size(); ++tap)
            expectTap (preset.taps[tap], tap < full.taps.size() ? full.taps[tap] : PresetTap(),
                       preset.name + " tap " + juce::String (tap + 1));
    }

    const auto& quad = row (0);
    EXPECT_EQ (quad.category, "Classic Delays");
    EXPECT_FLOAT_EQ (quad.delayTime, 500);
    EXPECT_FALSE (quad.tempoSync);
    EXPECT_FLOAT_EQ (quad.noteDivision, 4);
    EXPECT_FLOAT_EQ (quad.feedback, 0.3f);
    EXPECT_FLOAT_EQ (quad.filterLP, 20000);
    EXPECT_FLOAT_EQ (quad.filterHP, 20);
    EXPECT_FLOAT_EQ (quad.dryWet, 0.5f);
    // False only when all three switches are off, so a single check covers them.
    EXPECT_FALSE (quad.filterEnabled || quad.airAbsorption || quad.wobbleEnabled);
    EXPECT_EQ (quad.algorithm, 5);

    const auto& pog = row (44);
    EXPECT_EQ (pog.name, "POG in Space");
    EXPECT_FLOAT_EQ (pog.delayTime, 1.1f);
    EXPECT_FLOAT_EQ (pog.feedback, 0);
    EXPECT_FLOAT_EQ (pog.dryWet, 1);
    EXPECT_FLOAT_EQ (pog.inputGain, 1);
    EXPECT_EQ (pog.algorithm, 1);

    const auto& broken = row (49);
    EXPECT_EQ (broken.name, "Broken Record");
    EXPECT_TRUE (broken.tempoSync);
    EXPECT_FLOAT_EQ (broken.noteDivision, 0); // below the parameter's range: loading brings it to 0.5
    EXPECT_EQ (broken.syncMode, 0);
    EXPECT_FLOAT_EQ (broken.feedback, 0.75f);
    EXPECT_TRUE (broken.filterEnabled && broken.wobbleEnabled && ! broken.airAbsorption);
    EXPECT_FLOAT_EQ (broken.wobbleAmount, 100);
    EXPECT_FLOAT_EQ (broken.wobbleMorph, 40);

    const auto& dotted = row (9);
    EXPECT_EQ (dotted.name, "Dotted Eighth");
    EXPECT_TRUE (dotted.tempoSync);
    EXPECT_FLOAT_EQ (dotted.noteDivision, 3);
    EXPECT_EQ (dotted.syncMode, 2);

    const auto& spiral = row (17);
    EXPECT_EQ (spiral.name, "Spiral Descent");
    EXPECT_FLOAT_EQ (spiral.filterLPQ, 1.75f);
    EXPECT_FLOAT_EQ (spiral.filterHPQ, 1.75f);
}

TEST (FactoryPresets, ValuesSharedByTheRows)
{
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        // The exceptions are recognised by name, so renaming either preset without changing these
        // strings would hold it to the common values and fail.
        const bool isPog = preset.name == "POG in Space";
        const bool isSpiralDescent = preset.name == "Spiral Descent";

        EXPECT_EQ (preset.algorithm, isPog ? 1 : 5);
        EXPECT_EQ (preset.hrtfProfile, 0);
        EXPECT_FLOAT_EQ (preset.filterLPQ, isSpiralDescent ? 1.75f : 0.707f);
        EXPECT_FLOAT_EQ (preset.filterHPQ, isSpiralDescent ? 1.75f : 0.707f);
        EXPECT_FLOAT_EQ (preset.inputGain, isPog ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (preset.outputGain, 0);

        // A row that runs on free time must leave the sync fields at 4 and 0, so nothing
        // meaningful hides in values that are switched off.
        if (! preset.tempoSync)
        {
            EXPECT_FLOAT_EQ (preset.noteDivision, 4);
            EXPECT_EQ (preset.syncMode, 0);
        }

        // The same rule for wobble: amount and morph stay at zero while it is disabled.
        if (! preset.wobbleEnabled)
        {
            EXPECT_FLOAT_EQ (preset.wobbleAmount, 0);
            EXPECT_FLOAT_EQ (preset.wobbleMorph, 0);
        }

        for (size_t tap = 0; tap < preset.taps.size(); ++tap)
        {
            const auto& value = preset.taps[tap];

            // A disabled tap has to equal the default in every compared field, not just in its
            // switch. An enabled static tap must keep speed 1 and direction 0; an enabled moving
            // tap is not judged here.
            if (! value.enabled)
                expectTap (value, PresetTap(), "disabled tap " + juce::String (tap + 1));
            else if (value.trajectoryShape == 0)
                EXPECT_TRUE (value.trajectorySpeed == 1.0f && value.trajectoryDirection == 0) << "static tap " << tap + 1;
        }
    }
}

TEST (FactoryPresets, EnabledTapsAndMotion)
{
    for (const auto& expected : motionRows)
    {
        const auto& preset = row (expected.row);
        SCOPED_TRACE (preset.name.toStdString());

        std::vector<int> enabled;
        // Start values outside the expected speeds, so the first enabled tap replaces both. A row
        // with no enabled tap would keep them and fail the comparisons below.
        float slowest = 1000, fastest = 0;

        for (int object = 1; object <= 12; ++object)
        {
            // Objects are numbered from 1 in the expectations, while the tap array starts at 0.
            const auto& tap = preset.taps[(size_t) object - 1];
            if (! tap.enabled)
                continue;

            // Taken before the push, so it is the tap's rank among the enabled ones. In row 69
            // object 5 is the third enabled, giving position 2 and shape 5.
            const auto position = enabled.size();
            enabled.push_back (object);

            // A single listed shape applies to each enabled tap. Otherwise at() throws if more
            // taps are enabled than shapes are listed, which gtest reports as a failure instead of
            // reading past the end.
            const auto shape = expected.shapes.size() == 1 ? expected.shapes[0] : expected.shapes.at (position);
            EXPECT_EQ (tap.trajectoryShape, shape) << "object " << object;

            const bool reverse = std::find (expected.reverseObjects.begin(), expected.reverseObjects.end(), object)
                                 != expected.reverseObjects.end();
            EXPECT_EQ (tap.trajectoryDirection, reverse ? 1 : 0) << "object " << object;

            slowest = std::min (slowest, tap.trajectorySpeed);
            fastest = std::max (fastest, tap.trajectorySpeed);
        }

        // Comparing the whole list catches both missing and surplus enabled objects.
        EXPECT_EQ (enabled, expected.enabledObjects);
        EXPECT_FLOAT_EQ (slowest, expected.slowestHz);
        EXPECT_FLOAT_EQ (fastest, expected.fastestHz);
    }
}

// Every value lies in its parameter's range, except the one the table keeps below it on purpose.
TEST (FactoryPresets, EveryValueInItsParametersRange)
{
    // Declared first and so destroyed last: JUCE's GUI and message system has to be up for the
    // processor's whole life. The folder likewise outlives the processor that was given it.
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder root;
    MorvaneProcessor processor (false, root.get());

    for (const auto& preset : factoryPresets)
    {
        // An ASSERT inside the lambda leaves only that call, so one unknown parameter does not end
        // the check of the remaining presets.
        forEachPresetParameterValue (preset, [&] (const juce::String& parameterId, const PresetParameterValue& value) {
            auto* parameter = processor.parameters.getParameter (parameterId);
            ASSERT_NE (parameter, nullptr) << parameterId;

            // Skipped only after the lookup above, so the parameter must still exist even though
            // its value of 0 is below the range.
            if (preset.name == "Broken Record" && parameterId == "noteDivision")
                return;

            // Floats are held to the parameter's plain range, both ends included, and integers to
            // the number of entries of a choice parameter. A value of another type only needs its
            // parameter to exist.
            if (const auto* number = std::get_if<float> (&value))
            {
                const auto& range = parameter->getNormalisableRange();
                EXPECT_TRUE (*number >= range.start && *number <= range.end) << preset.name << " " << parameterId << " = " << *number;
            }
            else if (const auto* index = std::get_if<int> (&value))
            {
                // The cast doubles as a check that an integer value really belongs to a choice
                // parameter.
                const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
                ASSERT_NE (choice, nullptr) << parameterId;
                EXPECT_TRUE (*index >= 0 && *index < choice->choices.size()) << preset.name << " " << parameterId << " = " << *index;
            }
        });

        // These two fields are held to literal limits, 0 to 11 and 0 to 5, which need changing
        // along with the values the table may use.
        EXPECT_TRUE (preset.algorithm >= 0 && preset.algorithm <= 11) << preset.name;
        EXPECT_TRUE (preset.hrtfProfile >= 0 && preset.hrtfProfile <= 5) << preset.name;
    }
}

TEST (FactoryPresets, DefaultRecord)
{
    // The checks on disabled taps compare with a default PresetTap, so the defaults pinned here
    // are also what those comparisons lean on. The default algorithm is 1, whereas the table's
    // rows use 5 except for one.
    const Preset preset;

    EXPECT_TRUE (preset.name.isEmpty() && preset.category.isEmpty());
    EXPECT_FALSE (preset.factory);
    EXPECT_EQ (preset.algorithm, 1);
    EXPECT_FLOAT_EQ (preset.filterLP, 20000);
    EXPECT_FLOAT_EQ (preset.filterHP, 20);

    for (const auto& tap : preset.taps)
    {
        EXPECT_FALSE (tap.enabled);
        EXPECT_FLOAT_EQ (tap.azimuthDeg, 0);
        EXPECT_FLOAT_EQ (tap.elevationDeg, 0);
        EXPECT_FLOAT_EQ (tap.distance, 0.5f);
        EXPECT_FLOAT_EQ (tap.trajectorySpeed, 1.0f);
    }
}
