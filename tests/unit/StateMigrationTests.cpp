/*
 * Checks how states saved by older versions are brought up to date, at two levels. The fixture's
 * tests restore whole states into a processor, save it again and compare the result with expected
 * settings and with a saved defaults state. The others call StateMigration directly on value trees
 * or single values, where the order of children, duplicates and unreadable numbers can be checked
 * exactly. Settings that were once child parameters holding a fraction become integer properties
 * of the tree, and migrate also returns them.
 */
#include "unit/ProcessorSettingsAccess.h"
#include "processor/StateMigration.h"
#include "support/StateMigrationCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PluginStateHelpers;

namespace
{
using namespace StateMigrationCases;

class StateMigrationRestore : public ::testing::Test
{
protected:
    // As a member it is built before the test body and destroyed after it, so JUCE is up for the
    // whole life of the processors created there.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

TEST_F (StateMigrationRestore, OldStatesComeBackValueByValue)
{
    MorvaneProcessor reference { false };
    restoreStateXml (reference, *makeDefaultsState());
    // The defaults take the same restore and save as the cases, so that differences between the
    // two come from the case's own values.
    const auto defaults = saveStateXml (reference);

    for (const auto& c : migrationCases())
    {
        SCOPED_TRACE (c.name);

        // A new processor for each case, so that no value from an earlier one can hide a parameter
        // that was not restored.
        MorvaneProcessor processor { false };
        restoreMigrationCase (processor, c);

        EXPECT_TRUE (processor.stateRestored);
        EXPECT_EQ (settingsOf (processor), c.expected);
        EXPECT_TRUE (parametersFiniteAndInRange (processor));
        expectMigrated (*saveStateXml (processor), *defaults, c);
    }
}

TEST_F (StateMigrationRestore, DefaultsStateHoldsTheLayoutDefaults)
{
    MorvaneProcessor processor { false };
    restoreStateXml (processor, *makeDefaultsState());

    for (auto* parameter : processor.getParameters())
    {
        // The cast to a reference throws if a parameter is of another type, which fails the test
        // instead of passing over it.
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        // The raw value is in the parameter's own units while getDefaultValue lies between 0 and
        // 1, hence the conversion.
        EXPECT_NEAR (processor.parameters.getRawParameterValue (ranged.paramID)->load(),
                     ranged.convertFrom0to1 (ranged.getDefaultValue()), 1.0e-6f)
            << ranged.paramID;
    }
}

//==================================================================================================
// The migration alone, on trees.

juce::ValueTree makeTree (int version, const std::vector<ParameterValue>& children)
{
    // Going through XML gives the properties the text form they have in a saved state.
    return juce::ValueTree::fromXml (*makeStateXml (version, children));
}

juce::StringArray idsOf (const juce::ValueTree& tree)
{
    // Keeps the order of the children and any duplicates, since the tests check both.
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.getProperty ("id").toString());
    return ids;
}

struct DecodeCase
{
    juce::var value;
    int numEntries;
    int expected;
};

TEST (StateMigration, DecodeKeepsEveryValueInsideItsList)
{
    // A fraction is scaled by the last index, rounded and held inside the list: 0.5 of 17 entries
    // is 0.5 * 16 = 8, and 7.0 of 6 entries is 35, held to 5. What is not a number gives 0.
    const DecodeCase cases[] = {
        { 0.5, 17, 8 },
        { 9.0f / 21.0f, 22, 9 },
        { 1.0, 25, 24 },
        { 0.125, 5, 0 }, // 0.5 rounds to the even neighbour
        { 0.375, 5, 2 }, // 1.5 as well
        { -0.3, 6, 0 },
        { 7.0, 6, 5 },
        { 1.0e30, 22, 21 },
        { std::numeric_limits<double>::infinity(), 11, 10 },
        { -std::numeric_limits<double>::infinity(), 11, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 11, 0 },
        { "nan", 11, 0 },
        { "0.8", 6, 4 },
        { "abc", 6, 0 },
        { juce::var(), 6, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateMigration::decodeFraction (c.value, c.numEntries), c.expected)
            << c.value.toString() << " of " << c.numEntries;
}

TEST (StateMigration, VersionNineRemovesBothGlobalChildrenInEitherOrder)
{
    for (const bool speedFirst : { false, true })
    {
        SCOPED_TRACE (speedFirst ? "speed first" : "shape first");

        // Other children stand between and after the two global ones, so a removal that shifts the
        // rest must neither skip one nor disturb their order.
        std::vector<ParameterValue> children { { "delayTime", 100.0 } };
        children.push_back (speedFirst ? ParameterValue { "trajectorySpeed", 1.5 } : ParameterValue { "trajectoryShape", 0.4 });
        children.push_back ({ "feedback", 0.5 });
        children.push_back (speedFirst ? ParameterValue { "trajectoryShape", 0.4 } : ParameterValue { "trajectorySpeed", 1.5 });
        children.push_back ({ "dryWet", 0.5 });

        auto tree = makeTree (9, children);
        StateMigration::migrate (tree, {});

        const auto ids = idsOf (tree);
        // The three other children stay, and each object gains a shape and a speed of its own.
        EXPECT_EQ (ids.size(), 3 + 2 * ParameterLayout::numObjects);
        EXPECT_EQ (ids.indexOf ("delayTime"), 0);
        EXPECT_EQ (ids.indexOf ("feedback"), 1);
        EXPECT_EQ (ids.indexOf ("dryWet"), 2);
        EXPECT_FALSE (ids.contains ("trajectoryShape"));
        EXPECT_FALSE (ids.contains ("trajectorySpeed"));
    }
}

TEST (StateMigration, VersionNineWithANotANumberShapeAppendsNoShapes)
{
    auto tree = juce::ValueTree::fromXml ("<Parameters pluginStateVersion=\"9\"><PARAM id=\"trajectoryShape\" value=\"nan\"/>"
                                          "<PARAM id=\"trajectorySpeed\" value=\"2\"/></Parameters>");
    StateMigration::migrate (tree, {});

    const auto ids = idsOf (tree);
    // The speed of 2 is still spread, one child per object, though the shape beside it is
    // unusable.
    EXPECT_EQ (ids.size(), ParameterLayout::numObjects);
    EXPECT_TRUE (ids.contains (speedOf (12)));
    EXPECT_FALSE (ids.contains (shapeOf (1)));
}

TEST (StateMigration, OldSettingTakesTheLastChildAndLeavesTheOthers)
{
    // Of the two algorithm children the last, 0.5, supplies the setting and is removed; the first
    // stays with its 0.1.
    auto tree = makeTree (19, { { "algorithm", 0.1 }, { "delayTime", 10.0 }, { "algorithm", 0.5 } });
    const auto settings = StateMigration::migrate (tree, {});

    // Index 5 of the old list, then shifted past the inserted algorithm.
    EXPECT_EQ (settings.algorithm, 6);
    EXPECT_EQ (idsOf (tree), juce::StringArray ({ "algorithm", "delayTime" }));
    EXPECT_NEAR ((double) tree.getChild (0).getProperty ("value"), 0.1, 1.0e-9);
    EXPECT_EQ ((int) tree.getProperty ("configAlgorithm"), 6);
    // The state holds no output format child, so the setting falls back to 0.
    EXPECT_EQ ((int) tree.getProperty ("configOutputFormat"), 0);
}

TEST (StateMigration, OnlyVersionNineSpreadsAGlobalTrajectory)
{
    auto tree = makeTree (-1, { { "trajectoryShape", 0.4 }, { shapeOf (1), 0.2 } });
    StateMigration::migrate (tree, {});

    EXPECT_EQ ((int) tree.getProperty ("pluginStateVersion"), StateMigration::firstVersionWithSettingProperties);
    EXPECT_TRUE (idsOf (tree).contains ("trajectoryShape"));
    EXPECT_FALSE (idsOf (tree).contains (shapeOf (2)));
    // The global child stays in place at index 0, and object 1's own shape behind it is still
    // converted, from 0.2 to spiral.
    EXPECT_FLOAT_EQ ((float) tree.getChild (1).getProperty ("value"), (float) spiral);
}

TEST (StateMigration, ReadIntegerSaturatesAndReportsNotANumber)
{
    EXPECT_EQ (StateMigration::readInteger ("12", -1), 12);
    // Fractions are cut towards zero, not rounded.
    EXPECT_EQ (StateMigration::readInteger ("-3.9", -1), -3);
    EXPECT_EQ (StateMigration::readInteger ("1e99", -1), std::numeric_limits<int>::max());
    EXPECT_EQ (StateMigration::readInteger ("-1e99", -1), std::numeric_limits<int>::min());
    EXPECT_EQ (StateMigration::readInteger ("nan", -1), -1);
    // The fallback of -1 is for text that reads as not a number; an empty var counts as 0.
    EXPECT_EQ (StateMigration::readInteger (juce::var(), -1), 0);
    EXPECT_EQ (StateMigration::readInteger (true, -1), 1);
}
} // namespace
