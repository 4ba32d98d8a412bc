/*
 * Builds the host parameters from two tables with one row per parameter. createParameterLayout
 * walks the global table once and the object table once for each object, working out identifier,
 * version hint, name, default and choice texts. makeParameter then picks the JUCE class by the
 * row's kind, and makeAttributes and withTexts add automatability, label and text conversion.
 * Identifiers and choice positions are also what saved states refer to, so changing them in a
 * table affects existing sessions.
 */
#include "processor/ParameterLayout.h"

#include "processor/ParameterValueTexts.h"
#include "processor/SwitchParameter.h"

namespace ParameterLayout
{
// The position in this list is the shape id that states store: "None" is 0, "Circle" is 2, and
// StateMigration writes ids by this order. Sorting or inserting changes what stored ids mean. The
// normalised value is index / 13 for these 14 texts, so even an entry added at the end moves
// existing automation.
const juce::StringArray trajectoryShapeChoices { "None",   "Bounce", "Circle",   "Cross",  "Figure-8",
                                                 "Heart",  "Helix",  "Infinity", "Line",   "Orbit",
                                                 "Random", "Spiral", "Square",   "Triangle" };

juce::String objectParameterId (int objectIndex, const juce::String& fieldIdentifier)
{
    // Index 0 with "azimuth" gives "object1_azimuth", index 11 gives "object12_azimuth".
    // StateMigration builds its identifiers here too, so both sides follow one format.
    return "object" + juce::String (objectIndex + 1) + "_" + fieldIdentifier;
}
} // namespace ParameterLayout

