#include "processor/StateMigration.h"

#include "processor/LegacyTrajectoryShapes.h"
#include "processor/ParameterLayout.h"
#include "processor/StateMigrationTables.h"
#include "processor/StateProperties.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
namespace tables = StateMigrationTables;

const juce::Identifier versionProperty { StateProperties::pluginStateVersion };
const juce::Identifier idProperty { StateProperties::parameterId };
const juce::Identifier valueProperty { StateProperties::parameterValue };

const juce::String outputFormatId { "outputFormat" };
const juce::String algorithmId { "algorithm" };
const juce::String trajectoryShapeId { "trajectoryShape" };
const juce::String trajectorySpeedId { "trajectorySpeed" };

constexpr int numShapesV13 = static_cast<int> (std::size (tables::trajectoryShapeMapV13));
// Version 14 knew every current shape but Circle; its ids from Circle's on are one lower.
constexpr int numShapesV14 = 13;
constexpr int circleShapeId = 2;
constexpr int numLegacyShapes = 6;

// Lengths of the output format and algorithm lists, named by the version that introduced them.
constexpr int numOutputFormatsV4 = static_cast<int> (std::size (tables::outputFormatMapV5));
constexpr int numOutputFormatsV5 = 22;
constexpr int numOutputFormatsV6 = 25;
constexpr int numOutputFormatsV7 = 21;
constexpr int numOutputFormatsV16 = 22;
constexpr int numOutputFormatsV17 = 21;
constexpr int numOutputFormatsV19 = 22;
constexpr int numAlgorithmsV5 = static_cast<int> (std::size (tables::algorithmMapV6));
constexpr int numAlgorithmsV6 = 6;
constexpr int numAlgorithmsV7 = 11;

// The version whose single global trajectory became one trajectory per object.
constexpr int globalTrajectoryVersion = 9;

juce::String idOf (const juce::ValueTree& child)
{
    return child.getProperty (idProperty).toString();
}

int decodeChild (const juce::ValueTree& child, int numEntries)
{
    return StateMigration::decodeFraction (child.getProperty (valueProperty), numEntries);
}

void writeFraction (juce::ValueTree child, int index, int numEntries)
{
    child.setProperty (valueProperty, StateMigration::encodeFraction (index, numEntries), nullptr);
}

void recordVersion (juce::ValueTree& state, int version)
{
    state.setProperty (versionProperty, version, nullptr);
}

juce::ValueTree firstChildWithId (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty (idProperty, id);
}

// Decodes the first child with `id` as a choice among `oldEntries` and writes `map` of it back as
// a fraction of `newEntries`; nothing happens without such a child.
template <typename Map>
void remapFirstChild (juce::ValueTree& state, const juce::String& id, int oldEntries, int newEntries, Map map)
{
    if (auto child = firstChildWithId (state, id); child.isValid())
        writeFraction (child, map (decodeChild (child, oldEntries)), newEntries);
}

// For functions that change the children's values, not which children there are.
template <typename Function>
void forEachChild (juce::ValueTree& state, Function function)
{
    for (auto child : state)
        function (child);
}

void remapOutputFormatListV5 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV4, numOutputFormatsV5,
                     [] (int index) { return tables::outputFormatMapV5[index]; });
    recordVersion (state, 5);
}

void widenListsV6 (juce::ValueTree& state)
{
    forEachChild (state, [] (juce::ValueTree child) {
        const auto id = idOf (child);

        if (id == outputFormatId)
            writeFraction (child, decodeChild (child, numOutputFormatsV5), numOutputFormatsV6);
        else if (id == algorithmId)
            writeFraction (child, tables::algorithmMapV6[decodeChild (child, numAlgorithmsV5)], numAlgorithmsV6);
    });
    recordVersion (state, 6);
}

// The first five output formats of version 6 were stereo variants; they became the stereo format
// with one of the stereo-mode algorithms 6..10 of the 11-entry algorithm list.
void foldStereoFormatsV7 (juce::ValueTree& state)
{
    constexpr int lastStereoVariant = 4;
    constexpr int firstStereoModeAlgorithm = 6;

    int oldFormat = -1;

    if (auto format = firstChildWithId (state, outputFormatId); format.isValid())
    {
        oldFormat = decodeChild (format, numOutputFormatsV6);
        writeFraction (format, std::max (oldFormat - lastStereoVariant, 0), numOutputFormatsV7);
    }

    if (auto algorithm = firstChildWithId (state, algorithmId); algorithm.isValid())
    {
        int newAlgorithm = decodeChild (algorithm, numAlgorithmsV6);

        if (oldFormat == 0)
            newAlgorithm = firstStereoModeAlgorithm;
        else if (oldFormat >= 1 && oldFormat <= lastStereoVariant)
            newAlgorithm = oldFormat + firstStereoModeAlgorithm;

        writeFraction (algorithm, newAlgorithm, numAlgorithmsV7);
    }

    recordVersion (state, 7);
}

