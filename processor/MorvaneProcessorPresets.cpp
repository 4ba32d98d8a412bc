/*
 * Keeps the list of factory and user presets, loads a preset into the parameters, and captures the
 * parameters back into a preset that is saved as JSON. scanPresets fills the list and then the
 * display order, which holds indices into that list; currentPresetIndex is such an index too,
 * while previous and next step through the display order. Loading writes the parameters first and
 * hands the engine what they hold afterwards. Saving writes the file, scans again and looks the
 * preset up anew, since a scan can shift indices.
 */
#include "processor/MorvaneProcessor.h"

#include "engine/Angles.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFields.h"
#include "presets/PresetFiles.h"
#include "presets/PresetJson.h"
#include "presets/PresetTextCheck.h"

#include <algorithm>
#include <vector>

// Loading and capturing use the object number as index into the preset's taps, so both counts have
// to agree.
static_assert (Preset::numTaps == MorvaneProcessor::numObjects);

namespace
{
constexpr const char* userCategory = "User";
constexpr const char* subFolderCategoryPrefix = "User / ";
constexpr int highestHrtfProfile = 5;
constexpr float degreesToRadians = Angles::degreesToRadians;

// Depends on the template argument, so the static_assert that uses it fires only when a field of
// an unhandled type is compiled.
template <typename>
constexpr bool alwaysFalse = false;

bool isListedCategory (const juce::String& category)
{
    return std::any_of (presetCategories.begin(), presetCategories.end(), [&] (const char* name) { return category == name; });
}

// The normalised value a preset field sets its parameter to; nothing for a choice field whose
// parameter is not a choice of at least two entries.
std::optional<float> normalisedPresetValue (const juce::RangedAudioParameter& parameter, float value)
{
    // The type of the preset field picks the overload; a float field holds a plain value in the
    // parameter's own units.
    return parameter.convertTo0to1 (value);
}

std::optional<float> normalisedPresetValue (const juce::RangedAudioParameter&, bool isOn)
{
    return isOn ? 1.0f : 0.0f;
}

std::optional<float> normalisedPresetValue (const juce::RangedAudioParameter& parameter, int index)
{
    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter);
    // With a single choice the division below would be 0 / 0.
    if (choice == nullptr || choice->choices.size() < 2)
        return std::nullopt;

    const auto last = choice->choices.size() - 1;
    // Spreads the indices evenly over 0 to 1: with four choices, index 2 gives 2 / 3, and an index
    // of 9 is limited to 3 and gives 1.0.
    return (float) juce::jlimit (0, last, index) / (float) last;
}

// A preset field read back from the parameter's plain value.
template <typename Record, typename Member>
void capturePresetValue (Record& record, const Member& member, float plainValue)
{
    // The member is a variant of pointers to fields of different types. The visit finds the type,
    // and the matching branch converts the float that the parameter stores.
    std::visit (
        [&] (auto pointer) {
            using Field = std::decay_t<decltype (record.*pointer)>;

            if constexpr (std::is_same_v<Field, float>)
                record.*pointer = plainValue;
            else if constexpr (std::is_same_v<Field, bool>)
                record.*pointer = plainValue > 0.5f;
            else if constexpr (std::is_same_v<Field, int>)
                record.*pointer = (int) plainValue;
            else
                static_assert (alwaysFalse<Field>);
        },
        member);
}

// One parameter and the value a preset gives it. The pointer is not owned and is never null here,
// because addAssignment leaves out unknown parameter ids.
struct PresetAssignment
{
    juce::RangedAudioParameter* parameter;
    // Empty when the field cannot be converted; setAssignments then leaves the parameter as it is.
    std::optional<float> normalisedValue;
};

template <typename Record, typename Member>
void addAssignment (std::vector<PresetAssignment>& assignments,
                    juce::AudioProcessorValueTreeState& parameters,
                    const juce::String& parameterId,
                    const Record& record,
                    const Member& member)
{
    if (auto* parameter = parameters.getParameter (parameterId))
    {
        const auto normalised = std::visit ([&] (auto pointer) { return normalisedPresetValue (*parameter, record.*pointer); },
                                            member);
        assignments.push_back ({ parameter, normalised });
    }
}

