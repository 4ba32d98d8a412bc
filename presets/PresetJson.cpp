/*
 * Converts a preset to JSON text and back by walking the field tables, with a typed conversion for
 * each member. Writing builds a tree of dynamic objects, formats it and then undoes the
 * formatter's non-ASCII escapes. Reading checks the text against the parser's limits, parses it
 * and overwrites the record's defaults field by field. Trajectory shapes bypass the typed
 * conversion in both directions because they are stored as names.
 */
#include "presets/PresetJson.h"

#include "presets/PresetFields.h"
#include "presets/PresetTextCheck.h"
#include "presets/TrajectoryShapeNames.h"
#include "processor/LegacyTrajectoryShapes.h"

#include <limits>

namespace
{
constexpr float absentResonance = 0.707f;
constexpr int hexDigitsPerEscape = 4;
constexpr int firstNonAscii = 0x80;
// The file format allows at most this many decimal places per number.
constexpr int maximumDecimalPlaces = 15;

// Depends on the template argument, so the static_assert in readField fires only when a field type
// reaches the last branch, not when the template is merely defined.
template <typename>
constexpr bool alwaysFalse = false;

// The three overloads let writeField pick by member type, so a bool is written as true or false
// and not as a number.
juce::var toVar (float value)
{
    return (double) value;
}

juce::var toVar (bool value)
{
    return value;
}

juce::var toVar (int value)
{
    return value;
}

// A number too large for the field saturates instead of overflowing the conversion.
float readFloat (const juce::var& value)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, (double) value);
}

// Fractions are cut toward zero (3.9 gives 3) and large values saturate: 3000000000 gives
// 2147483647.
int readInt (const juce::var& value)
{
    if (value.isDouble() || value.isInt64())
    {
        // The limits are applied in double, which holds both int bounds exactly, because
        // converting an out-of-range double to int is undefined.
        const auto number = (double) value;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
    }

    return (int) value;
}

// Visits the member pointer to learn the field's type, then assigns through it. A void value,
// which is what an absent key yields, still overwrites the default with zero or false.
template <typename Record, typename Member>
void readField (Record& record, const Member& member, const juce::var& value)
{
    std::visit (
        [&] (auto pointer) {
            using Field = std::decay_t<decltype (record.*pointer)>;

            if constexpr (std::is_same_v<Field, float>)
                record.*pointer = readFloat (value);
            else if constexpr (std::is_same_v<Field, bool>)
                record.*pointer = (bool) value;
            else if constexpr (std::is_same_v<Field, int>)
                record.*pointer = readInt (value);
            else
                static_assert (alwaysFalse<Field>);
        },
        member);
}

template <typename Record, typename Member>
juce::var writeField (const Record& record, const Member& member)
{
    return std::visit ([&] (auto pointer) { return toVar (record.*pointer); }, member);
}

// Recognises the field by its member pointer, so it does not depend on the key's spelling or the
// table order.
bool isTrajectoryShape (const PresetTapField& field)
{
    return field.member == PresetTapFieldMember { &PresetTap::trajectoryShape };
}

juce::var tapToVar (const PresetTap& tap)
{
    // The var takes shared ownership of the new object at once; the raw pointer is valid only
    // while that var or a copy of it lives.
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    for (const auto& field : presetTapFields)
        object->setProperty (field.key, isTrajectoryShape (field) ? juce::var (trajectoryShapeToName (tap.trajectoryShape))
                                                                  : writeField (tap, field.member));

    return result;
}

// Every field is assigned, so a tap object without "distance" ends at 0, while a tap missing from
// the list keeps the default 0.5.
void readTap (PresetTap& tap, const juce::DynamicObject& object)
{
    for (const auto& field : presetTapFields)
    {
        const auto& value = object.getProperty (field.key);

        // Text is a shape name; any other value, an absent one included, is taken as a number and
        // goes through the legacy remapping.
        if (! isTrajectoryShape (field))
            readField (tap, field.member, value);
        else if (value.isString())
            tap.trajectoryShape = trajectoryShapeFromName (value.toString());
        else
            tap.trajectoryShape = LegacyTrajectoryShapes::remapLegacyTrajectoryShape (readInt (value));
    }
}

// The formatter always writes four hex digits after "\\u".
int readHexEscape (juce::String::CharPointerType& text)
{
    // Each digit shifts the value by four bits: "00e9" runs 0, 0, 0xe, 0xe9.
    int value = 0;

    for (int digit = 0; digit < hexDigitsPerEscape; ++digit)
        value = (value << 4) | juce::CharacterFunctions::getHexDigitValue (text.getAndAdvance());

    return value;
}

