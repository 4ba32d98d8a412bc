#include "processor/MorvaneProcessor.h"
#include "processor/StateMigration.h"
#include "support/PluginStateHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace PluginStateHelpers;

namespace
{
// Trajectory shape ids of the current numbering.
enum Shape
{
    none,
    bounce,
    circle,
    cross,
    figure8,
    heart,
    helix,
    infinity,
    line,
    orbit,
    random,
    spiral,
    square,
    triangle
};

juce::String shapeOf (int object)
{
    return ParameterLayout::objectParameterId (object - 1, "trajectoryShape");
}

juce::String speedOf (int object)
{
    return ParameterLayout::objectParameterId (object - 1, "trajectorySpeed");
}

struct ExpectedValue
{
    juce::String id;
    float value;
};

// An old state restored into a new instance whose settings are `before`. Every parameter that
// `values` does not name must come back at its default.
struct MigrationCase
{
    const char* name;
    int version; // -1: no "pluginStateVersion"
    std::vector<ParameterValue> children;
    std::vector<std::pair<const char*, juce::var>> properties;
    ProcessorSettings before;
    ProcessorSettings expected;
    std::vector<ExpectedValue> values;
    std::vector<const char*> removedIds;
};

const ProcessorSettings fresh;
const std::vector<const char*> settingIds { "algorithm", "hrtfProfile", "outputFormat", "inputFormat" };

std::vector<MigrationCase> migrationCases()
{
    std::vector<MigrationCase> cases {
        { "version 0: every step but the trajectory steps of 9, 13, 14",
          -1,
          { { "outputFormat", 0.5 }, { "algorithm", 0.75 }, { "hrtfProfile", 0.4 }, { "inputFormat", 0.0 },
            { "object1_trajectoryShape", 0.2 }, { "delayTime", 750.0 } },
          {},
          fresh,
          { 5, 2, 5, 0 },
          { { shapeOf (1), spiral }, { "delayTime", 750.0f } },
          settingIds },
        { "version 4: format 0.5", 4, { { "outputFormat", 0.5 } }, {}, fresh, { 2, 0, 5, 1 }, {}, { "outputFormat" } },
        { "version 4: format 0", 4, { { "outputFormat", 0.0 } }, {}, fresh, { 2, 0, 0, 1 }, {}, { "outputFormat" } },
        { "version 4: format 1", 4, { { "outputFormat", 1.0 } }, {}, fresh, { 2, 0, 19, 1 }, {}, { "outputFormat" } },
        { "version 4 without settings keeps the instance's", 4, {}, {}, { 4, 3, 6, 0 }, { 5, 3, 6, 0 }, {}, {} },
        { "version 5: stereo variant 3 becomes stereo with a stereo mode",
          5,
          { { "outputFormat", 3.0 / 21.0 }, { "algorithm", 1.0 } },
          {},
          fresh,
          { 10, 0, 1, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: stereo variant 0 becomes the first stereo mode",
          6,
          { { "outputFormat", 0.0 }, { "algorithm", 0.2 } },
          {},
          fresh,
          { 7, 0, 1, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: speaker format keeps its algorithm",
          6,
          { { "outputFormat", 10.0 / 24.0 }, { "algorithm", 0.6 } },
          {},
          fresh,
          { 4, 0, 9, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 9: the global trajectory goes to every object",
          9,
          { { "trajectoryShape", 0.4 }, { "trajectorySpeed", 1.5 } },
          {},
          fresh,
          { 2, 0, 0, 1 },
          {},
          { "trajectoryShape", "trajectorySpeed" } },
        { "version 9: an object's own trajectory stays",
          9,
          { { "trajectorySpeed", 1.5 }, { shapeOf (3), 0.6 }, { speedOf (3), 2.0 },
            { "trajectoryShape", 0.4 } },
          {},
          fresh,
          { 2, 0, 0, 1 },
          {},
          { "trajectoryShape", "trajectorySpeed" } },
        { "version 9: a global speed alone", 9, { { "trajectorySpeed", 2.5 } }, {}, fresh, { 2, 0, 0, 1 }, {}, { "trajectorySpeed" } },
        { "version 12: each legacy shape", 12, {}, {}, fresh, { 2, 0, 0, 1 }, {}, {} },
        { "version 13: each shape", 13, {}, {}, fresh, { 2, 0, 0, 1 }, {}, {} },
        { "version 14: each shape", 14, {}, {}, fresh, { 2, 0, 0, 1 }, {}, {} },
        { "version 15: format 0.3, shapes already ids",
          15,
          { { "outputFormat", 0.3 }, { "object1_trajectoryShape", 5.0 } },
          {},
          fresh,
          { 2, 0, 9, 1 },
          { { shapeOf (1), heart } },
          { "outputFormat" } },
        { "version 19 without an algorithm child", 19, {}, {}, fresh, { 2, 0, 0, 1 }, {}, {} },
        { "version 19 with the four setting children",
          19,
          { { "algorithm", 0.7 }, { "hrtfProfile", 1.0 }, { "outputFormat", 12.0 / 21.0 }, { "inputFormat", 0.0 } },
          {},
          { 3, 3, 3, 1 },
          { 8, 5, 13, 0 },
          {},
          settingIds },
        { "version 20: format 8", 20, {}, { { "configOutputFormat", 8 } }, fresh, { 2, 0, 9, 1 }, {}, {} },
        { "version 20: format 7", 20, {}, { { "configOutputFormat", 7 } }, fresh, { 2, 0, 8, 1 }, {}, {} },
        { "version 20 without properties takes the defaults", 20, {}, {}, { 5, 4, 3, 0 }, { 2, 0, 0, 1 }, {}, {} },
        { "version 21: format 8", 21, {}, { { "configOutputFormat", 8 } }, fresh, { 2, 0, 7, 1 }, {}, {} },
        { "version 22: format 8", 22, {}, { { "configOutputFormat", 8 } }, fresh, { 2, 0, 8, 1 }, {}, {} },
        { "version 22: algorithm 0", 22, {}, { { "configAlgorithm", 0 } }, fresh, { 0, 0, 0, 1 }, {}, {} },
        { "version 22: algorithm 7", 22, {}, { { "configAlgorithm", 7 }, { "configHrtfProfile", 4 } }, fresh, { 8, 4, 0, 1 }, {}, {} },
        { "version 24 passes through no step",
          24,
          { { "outputFormat", 0.5 }, { "object2_trajectoryShape", 3.0 } },
          { { "configAlgorithm", 9 }, { "configOutputFormat", 8 } },
          fresh,
          { 9, 0, 8, 1 },
          { { shapeOf (2), cross } },
          {} },
    };

    const auto find = [&cases] (const char* name) -> MigrationCase& {
        for (auto& c : cases)
            if (juce::String (c.name) == name)
                return c;
        throw std::logic_error (name);
    };

    for (int object = 1; object <= 12; ++object)
    {
        auto& global = find ("version 9: the global trajectory goes to every object");
        global.values.push_back ({ shapeOf (object), orbit });
        global.values.push_back ({ speedOf (object), 1.5f });

        auto& own = find ("version 9: an object's own trajectory stays");
        own.values.push_back ({ shapeOf (object), object == 3 ? bounce : orbit });
        own.values.push_back ({ speedOf (object), object == 3 ? 2.0f : 1.5f });

        find ("version 9: a global speed alone").values.push_back ({ speedOf (object), 2.5f });
    }

    // Each old shape number as the fraction that its version stored.
    const int legacyShapes[] = { none, spiral, orbit, bounce, infinity, random };
    auto& legacy = find ("version 12: each legacy shape");
    for (int number = 0; number < 6; ++number)
    {
        legacy.children.push_back ({ shapeOf (number + 1), number / 5.0 });
        legacy.values.push_back ({ shapeOf (number + 1), (float) legacyShapes[number] });
    }

    const int shapesV13[] = { none, bounce, cross, infinity, heart, helix, triangle, line, orbit, random, spiral, square };
    auto& v13 = find ("version 13: each shape");
    for (int number = 0; number < 12; ++number)
    {
        v13.children.push_back ({ shapeOf (number + 1), number / 11.0 });
        v13.values.push_back ({ shapeOf (number + 1), (float) shapesV13[number] });
    }

    const int shapesV14[] = { none,   bounce, cross,  figure8, heart,  helix,   infinity,
                              line,   orbit,  random, spiral,  square, triangle };
    auto& v14 = find ("version 14: each shape");
    for (int number = 1; number < 13; ++number)
    {
        v14.children.push_back ({ shapeOf (number), number / 12.0 });
        v14.values.push_back ({ shapeOf (number), (float) shapesV14[number] });
    }

    return cases;
}

class StateMigrationRestore : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

TEST_F (StateMigrationRestore, OldStatesComeBackValueByValue)
{
    for (const auto& c : migrationCases())
    {
        SCOPED_TRACE (c.name);

        MorvaneProcessor processor { false };
        processor.configAlgorithm = c.before.algorithm;
        processor.configHrtfProfile = c.before.hrtfProfile;
        processor.configOutputFormat = c.before.outputFormat;
        processor.configInputFormat = c.before.inputFormat;

        restoreStateXml (processor, *makeStateXml (c.version, c.children, c.properties));

        EXPECT_TRUE (processor.stateRestored);
        EXPECT_EQ ((ProcessorSettings { processor.configAlgorithm, processor.configHrtfProfile,
                                        processor.configOutputFormat, processor.configInputFormat }),
                   c.expected);

        std::set<juce::String> named;
        for (const auto& expected : c.values)
        {
            named.insert (expected.id);
            EXPECT_NEAR (processor.parameters.getRawParameterValue (expected.id)->load(), expected.value, 1.0e-4f)
                << expected.id;
        }

        for (auto* parameter : processor.getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            if (named.count (ranged.paramID) == 0)
                EXPECT_NEAR (processor.parameters.getRawParameterValue (ranged.paramID)->load(),
                             ranged.convertFrom0to1 (ranged.getDefaultValue()), 1.0e-4f)
                    << ranged.paramID;
        }

        EXPECT_TRUE (parametersFiniteAndInRange (processor));

        const auto saved = saveStateXml (processor);
        EXPECT_EQ (saved->getIntAttribute ("pluginStateVersion"), StateMigration::currentVersion);
        const auto ids = childIdsOf (*saved);
        for (const auto* id : c.removedIds)
            EXPECT_FALSE (ids.contains (id)) << id;
    }
}

//==================================================================================================
// The migration alone, on trees.

juce::ValueTree makeTree (int version, const std::vector<ParameterValue>& children)
{
    return juce::ValueTree::fromXml (*makeStateXml (version, children));
}

juce::StringArray idsOf (const juce::ValueTree& tree)
{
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

        std::vector<ParameterValue> children { { "delayTime", 100.0 } };
        children.push_back (speedFirst ? ParameterValue { "trajectorySpeed", 1.5 } : ParameterValue { "trajectoryShape", 0.4 });
        children.push_back ({ "feedback", 0.5 });
        children.push_back (speedFirst ? ParameterValue { "trajectoryShape", 0.4 } : ParameterValue { "trajectorySpeed", 1.5 });
        children.push_back ({ "dryWet", 0.5 });

        auto tree = makeTree (9, children);
        StateMigration::migrate (tree, {});

        const auto ids = idsOf (tree);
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
    EXPECT_EQ (ids.size(), ParameterLayout::numObjects);
    EXPECT_TRUE (ids.contains (speedOf (12)));
    EXPECT_FALSE (ids.contains (shapeOf (1)));
}

TEST (StateMigration, OldSettingTakesTheLastChildAndLeavesTheOthers)
{
    auto tree = makeTree (19, { { "algorithm", 0.1 }, { "delayTime", 10.0 }, { "algorithm", 0.5 } });
    const auto settings = StateMigration::migrate (tree, {});

    // Index 5 of the old list, then shifted past the inserted algorithm.
    EXPECT_EQ (settings.algorithm, 6);
    EXPECT_EQ (idsOf (tree), juce::StringArray ({ "algorithm", "delayTime" }));
    EXPECT_NEAR ((double) tree.getChild (0).getProperty ("value"), 0.1, 1.0e-9);
    EXPECT_EQ ((int) tree.getProperty ("configAlgorithm"), 6);
    EXPECT_EQ ((int) tree.getProperty ("configOutputFormat"), 0);
}

TEST (StateMigration, OnlyVersionNineSpreadsAGlobalTrajectory)
{
    auto tree = makeTree (-1, { { "trajectoryShape", 0.4 }, { shapeOf (1), 0.2 } });
    StateMigration::migrate (tree, {});

    EXPECT_EQ ((int) tree.getProperty ("pluginStateVersion"), StateMigration::firstVersionWithSettingProperties);
    EXPECT_TRUE (idsOf (tree).contains ("trajectoryShape"));
    EXPECT_FALSE (idsOf (tree).contains (shapeOf (2)));
    EXPECT_FLOAT_EQ ((float) tree.getChild (1).getProperty ("value"), (float) spiral);
}

TEST (StateMigration, ReadIntegerSaturatesAndReportsNotANumber)
{
    EXPECT_EQ (StateMigration::readInteger ("12", -1), 12);
    EXPECT_EQ (StateMigration::readInteger ("-3.9", -1), -3);
    EXPECT_EQ (StateMigration::readInteger ("1e99", -1), std::numeric_limits<int>::max());
    EXPECT_EQ (StateMigration::readInteger ("-1e99", -1), std::numeric_limits<int>::min());
    EXPECT_EQ (StateMigration::readInteger ("nan", -1), -1);
    EXPECT_EQ (StateMigration::readInteger (juce::var(), -1), 0);
    EXPECT_EQ (StateMigration::readInteger (true, -1), 1);
}
} // namespace