// Covers begin up to but not including end, so loadPreset can write the global parameters and the
// taps in two parts.
void setAssignments (const std::vector<PresetAssignment>& assignments, size_t begin, size_t end)
{
    for (auto index = begin; index < end; ++index)
        if (const auto& assignment = assignments[index]; assignment.normalisedValue.has_value())
            assignment.parameter->setValueNotifyingHost (*assignment.normalisedValue);
}

void appendUserPresets (juce::Array<Preset>& presets,
                        const juce::File& folder,
                        const juce::String& category,
                        const juce::File& root)
{
    for (const auto& file : PresetFiles::findPresetFiles (folder, root))
    {
        // A file that the JSON parser could not read safely is left out like an unreadable one.
        const auto text = PresetFiles::readPresetText (file);
        if (text.isEmpty() || ! PresetTextCheck::isWithinParserLimits (text))
            continue;

        auto preset = presetFromJson (text);
        if (preset.name.isEmpty())
            preset.name = file.getFileNameWithoutExtension();

        // The folder decides the category, whatever the file says, so a file moved to another
        // sub-folder is listed there at the next scan.
        preset.category = category;
        preset.factory = false;
        presets.add (std::move (preset));
    }
}

// Where a category saves to, and the category under which the scan then lists it: "User" itself,
// or one direct sub-folder of it ("User / Drums" and any other category name alike).
struct SaveLocation
{
    juce::File folder;
    juce::String category;
};

// "Drums" and "User / Drums" both lead to the sub-folder Drums and the category "User / Drums"; an
// empty category or "User" stays in the user folder itself.
SaveLocation saveLocationFor (const juce::String& category, const juce::File& userFolder)
{
    if (category.isEmpty() || category == userCategory)
        return { userFolder, userCategory };

    const auto requested = category.startsWith (subFolderCategoryPrefix)
                               ? category.fromFirstOccurrenceOf (subFolderCategoryPrefix, false, false)
                               : category;
    const auto subFolderName = PresetFiles::legalFileName (requested);
    // The category is built from the legalised folder name, because the scan derives it from the
    // folder on disk. With the requested name instead, saveUserPreset might not find the preset it
    // just wrote.
    return { userFolder.getChildFile (subFolderName), subFolderCategoryPrefix + subFolderName };
}
} // namespace

juce::File MorvaneProcessor::getUserPresetFolder() const
{
    // Without a profile folder there is no user folder to read or write.
    if (presetProfileFolder == juce::File())
        return {};

    return presetProfileFolder.getChildFile ("Library").getChildFile ("Audio").getChildFile ("Presets").getChildFile ("Morvane");
}

void MorvaneProcessor::scanPresets()
{
    // Indices kept from an earlier scan may point to other presets once the list is rebuilt.
    // Factory presets go in first, so added user files do not move them.
    presets.clearQuick();

    for (auto preset : factoryPresets)
    {
        preset.factory = true;
        presets.add (std::move (preset));
    }

    const auto presetFolder = getUserPresetFolder();
    const auto userFolder = presetFolder.getChildFile (userCategory);

    if (presetFolder != juce::File() && userFolder.isDirectory())
    {
        appendUserPresets (presets, userFolder, userCategory, userFolder);

        // Files directly in the user folder come before those in its sub-folders.
        for (const auto& subFolder : PresetFiles::findSubFolders (userFolder, userFolder))
            appendUserPresets (presets, subFolder, subFolderCategoryPrefix + subFolder.getFileName(), userFolder);
    }

    rebuildPresetDisplayOrder();
}