bool isHighSurrogate (int unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}

// The framework's formatter escapes every character outside printable ASCII as \uXXXX (non-BMP
// ones as a surrogate pair) and BEL as \a, which JSON does not know. Preset files keep non-ASCII
// text as UTF-8 and escape only what JSON requires, so those escapes are turned back.
juce::String unescapeNonAscii (const juce::String& json)
{
    juce::String result;
    result.preallocateBytes (json.getNumBytesAsUTF8());

    for (auto text = json.getCharPointer(); ! text.isEmpty();)
    {
        const auto c = text.getAndAdvance();

        if (c != '\\')
        {
            result += c;
            continue;
        }

        // Taking both characters together keeps an escaped backslash whole, so a literal backslash
        // followed by "u00e9" in a name is not mistaken for an escape.
        const auto escaped = text.getAndAdvance();

        if (escaped == 'a')
        {
            result << "\\u0007";
        }
        else if (escaped != 'u')
        {
            result << "\\" << juce::String::charToString (escaped);
        }
        else
        {
            const auto unit = readHexEscape (text);

            if (unit < firstNonAscii)
            {
                // Control characters must stay escaped in JSON. toHexString drops leading zeros,
                // so 0x1f is padded back to "001f".
                result << "\\u" << juce::String::toHexString (unit).paddedLeft ('0', hexDigitsPerEscape);
            }
            else if (isHighSurrogate (unit))
            {
                text += 2; // the "\\u" of the low half
                const auto low = readHexEscape (text);
                // The high half supplies the upper ten bits: d83d de00 gives 0x10000 + 0xf400 +
                // 0x200 = 0x1f600.
                result += (juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
            }
            else
            {
                result += (juce::juce_wchar) unit;
            }
        }
    }

    return result;
}
} // namespace

juce::String presetToJson (const Preset& preset)
{
    auto* object = new juce::DynamicObject();
    juce::var document (object);

    // The object keeps its properties in insertion order, so the order of these calls is the key
    // order in the file.
    object->setProperty ("name", preset.name);
    object->setProperty ("category", preset.category);
    object->setProperty ("factory", preset.factory);

    for (const auto& field : presetParameterFields)
        object->setProperty (field.key, writeField (preset, field.member));

    object->setProperty ("algorithm", preset.algorithm);
    object->setProperty ("hrtfProfile", preset.hrtfProfile);

    juce::Array<juce::var> taps;
    for (const auto& tap : preset.taps)
        taps.add (tapToVar (tap));

    object->setProperty ("taps", taps);

    return unescapeNonAscii (juce::JSON::toString (document, false, maximumDecimalPlaces));
}

Preset presetFromJson (const juce::String& text)
{
    Preset preset;

    if (! PresetTextCheck::isWithinParserLimits (text))
        return preset;

    const auto document = juce::JSON::parse (text);
    // Null when parsing failed and also when the root is an array or a plain value; both return
    // the untouched defaults.
    const auto* object = document.getDynamicObject();
    if (object == nullptr)
        return preset;

    preset.name = object->getProperty ("name").toString();
    preset.category = object->getProperty ("category").toString();
    preset.factory = (bool) object->getProperty ("factory");

    for (const auto& field : presetParameterFields)
        readField (preset, field.member, object->getProperty (field.key));

    // The loop above has already set an absent resonance to 0, so this must follow it. A key
    // present with null counts as present and stays 0.
    if (! object->hasProperty ("filterLPQ"))
        preset.filterLPQ = absentResonance;
    if (! object->hasProperty ("filterHPQ"))
        preset.filterHPQ = absentResonance;

    // An absent algorithm reads as 0, not as the record's default of 1.
    preset.algorithm = readInt (object->getProperty ("algorithm"));
    preset.hrtfProfile = readInt (object->getProperty ("hrtfProfile"));

    if (const auto* taps = object->getProperty ("taps").getArray())
    {
        // Entries past the twelfth are ignored. An entry that is not an object keeps its position,
        // so later taps do not move up.
        const auto count = juce::jmin (taps->size(), Preset::numTaps);

        for (int index = 0; index < count; ++index)
            if (const auto* tapObject = taps->getReference (index).getDynamicObject())
                readTap (preset.taps[(size_t) index], *tapObject);
    }

    return preset;
}
