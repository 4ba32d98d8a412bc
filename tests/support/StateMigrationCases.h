/*
 * Drives a processor through restores of old plug-in states and checks what it saves afterwards.
 * makeMigrationCases builds the table, partly as literals and partly in loops, and migrationCases
 * hands it out. For each case a test calls restoreMigrationCase, has the processor save its state
 * and passes that to expectMigrated, along with the state saved after restoring makeDefaultsState.
 * The current format version, 23, is written out in makeDefaultsState, restoreMigrationCase and
 * expectMigrated, so a new one has to reach all three.
 */
#pragma once

#include "PluginStateHelpers.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

// Crafted plug-in states of older format versions with what a restore must make of them, and the
// checks, all through the juce::AudioProcessor interface so that a hosted instance can run them.
namespace StateMigrationCases
{
// Trajectory shape ids of the current numbering.
enum Shape
{
    // Numbers run from 0 in this order, so cross is 3 and heart is 5, the raw ids that the version
    // 24 and version 15 cases store. A name inserted in the middle shifts the expectations for
    // those after it.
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

// Identifiers of an object's trajectory shape and speed, for the object number 1..12.
juce::String shapeOf (int object);
juce::String speedOf (int object);

// The value is in the parameter's own units, as 750 for delayTime, or a current shape id, not the
// fraction an old version stored.
struct ExpectedValue
{
    juce::String id;
    float value;
};

// An old state restored into an instance whose settings were `before`. Every parameter that
// `values` does not name must come back at its default.
struct MigrationCase
{
    const char* name;
    int version; // -1: no "pluginStateVersion"
    // Numbers as the old version stored them: a choice as a fraction such as 0.5, delayTime as
    // plain 750, and in the cases from version 15 on shapes as raw ids.
    std::vector<PluginStateHelpers::ParameterValue> children;
    // Carries the settings in the cases from version 20 on; earlier cases put theirs in children.
    std::vector<std::pair<const char*, juce::var>> properties;
    // Matters where the old state leaves settings out: in version 4 the output format 6 stays 6,
    // while version 20 without properties goes to format 0 although the instance had 3.
    PluginStateHelpers::Settings before;
    PluginStateHelpers::Settings expected;
    // Left empty in the table for versions 9, 12, 13 and 14 and filled by the loops of
    // makeMigrationCases. Elsewhere empty means that every parameter is expected at its default.
    std::vector<ExpectedValue> values;
    // Children of the old state that must not be in the state saved after the restore.
    std::vector<const char*> removedIds;
};

const std::vector<MigrationCase>& migrationCases();

// Gives the target the case's settings (by restoring a current state that carries them), then
// restores the case's old state; `restoreXml` restores one state document into the target, so
// that the target may also sit behind a plug-in wrapper whose state carries the document inside
// its own.
void restoreMigrationCase (const std::function<void (const juce::XmlElement&)>& restoreXml, const MigrationCase& migrationCase);
// The same for a processor that takes the document itself.
void restoreMigrationCase (juce::AudioProcessor& processor, const MigrationCase& migrationCase);

// Checks the state that the processor saved after `restoreMigrationCase`. `defaults` is the state
// saved by an instance that restored a current state without children, so every parameter at its
// default.
void expectMigrated (const juce::XmlElement& saved, const juce::XmlElement& defaults, const MigrationCase& migrationCase);

// A current state without children: restored, it gives every parameter its default.
std::unique_ptr<juce::XmlElement> makeDefaultsState();
//==================================================================================================
// Definitions: header-only, so that a test executable compiles them only when it uses them.


inline juce::String shapeOf (int object)
{
    return "object" + juce::String (object) + "_trajectoryShape";
}

inline juce::String speedOf (int object)
{
    return "object" + juce::String (object) + "_trajectorySpeed";
}

namespace detail
{
inline std::vector<MigrationCase> makeMigrationCases()
{
    const PluginStateHelpers::Settings freshSettings;
    // Children that held the four settings. A case that stores all four expects none of them in
    // the saved state.
    const std::vector<const char*> settingIds { "algorithm", "hrtfProfile", "outputFormat", "inputFormat" };

    // Settings read algorithm, hrtfProfile, outputFormat, inputFormat. The divisor of a stored
    // format belongs to its version: version 15 uses 20, so format 14 is 0.7 and ends as 15, while
    // 15 is 0.75 and ends as 17. In version 6, with divisor 24, formats 0 to 4 are stereo
    // variants: variant 4 turns into format 1 with algorithm 11 whatever algorithm was stored,
    // whereas format 5 becomes format 0 and its algorithm 0.4 becomes 3.
    std::vector<MigrationCase> cases {
        { "version 0: every step but the trajectory steps of 9, 13, 14",
          -1,
          { { "outputFormat", 0.5 }, { "algorithm", 0.75 }, { "hrtfProfile", 0.4 }, { "inputFormat", 0.0 },
            { "object1_trajectoryShape", 0.2 }, { "delayTime", 750.0 } },
          {},
          freshSettings,
          { 5, 2, 5, 0 },
          { { shapeOf (1), spiral }, { "delayTime", 750.0f } },
          settingIds },
        { "version 4: format 0.5", 4, { { "outputFormat", 0.5 } }, {}, freshSettings, { 2, 0, 5, 1 }, {}, { "outputFormat" } },
        { "version 4: format 0", 4, { { "outputFormat", 0.0 } }, {}, freshSettings, { 2, 0, 0, 1 }, {}, { "outputFormat" } },
        { "version 4: format 1", 4, { { "outputFormat", 1.0 } }, {}, freshSettings, { 2, 0, 19, 1 }, {}, { "outputFormat" } },
        { "version 4 without settings keeps the instance's", 4, {}, {}, { 4, 3, 6, 0 }, { 5, 3, 6, 0 }, {}, {} },
        { "version 5: stereo variant 3 becomes stereo with a stereo mode",
          5,
          { { "outputFormat", 3.0 / 21.0 }, { "algorithm", 1.0 } },
          {},
          freshSettings,
          { 10, 0, 1, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: stereo variant 0 becomes the first stereo mode",
          6,
          { { "outputFormat", 0.0 }, { "algorithm", 0.2 } },
          {},
          freshSettings,
          { 7, 0, 1, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: speaker format keeps its algorithm",
          6,
          { { "outputFormat", 10.0 / 24.0 }, { "algorithm", 0.6 } },
          {},
          freshSettings,
          { 4, 0, 9, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: stereo variant 4 becomes the last stereo mode",
          6,
          { { "outputFormat", 4.0 / 24.0 }, { "algorithm", 0.0 } },
          {},
          freshSettings,
          { 11, 0, 1, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 6: format 5 is the first after the stereo variants",
          6,
          { { "outputFormat", 5.0 / 24.0 }, { "algorithm", 0.4 } },
          {},
          freshSettings,
          { 3, 0, 0, 1 },
          {},
          { "outputFormat", "algorithm" } },
        { "version 9: the global trajectory goes to every object",
          9,
          { { "trajectoryShape", 0.4 }, { "trajectorySpeed", 1.5 } },
          {},
          freshSettings,
          { 2, 0, 0, 1 },
          {},
          { "trajectoryShape", "trajectorySpeed" } },
        { "version 9: an object's own trajectory stays",
          9,
          { { "trajectorySpeed", 1.5 }, { shapeOf (3), 0.6 }, { speedOf (3), 2.0 },
            { "trajectoryShape", 0.4 } },
          {},
          freshSettings,
          { 2, 0, 0, 1 },
          {},
          { "trajectoryShape", "trajectorySpeed" } },
        { "version 9: a global speed alone", 9, { { "trajectorySpeed", 2.5 } }, {}, freshSettings, { 2, 0, 0, 1 }, {}, { "trajectorySpeed" } },
        { "version 12: each legacy shape", 12, {}, {}, freshSettings, { 2, 0, 0, 1 }, {}, {} },
        { "version 13: each shape", 13, {}, {}, freshSettings, { 2, 0, 0, 1 }, {}, {} },
        { "version 14: each shape", 14, {}, {}, freshSettings, { 2, 0, 0, 1 }, {}, {} },
        { "version 15: format 0.3, shapes already ids",
          15,
          { { "outputFormat", 0.3 }, { "object1_trajectoryShape", 5.0 } },
          {},
          freshSettings,
          { 2, 0, 9, 1 },
          { { shapeOf (1), heart } },
          { "outputFormat" } },
        { "version 15: format 14, below the insertion", 15, { { "outputFormat", 14.0 / 20.0 } }, {}, freshSettings, { 2, 0, 15, 1 }, {}, {} },
        { "version 15: format 15, above the insertion", 15, { { "outputFormat", 15.0 / 20.0 } }, {}, freshSettings, { 2, 0, 17, 1 }, {}, {} },
        { "version 16: format 9 merges into 8", 16, { { "outputFormat", 9.0 / 21.0 } }, {}, freshSettings, { 2, 0, 8, 1 }, {}, {} },
        { "version 16: format 10", 16, { { "outputFormat", 10.0 / 21.0 } }, {}, freshSettings, { 2, 0, 10, 1 }, {}, {} },
        { "version 17: format 7", 17, { { "outputFormat", 7.0 / 20.0 } }, {}, freshSettings, { 2, 0, 6, 1 }, {}, {} },
        { "version 17: format 8", 17, { { "outputFormat", 8.0 / 20.0 } }, {}, freshSettings, { 2, 0, 8, 1 }, {}, {} },
        { "version 18: format 12, below the insertion", 18, { { "outputFormat", 12.0 / 20.0 } }, {}, freshSettings, { 2, 0, 13, 1 }, {}, {} },
        { "version 18: format 13, above the insertion", 18, { { "outputFormat", 13.0 / 20.0 } }, {}, freshSettings, { 2, 0, 15, 1 }, {}, {} },
        { "version 19 without an algorithm child", 19, {}, {}, freshSettings, { 2, 0, 0, 1 }, {}, {} },
        { "version 19 with the four setting children",
          19,
          { { "algorithm", 0.7 }, { "hrtfProfile", 1.0 }, { "outputFormat", 12.0 / 21.0 }, { "inputFormat", 0.0 } },
          {},
          { 3, 3, 3, 1 },
          { 8, 5, 13, 0 },
          {},
          settingIds },
        { "version 20: format 8", 20, {}, { { "configOutputFormat", 8 } }, freshSettings, { 2, 0, 9, 1 }, {}, {} },
        { "version 20: format 7", 20, {}, { { "configOutputFormat", 7 } }, freshSettings, { 2, 0, 8, 1 }, {}, {} },
        { "version 20 without properties takes the defaults", 20, {}, {}, { 5, 4, 3, 0 }, { 2, 0, 0, 1 }, {}, {} },
        { "version 21: format 8", 21, {}, { { "configOutputFormat", 8 } }, freshSettings, { 2, 0, 7, 1 }, {}, {} },
        { "version 22: format 8", 22, {}, { { "configOutputFormat", 8 } }, freshSettings, { 2, 0, 8, 1 }, {}, {} },
        { "version 22: algorithm 0", 22, {}, { { "configAlgorithm", 0 } }, freshSettings, { 0, 0, 0, 1 }, {}, {} },
        { "version 22: algorithm 7", 22, {}, { { "configAlgorithm", 7 }, { "configHrtfProfile", 4 } }, freshSettings, { 8, 4, 0, 1 }, {}, {} },
        { "version 24 passes through no step",
          24,
          { { "outputFormat", 0.5 }, { "object2_trajectoryShape", 3.0 } },
          { { "configAlgorithm", 9 }, { "configOutputFormat", 8 } },
          freshSettings,
          { 9, 0, 8, 1 },
          { { shapeOf (2), cross } },
          {} },
    };

    // Returns a reference into cases. Only the inner vectors grow from here on, so the references
    // stay valid; adding an element to cases itself could leave them dangling.
    const auto find = [&cases] (const char* name) -> MigrationCase& {
        for (auto& c : cases)
            if (juce::String (c.name) == name)
                return c;
        // A case renamed only in the table is caught here instead of losing its expectations
        // unnoticed.
        throw std::logic_error (name);
    };

    for (int object = 1; object <= 12; ++object)
    {
        // The global shape 0.4 is number 2 of 5, which legacyShapes below maps to orbit.
        auto& global = find ("version 9: the global trajectory goes to every object");
        global.values.push_back ({ shapeOf (object), orbit });
        global.values.push_back ({ speedOf (object), 1.5f });

        auto& own = find ("version 9: an object's own trajectory stays");
        // Object 3 keeps its own values although its shape child stands before the global one and
        // its speed child after it, so the order of children must not matter. The cast is needed
        // because braces refuse to narrow a non-constant to float.
        own.values.push_back ({ shapeOf (object), (float) (object == 3 ? bounce : orbit) });
        own.values.push_back ({ speedOf (object), object == 3 ? 2.0f : 1.5f });

        // No shape is named here, so each object's shape must come back at its default.
        find ("version 9: a global speed alone").values.push_back ({ speedOf (object), 2.5f });
    }

    // Each old shape number as the fraction that its version stored.
    const int legacyShapes[] = { none, spiral, orbit, bounce, infinity, random };
    auto& legacy = find ("version 12: each legacy shape");
    // Number n goes to object n + 1: object 4 stores 3/5 = 0.6 and expects bounce. Objects 7 to 12
    // get no child and must be at their defaults.
    for (int number = 0; number < 6; ++number)
    {
        legacy.children.push_back ({ shapeOf (number + 1), number / 5.0 });
        legacy.values.push_back ({ shapeOf (number + 1), (float) legacyShapes[number] });
    }

    // Indexed by the version 13 number: 4 is stored as 4/11 in object 5 and expects heart, now id
    // 5. The twelve shapes fill the twelve objects exactly.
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
    // Thirteen shapes do not fit twelve objects, so number 0, none, is left out and number n goes
    // to object n. Number 3 is stored as 0.25 and expects figure8, now id 4.
    for (int number = 1; number < 13; ++number)
    {
        v14.children.push_back ({ shapeOf (number), number / 12.0 });
        v14.values.push_back ({ shapeOf (number), (float) shapesV14[number] });
    }

    return cases;
}

} // namespace detail

inline const std::vector<MigrationCase>& migrationCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<MigrationCase> cases = detail::makeMigrationCases();
    return cases;
}

inline std::unique_ptr<juce::XmlElement> makeDefaultsState()
{
    return PluginStateHelpers::makeStateXml (23, {});
}

inline void restoreMigrationCase (const std::function<void (const juce::XmlElement&)>& restoreXml, const MigrationCase& c)
{
    using PluginStateHelpers::makeStateXml;

    // Puts the instance at default parameters with the case's settings, whatever it held before.
    // It has to come first, or it would overwrite the result of the old state.
    restoreXml (*makeStateXml (23, {}, { { "configAlgorithm", c.before.algorithm },
                                         { "configHrtfProfile", c.before.hrtfProfile },
                                         { "configOutputFormat", c.before.outputFormat },
                                         { "configInputFormat", c.before.inputFormat } }));
    // Lands on top of the state above, so the checks can tell whether a setting missing here was
    // kept or reset.
    restoreXml (*makeStateXml (c.version, c.children, c.properties));
}

inline void restoreMigrationCase (juce::AudioProcessor& processor, const MigrationCase& c)
{
    // The lambda selects the std::function overload. Capturing by reference is enough because that
    // overload calls it before returning and does not store it.
    restoreMigrationCase ([&processor] (const juce::XmlElement& state) { PluginStateHelpers::restoreStateXml (processor, state); },
                          c);
}

inline void expectMigrated (const juce::XmlElement& saved, const juce::XmlElement& defaults, const MigrationCase& c)
{
    // Holds for the version 24 case too: the saved version is the processor's own, not the
    // restored one.
    EXPECT_EQ (saved.getIntAttribute ("pluginStateVersion"), 23);
    EXPECT_EQ (PluginStateHelpers::settingsOf (saved), c.expected);

    auto values = PluginStateHelpers::parameterValuesOf (saved);
    const auto defaultValues = PluginStateHelpers::parameterValuesOf (defaults);

    std::set<juce::String> named;
    for (const auto& expected : c.values)
    {
        named.insert (expected.id);
        // ASSERT leaves the function when the id is missing, before at would throw.
        ASSERT_EQ (values.count (expected.id), 1u) << expected.id;
        // The tolerance absorbs the rounding of fractions such as 4/11.
        EXPECT_NEAR (values.at (expected.id), expected.value, 1.0e-4) << expected.id;
    }

    for (const auto& [id, value] : defaultValues)
        if (named.count (id) == 0)
            EXPECT_NEAR (values[id], value, 1.0e-4) << id;

    // The loops above look only at named ids and those in defaults, so a leftover old child has to
    // be searched for by id.
    const auto ids = PluginStateHelpers::childIdsOf (saved);
    for (const auto* id : c.removedIds)
        EXPECT_FALSE (ids.contains (id)) << id;
}
} // namespace StateMigrationCases