juce::Array<PresetListEntry> MorvaneProcessor::getPresetsByCategory() const
{
    juce::Array<PresetListEntry> listing;

    // Within a listed category the factory presets come before the user ones, each group in list
    // order.
    for (const auto* category : presetCategories)
        for (const bool factory : { true, false })
            for (int index = 0; index < presets.size(); ++index)
                if (const auto& preset = presets.getReference (index); preset.category == category && preset.factory == factory)
                    listing.add ({ category, preset.name, index, factory });

    // Presets whose category is not in the fixed list follow at the end, so they can still be
    // reached.
    for (int index = 0; index < presets.size(); ++index)
        if (const auto& preset = presets.getReference (index); ! isListedCategory (preset.category))
            listing.add ({ preset.category, preset.name, index, preset.factory });

    return listing;
}

// Has to run after each change to the list, because the order stores positions in it and not the
// presets.
void MorvaneProcessor::rebuildPresetDisplayOrder()
{
    presetDisplayOrder.clearQuick();

    for (const auto& entry : getPresetsByCategory())
        presetDisplayOrder.add (entry.presetIndex);
}

juce::StringArray MorvaneProcessor::getPresetNames() const
{
    // Names keep the order of the list, not the display order, so a position here is the index
    // that loadPreset takes.
    juce::StringArray names;

    for (const auto& preset : presets)
        names.add (preset.name);

    return names;
}

void MorvaneProcessor::loadPreset (int index)
{
    if (index < 0 || index >= presets.size())
        return;

    // A copy, so the values stay intact even if the list changes while listeners react to the new
    // parameters.
    const auto preset = presets.getReference (index);

    std::vector<PresetAssignment> assignments;
    assignments.reserve ((size_t) ParameterLayout::numParameters);

    for (const auto& field : presetParameterFields)
        addAssignment (assignments, parameters, field.key, preset, field.member);

    // Marks where the global assignments end and those of the taps begin.
    const auto numGlobalAssignments = assignments.size();

    for (int object = 0; object < numObjects; ++object)
        for (const auto& field : presetTapFields)
            addAssignment (assignments, parameters, ParameterLayout::objectParameterId (object, field.parameterFieldId),
                           preset.taps[(size_t) object], field.member);

    // All gestures open before the first value and close after the last, so the host sees the
    // changes as belonging together. Both loops run over the same list, which pairs each begin
    // with an end.
    for (const auto& assignment : assignments)
        assignment.parameter->beginChangeGesture();

    setAssignments (assignments, 0, numGlobalAssignments);
    // The profile is stored directly, between the global values and the taps, and limited here
    // because no parameter range does it: 7 becomes 5.
    configHrtfProfile.store (juce::jlimit (0, highestHrtfProfile, preset.hrtfProfile), std::memory_order_relaxed);
    setAssignments (assignments, numGlobalAssignments, assignments.size());

    for (const auto& assignment : assignments)
        assignment.parameter->endChangeGesture();

    // The engine takes the values as the parameters now hold them, so a value out of range in a
    // preset file never reaches it.
    const auto loaded = capturePreset();

    resetObjectMotionToPresetPositions (loaded);

    for (size_t object = 0; object < (size_t) numObjects; ++object)
    {
        const auto& tap = loaded.taps[object];
        // Presets hold degrees, while these atomics hold radians: 90 is stored as about 1.571. The
        // distance needs no conversion.
        presetTapAzimuths[object].store (tap.azimuthDeg * degreesToRadians, std::memory_order_relaxed);
        presetTapElevations[object].store (tap.elevationDeg * degreesToRadians, std::memory_order_relaxed);
        presetTapDistances[object].store (tap.distance, std::memory_order_relaxed);
    }

    // Set after the tap values with release order, so a thread that reads the flag with acquire
    // order also sees the new positions.
    clearRequested.store (true, std::memory_order_release);

    applyPresetGlobalFilters (loaded);

    currentPresetIndex = index;
}