void swapFirstTwoFormatsV8 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV7, numOutputFormatsV7, [] (int index) {
        return index == 0 ? 1 : (index == 1 ? 0 : index);
    });
    recordVersion (state, 8);
}

double valueOrMinusOne (const juce::ValueTree& child)
{
    if (! child.isValid())
        return -1.0;

    return static_cast<double> (child.getProperty (valueProperty, 0.0));
}

// Gives every object without a trajectory of its own the global shape and speed, then removes the
// global children. A NaN value counts as missing.
void spreadGlobalTrajectoryV10 (juce::ValueTree& state)
{
    juce::ValueTree globalShape, globalSpeed;

    forEachChild (state, [&] (juce::ValueTree child) {
        const auto id = idOf (child);

        if (id == trajectoryShapeId)
            globalShape = child;
        else if (id == trajectorySpeedId)
            globalSpeed = child;
    });

    const auto shape = valueOrMinusOne (globalShape);
    const auto speed = valueOrMinusOne (globalSpeed);

    if (shape >= 0.0 || speed >= 0.0)
    {
        const auto appendIfMissing = [&state] (const juce::String& id, double value) {
            if (! (value >= 0.0) || firstChildWithId (state, id).isValid())
                return;

            juce::ValueTree child (StateProperties::parameterType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, value, nullptr);
            state.appendChild (child, nullptr);
        };

        for (int index = 0; index < ParameterLayout::numObjects; ++index)
        {
            appendIfMissing (ParameterLayout::objectParameterId (index, trajectoryShapeId), shape);
            appendIfMissing (ParameterLayout::objectParameterId (index, trajectorySpeedId), speed);
        }
    }

    // Removed by handle: removing one must not shift the other.
    state.removeChild (globalSpeed, nullptr);
    state.removeChild (globalShape, nullptr);
    recordVersion (state, 10);
}

// Older versions stored a trajectory shape as a fraction of their shape list; the current
// parameter is a choice that stores the shape id itself, so the id is written as it is.
template <typename Map>
void renumberTrajectoryShapesV15 (juce::ValueTree& state, int oldEntries, Map map)
{
    forEachChild (state, [&] (juce::ValueTree child) {
        if (idOf (child).contains (trajectoryShapeId))
            child.setProperty (valueProperty, static_cast<float> (map (decodeChild (child, oldEntries))), nullptr);
    });
    recordVersion (state, 15);
}

void renumberTrajectoryShapes (juce::ValueTree& state, int version)
{
    if (version < 13)
        renumberTrajectoryShapesV15 (state, numLegacyShapes, LegacyTrajectoryShapes::remapLegacyTrajectoryShape);
    else if (version == 13)
        renumberTrajectoryShapesV15 (state, numShapesV13, [] (int index) { return tables::trajectoryShapeMapV13[index]; });
    else if (version == 14)
        renumberTrajectoryShapesV15 (state, numShapesV14, [] (int index) {
            return index < circleShapeId ? index : index + 1;
        });
}

void insertFormatV16 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV7, numOutputFormatsV16,
                     [] (int index) { return index < 15 ? index : index + 1; });
    recordVersion (state, 16);
}

// Formats 8 and 9 of version 16 were one format.
void mergeFormatsV17 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV16, numOutputFormatsV17,
                     [] (int index) { return index < 9 ? index : index - 1; });
    recordVersion (state, 17);
}

void reorderFormatsV18 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV17, numOutputFormatsV17, [] (int index) {
        switch (index)
        {
            case 6: return 8;
            case 7: return 6;
            case 8: return 7;
            default: return index;
        }
    });
    recordVersion (state, 18);
}

void insertFormatV19 (juce::ValueTree& state)
{
    remapFirstChild (state, outputFormatId, numOutputFormatsV17, numOutputFormatsV19,
                     [] (int index) { return index < 13 ? index : index + 1; });
    recordVersion (state, 19);
}