namespace
{
using ToText = juce::String (*) (float, int);
using FromText = float (*) (const juce::String&);

// Selects the parameter class in makeParameter. "filterEnabled" is a floating row with interval 1,
// so it takes 0 or 1 as an AudioParameterFloat and not as a SwitchParameter.
enum class Kind
{
    floating,
    boolean,
    choice
};

// One row of the parameter tables. Choice rows list their texts; boolean rows keep their default
// in `defaultValue` (0 or 1). `liveFixed` rows are not automatable when the host is Ableton Live.
struct ParameterSpec
{
    const char* identifier;
    const char* name;
    Kind kind;
    // Read for floating rows only. A skew below 1 gives the low end more travel: with 0.3, a delay
    // of 500 in 1 to 2000 sits at (499 / 1999)^0.3, about 0.66. A skew above 1 favours the high
    // end: with 3, an input gain of 0 dB sits at (100 / 140)^3, about 0.36.
    float start, end, interval, skew;
    // In plain units, not normalised; for a choice it is the index of the text.
    float defaultValue;
    const char* label;
    // A null function, here or in `fromText`, leaves JUCE's own conversion in place.
    ToText toText;
    FromText fromText;
    bool liveFixed;
    // The "trajectoryShape" row lists nothing here; createParameterLayout gives it
    // trajectoryShapeChoices.
    const char* choices; // "|"-separated texts of a choice
};

namespace texts = ParameterValueTexts;

// Row i takes globalVersionHints[i], so a new row and its hint must go in at the same position.
const ParameterSpec globalParameters[] = {
    { "delayTime", "Delay Time", Kind::floating, 1, 2000, 0.1f, 0.3f, 500, "", texts::delayTimeToText, texts::delayTimeFromText, false, "" },
    { "tempoSync", "Delay Sync", Kind::boolean, 0, 1, 1, 1, 0, "", nullptr, nullptr, true, "" },
    { "noteDivision", "Delay Division", Kind::floating, 0.5f, 32, 0.5f, 1, 4, "", texts::noteDivisionToText, nullptr, false, "" },
    { "syncMode", "Sync Mode", Kind::choice, 0, 0, 0, 0, 0, "", nullptr, nullptr, true, "Straight|Dotted|Triplet" },
    { "feedback", "Feedback", Kind::floating, 0, 1, 0.01f, 1, 0.3f, "%", texts::ratioToPercentText, texts::percentTextToRatio, false, "" },
    { "filterEnabled", "Filter On", Kind::floating, 0, 1, 1, 1, 0, "", nullptr, nullptr, true, "" },
    { "filterHP", "High-Pass Frequency", Kind::floating, 20, 20000, 1, 0.3f, 50, "", texts::frequencyToText, texts::frequencyFromText, false, "" },
    { "filterHPQ", "High-Pass Resonance", Kind::floating, 0.1f, 8, 0.01f, 0.4f, 0.707f, "", texts::resonanceToText, nullptr, false, "" },
    { "filterLP", "Low-Pass Frequency", Kind::floating, 20, 20000, 1, 0.3f, 5000, "", texts::frequencyToText, texts::frequencyFromText, false, "" },
    { "filterLPQ", "Low-Pass Resonance", Kind::floating, 0.1f, 8, 0.01f, 0.4f, 0.707f, "", texts::resonanceToText, nullptr, false, "" },
    { "dryWet", "Dry/Wet", Kind::floating, 0, 1, 0.01f, 1, 0.5f, "%", texts::ratioToPercentText, texts::percentTextToRatio, false, "" },
    { "inputGain", "Input Gain", Kind::floating, -100, 40, 0.1f, 3, 0, "", texts::gainToText, texts::gainFromText, false, "" },
    { "outputGain", "Output Gain", Kind::floating, -100, 12, 0.1f, 3, 0, "", texts::gainToText, texts::gainFromText, false, "" },
    { "airAbsorption", "Air Absorption", Kind::boolean, 0, 1, 1, 1, 0, "", nullptr, nullptr, true, "" },
    { "wobbleEnabled", "Wobble On", Kind::boolean, 0, 1, 1, 1, 0, "", nullptr, nullptr, true, "" },
    { "wobbleAmount", "Wobble Amount", Kind::floating, 0, 100, 0.1f, 1, 0, "%", texts::percentToText, nullptr, false, "" },
    { "wobbleMorph", "Wobble Morph", Kind::floating, 0, 100, 0.1f, 1, 0, "%", texts::percentToText, nullptr, false, "" },
    { "globalTapAzimuth", "Global Tap Azimuth", Kind::floating, -180, 180, 0.1f, 1, 0, "", texts::degreesToText, nullptr, false, "" },
    { "globalTapElevation", "Global Tap Elevation", Kind::floating, -90, 90, 0.1f, 1, 0, "", texts::degreesToText, nullptr, false, "" },
    { "globalTapDistance", "Global Tap Distance", Kind::floating, -1, 1, 0.01f, 1, 0, "", nullptr, nullptr, false, "" },
    { "globalTapPitch", "Global Tap Pitch", Kind::floating, -12, 12, 1, 1, 0, "", texts::semitonesToText, nullptr, false, "" },
    { "globalTapDoppler", "Global Tap Doppler", Kind::floating, -100, 100, 0.1f, 1, 0, "%", texts::percentToText, nullptr, true, "" },
    { "globalTapSpeed", "Global Tap Speed", Kind::floating, -5, 5, 0.01f, 1, 0, "Hz", texts::rateToText, nullptr, true, "" },
};

// Version hints of the globals in table order; 18 was never given out.
constexpr int globalVersionHints[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24 };

// Checks the count only; a hint listed at the wrong position still compiles.
static_assert (std::size (globalVersionHints) == ParameterLayout::numGlobalParameters);

// `defaultValue` of "enabled" is the default for objects 1 to 4; later objects start off.
const ParameterSpec objectFields[] = {
    { "enabled", "On", Kind::boolean, 0, 1, 1, 1, 1, "", nullptr, nullptr, true, "" },
    { "azimuth", "Azimuth", Kind::floating, -180, 180, 0.1f, 1, 0, "", texts::degreesToText, nullptr, false, "" },
    { "elevation", "Elevation", Kind::floating, -90, 90, 0.1f, 1, 0, "", texts::degreesToText, nullptr, false, "" },
    { "distance", "Distance", Kind::floating, 0, 1, 0.01f, 1, 0.5f, "", nullptr, nullptr, false, "" },
    { "dopplerAmount", "Doppler Amount", Kind::floating, 0, 1, 0.01f, 1, 0, "%", texts::ratioToPercentText, texts::percentTextToRatio, true, "" },
    { "pitchShift", "Pitch Shift", Kind::floating, -12, 12, 1, 1, 0, "", texts::semitonesToText, nullptr, false, "" },
    { "trajectoryShape", "Trajectory Shape", Kind::choice, 0, 0, 0, 0, 0, "", nullptr, nullptr, true, "" },
    { "trajectorySpeed", "Trajectory Speed", Kind::floating, 0, 5, 0.01f, 1, 0.3f, "Hz", texts::rateToText, nullptr, true, "" },
    { "trajectoryDirection", "Trajectory Direction", Kind::choice, 0, 0, 0, 0, 0, "", nullptr, nullptr, true, "Forward|Reverse" },
    { "inputChannel", "Input Channel", Kind::choice, 0, 0, 0, 0, 0, "", nullptr, nullptr, true, "L+R|L|R" },
};

// A field's position is also its offset in the version hint, so inserting a row in the middle
// changes the hints of the fields after it in all objects.
static_assert (std::size (objectFields) == ParameterLayout::numObjectFields);

constexpr int objectsEnabledByDefault = 4;
// The hint is 100 + 20 * index + offset: the first object uses 100 to 109, the second 120 to 129,
// the twelfth 320 to 329. The globals stay below 100. The stride leaves ten unused hints per
// object; more than 20 fields would run into the next object's hints.
constexpr int firstObjectHint = 100;
constexpr int objectHintStride = 20;

juce::StringArray choiceTexts (const ParameterSpec& spec)
{
    // "L+R|L|R" becomes three texts with the indices 0, 1 and 2. This runs for other kinds of row
    // as well, but makeParameter uses the result for choices only.
    return juce::StringArray::fromTokens (spec.choices, "|", "");
}

// A template because JUCE has a separate attributes class for each parameter class. Each "with"
// call returns a changed copy, so its result has to be assigned back.
template <typename Attributes>
Attributes withTexts (Attributes attributes, const ParameterSpec& spec)
{
    if (*spec.label != 0)
        attributes = attributes.withLabel (spec.label);

    if (spec.toText != nullptr)
        attributes = attributes.withStringFromValueFunction (spec.toText);

    if (spec.fromText != nullptr)
        attributes = attributes.withValueFromStringFunction (spec.fromText);

    return attributes;
}

template <typename Attributes>
Attributes makeAttributes (const ParameterSpec& spec, bool isAbletonLive)
{
    auto attributes = Attributes();

    // In Live the parameter keeps its identifier, position and range and loses only automation, so
    // the layout matches that of other hosts.
    if (spec.liveFixed && isAbletonLive)
        attributes = attributes.withAutomatable (false);

    return withTexts (attributes, spec);
}

// Name, default and choices come in separately because they can differ from the row: object names
// carry a number, and two fields get their default or texts from createParameterLayout.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec,
                                                           const juce::ParameterID& id,
                                                           const juce::String& name,
                                                           float defaultValue,
                                                           const juce::StringArray& choices,
                                                           bool isAbletonLive)
{
    switch (spec.kind)
    {
        case Kind::boolean:
            return std::make_unique<SwitchParameter> (
                id, name, defaultValue > 0.5f, makeAttributes<juce::AudioParameterBoolAttributes> (spec, isAbletonLive));

        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (
                id, name, choices, juce::roundToInt (defaultValue),
                makeAttributes<juce::AudioParameterChoiceAttributes> (spec, isAbletonLive));

        // Leaves the switch for the return below, which gives the function a result on every path.
        case Kind::floating:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (
        id, name, juce::NormalisableRange<float> (spec.start, spec.end, spec.interval, spec.skew), defaultValue,
        makeAttributes<juce::AudioParameterFloatAttributes> (spec, isAbletonLive));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool isAbletonLive)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    // 23 + 12 * 10 = 143 parameters.
    list.reserve (ParameterLayout::numParameters);

    for (size_t i = 0; i < std::size (globalParameters); ++i)
    {
        const auto& spec = globalParameters[i];
        list.push_back (makeParameter (spec, { spec.identifier, globalVersionHints[i] }, spec.name,
                                       spec.defaultValue, choiceTexts (spec),
                                       isAbletonLive));
    }

    for (int index = 0; index < ParameterLayout::numObjects; ++index)
    {
        const int objectHintBase = firstObjectHint + objectHintStride * index;

        const auto makeObjectParameterId = [&] (const juce::String& fieldIdentifier, int offset) {
            return juce::ParameterID { ParameterLayout::objectParameterId (index, fieldIdentifier), objectHintBase + offset };
        };

        const auto makeObjectParameterName = [&] (const juce::String& fieldName) {
            // Names pad the number and identifiers do not: "Tap 01 Azimuth" belongs to
            // "object1_azimuth".
            return "Tap " + juce::String (index + 1).paddedLeft ('0', 2) + " " + fieldName;
        };

        for (int offset = 0; offset < ParameterLayout::numObjectFields; ++offset)
        {
            const auto& spec = objectFields[offset];
            const auto fieldIdentifier = juce::String (spec.identifier);

            auto defaultValue = spec.defaultValue;
            // The one default that depends on the object: indices 0 to 3 start on, 4 to 11 off,
            // whatever the row says.
            if (fieldIdentifier == "enabled")
                defaultValue = index < objectsEnabledByDefault ? 1.0f : 0.0f;

            const auto choices = fieldIdentifier == "trajectoryShape"
                                     ? ParameterLayout::trajectoryShapeChoices
                                     : choiceTexts (spec);

            list.push_back (makeParameter (spec, makeObjectParameterId (fieldIdentifier, offset),
                                           makeObjectParameterName (spec.name), defaultValue, choices, isAbletonLive));
        }
    }

    // The range constructor moves the pointers out of `list`, so the layout owns the parameters
    // afterwards.
    return { list.begin(), list.end() };
}