Preset MorvaneProcessor::capturePreset() const
{
    Preset preset;

    // An id without a parameter gives no value, and the field then keeps the default of a new
    // Preset.
    const auto plainValue = [this] (const juce::String& parameterId) -> std::optional<float> {
        if (const auto* value = parameters.getRawParameterValue (parameterId))
            return value->load (std::memory_order_relaxed);
        return std::nullopt;
    };

    for (const auto& field : presetParameterFields)
        if (const auto value = plainValue (field.key))
            capturePresetValue (preset, field.member, *value);

    // These two come from the configuration, not the parameters, and are written after the loop so
    // that they win over anything it stored. Name, category and the factory mark are left for the
    // caller to set.
    preset.algorithm = configAlgorithm.load (std::memory_order_relaxed);
    preset.hrtfProfile = configHrtfProfile.load (std::memory_order_relaxed);

    for (int object = 0; object < numObjects; ++object)
        for (const auto& field : presetTapFields)
            if (const auto value = plainValue (ParameterLayout::objectParameterId (object, field.parameterFieldId)))
                capturePresetValue (preset.taps[(size_t) object], field.member, *value);

    return preset;
}

bool MorvaneProcessor::saveUserPreset (const juce::String& name)
{
    return saveUserPreset (name, userCategory);
}

bool MorvaneProcessor::saveUserPreset (const juce::String& name, const juce::String& category)
{
    const auto presetFolder = getUserPresetFolder();
    const auto userFolder = presetFolder.getChildFile (userCategory);
    const auto location = saveLocationFor (category, userFolder);

    auto preset = capturePreset();
    preset.name = name;
    preset.category = location.category;
    preset.factory = false;

    bool saved = false;

    // A folder that is a link out of the user folder is not written through.
    if (presetFolder != juce::File() && location.folder.createDirectory().wasOk()
        && PresetFiles::isWithinFolder (location.folder, userFolder))
    {
        // Only the file name is made legal; the preset itself keeps the name as given.
        const auto fileName = PresetFiles::legalFileName (name) + PresetFiles::presetFileExtension;
        const auto target = location.folder.getChildFile (fileName);
        saved = PresetFiles::writePresetText (target, presetToJson (preset));
    }

    // Runs after a failed save as well, so the list matches what is on disk in either case.
    scanPresets();

    // If the scan did not list the preset, the current index stays as it was.
    if (const auto savedIndex = indexOfPreset (name, preset.category); savedIndex >= 0)
        currentPresetIndex = savedIndex;

    return saved;
}

void MorvaneProcessor::loadPreviousPreset()
{
    loadPresetAtDisplayOffset (-1);
}

void MorvaneProcessor::loadNextPreset()
{
    loadPresetAtDisplayOffset (1);
}

void MorvaneProcessor::loadPresetAtDisplayOffset (int offset)
{
    const auto count = presetDisplayOrder.size();
    if (count == 0)
        return;

    // A current preset that is not in the order counts as the first entry, so next then loads the
    // second one.
    const auto position = juce::jmax (0, presetDisplayOrder.indexOf (currentPresetIndex));
    // Adding the count keeps the left side from going negative, as % would keep the sign: with
    // five presets, one step back from position 0 gives (0 - 1 + 5) % 5 = 4.
    loadPreset (presetDisplayOrder[(position + offset + count) % count]);
}

// Returns the first match in list order, or -1. Without a category the name alone decides, and a
// factory preset then wins over a user preset of the same name.
int MorvaneProcessor::indexOfPreset (const juce::String& name, const std::optional<juce::String>& category) const
{
    for (int index = 0; index < presets.size(); ++index)
    {
        const auto& preset = presets.getReference (index);
        if (preset.name == name && (! category.has_value() || preset.category == *category))
            return index;
    }

    return -1;
}

void MorvaneProcessor::resetObjectMotionToPresetPositions (const Preset& preset)
{
    for (int object = 0; object < numObjects; ++object)
    {
        const auto& tap = preset.taps[(size_t) object];
        // The trajectory engine is given the angles in degrees, unlike the radians that loadPreset
        // stores for the taps.
        trajectoryEngine.resetTap (object, tap.azimuthDeg, tap.elevationDeg, tap.distance);
    }
}

void MorvaneProcessor::applyPresetGlobalFilters (const Preset& preset)
{
    // loadPreset passes the captured preset, so these values have already been through the
    // parameters' ranges.
    filterBank.setSmoothedValues (preset.filterLP, preset.filterHP, preset.filterLPQ, preset.filterHPQ);
    filterBank.invalidate();
}