void migrateParameterChildren (juce::ValueTree& state, int version)
{
    if (version < 5)
        remapOutputFormatListV5 (state);
    if (version < 6)
        widenListsV6 (state);
    if (version < 7)
        foldStereoFormatsV7 (state);
    if (version < 8)
        swapFirstTwoFormatsV8 (state);
    if (version == globalTrajectoryVersion)
        spreadGlobalTrajectoryV10 (state);
    if (version < 15)
        renumberTrajectoryShapes (state, version);
    if (version < 16)
        insertFormatV16 (state);
    if (version < 17)
        mergeFormatsV17 (state);
    if (version < 18)
        reorderFormatsV18 (state);
    if (version < 19)
        insertFormatV19 (state);
}

void writeSettingProperties (juce::ValueTree& state, const ProcessorSettings& settings)
{
    for (const auto& entry : tables::settingParameters)
        state.setProperty (entry.property, settings.*entry.setting, nullptr);
}

// The last child of each old setting parameter becomes the setting and leaves the tree.
ProcessorSettings takeSettingsFromParameters (juce::ValueTree& state, ProcessorSettings settings)
{
    for (const auto& entry : tables::settingParameters)
    {
        for (int i = state.getNumChildren() - 1; i >= 0; --i)
        {
            const auto child = state.getChild (i);

            if (idOf (child) == entry.parameterId)
            {
                settings.*entry.setting = decodeChild (child, entry.numEntries);
                state.removeChild (i, nullptr);
                break;
            }
        }
    }

    writeSettingProperties (state, settings);
    recordVersion (state, StateMigration::firstVersionWithSettingProperties);
    return settings;
}

ProcessorSettings readSettingProperties (const juce::ValueTree& state, const ProcessorSettings& settingsBeforeRestore)
{
    const ProcessorSettings defaults;
    ProcessorSettings settings;

    for (const auto& entry : tables::settingParameters)
        settings.*entry.setting = StateMigration::readInteger (state.getProperty (entry.property, defaults.*entry.setting),
                                                               settingsBeforeRestore.*entry.setting);

    return settings;
}

// Moves the settings of versions 20 to 22 to the current ids.
void correctSettings (juce::ValueTree& state, int version, ProcessorSettings& settings)
{
    if (version < 21)
    {
        // A format was inserted at 8.
        if (settings.outputFormat >= 8)
            ++settings.outputFormat;

        state.setProperty (StateProperties::configOutputFormat, settings.outputFormat, nullptr);
    }

    if (version < 22)
    {
        if (settings.outputFormat == 7)
            settings.outputFormat = 8;
        else if (settings.outputFormat == 8)
            settings.outputFormat = 7;

        state.setProperty (StateProperties::configOutputFormat, settings.outputFormat, nullptr);
    }

    if (version < StateMigration::currentVersion)
    {
        // An algorithm was inserted at 1.
        if (settings.algorithm >= 1)
            ++settings.algorithm;

        state.setProperty (StateProperties::configAlgorithm, settings.algorithm, nullptr);
    }
}
} // namespace

int StateMigration::storedVersion (const juce::ValueTree& state)
{
    return readInteger (state.getProperty (versionProperty, 0), 0);
}

ProcessorSettings StateMigration::migrate (juce::ValueTree& state, const ProcessorSettings& settingsBeforeRestore)
{
    // Every test compares the version the state was stored with, not what a step records.
    const auto version = storedVersion (state);

    ProcessorSettings settings;

    if (version < firstVersionWithSettingProperties)
    {
        migrateParameterChildren (state, version);
        settings = takeSettingsFromParameters (state, settingsBeforeRestore);
    }
    else
    {
        settings = readSettingProperties (state, settingsBeforeRestore);
    }

    // A setting may hold any number before the corrections shift it by one, and the corrections may
    // shift a setting that the state never carried past its list.
    settings = settings.clamped();
    correctSettings (state, version, settings);
    return settings.clamped();
}

int StateMigration::decodeFraction (const juce::var& value, int numEntries)
{
    const auto last = numEntries - 1;
    const auto scaled = static_cast<double> (value) * last;

    if (std::isnan (scaled))
        return 0;

    return juce::roundToInt (juce::jlimit (0.0, static_cast<double> (last), scaled));
}

float StateMigration::encodeFraction (int index, int numEntries)
{
    return static_cast<float> (index) / static_cast<float> (numEntries - 1);
}

int StateMigration::readInteger (const juce::var& value, int whenUnreadable)
{
    const auto number = static_cast<double> (value);

    if (std::isnan (number))
        return whenUnreadable;

    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    return static_cast<int> (std::trunc (juce::jlimit (lowest, highest, number)));
}
