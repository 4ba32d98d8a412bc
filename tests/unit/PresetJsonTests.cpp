/*
 * Checks the conversion of Preset records to JSON text and back. Random and factory presets must
 * survive presetToJson followed by presetFromJson unchanged, while fixed documents pin down the
 * written layout and how missing keys, nulls, other types and huge numbers are read. Two outcomes
 * must be kept apart: an object that lacks a key mostly reads as zero there, whereas text or a tap
 * element that is not an object leaves the record defaults.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetJson.h"
#include "presets/TrajectoryShapeNames.h"
#include "support/PresetComparison.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The draw is scaled onto the range: with low -12 and high 12, a draw of 0.75 gives 6.
float randomIn (juce::Random& random, float low, float high)
{
    return low + random.nextFloat() * (high - low);
}

// Draws happen in statement order, so one seed gives one preset; adding or moving a draw changes
// the values that follow it.
Preset randomPreset (juce::Random& random)
{
    // The literals are split after \x89 and \xbc because the next letters, c and b, are hex digits
    // and would otherwise join the escape. The last name is empty on purpose.
    const juce::String names[] = { "Plain", utf8 ("\xc3\x89" "chos \xc3\xbc" "ber \xe6\xb7\xb1\xe3\x81\x84 \xf0\x9f\x8e\xa7"),
                                   "Quote \" back\\slash / tab\t bell\a", "" };
    Preset preset;
    preset.name = names[random.nextInt (4)];
    preset.category = random.nextBool() ? "User" : "User / Drums";
    preset.factory = random.nextBool();
    preset.delayTime = randomIn (random, 1, 2000);
    preset.tempoSync = random.nextBool();
    preset.noteDivision = randomIn (random, 0.5f, 32);
    preset.syncMode = random.nextInt (3);
    preset.feedback = random.nextFloat();
    preset.filterLP = randomIn (random, 20, 20000);
    preset.filterHP = randomIn (random, 20, 20000);
    preset.filterLPQ = randomIn (random, 0.1f, 8);
    preset.filterHPQ = randomIn (random, 0.1f, 8);
    preset.dryWet = random.nextFloat();
    preset.inputGain = randomIn (random, -100, 40);
    preset.outputGain = randomIn (random, -100, 12);
    preset.airAbsorption = random.nextBool();
    preset.filterEnabled = random.nextBool();
    preset.wobbleEnabled = random.nextBool();
    preset.wobbleAmount = randomIn (random, 0, 100);
    preset.wobbleMorph = randomIn (random, 0, 100);
    preset.algorithm = random.nextInt (12);
    preset.hrtfProfile = random.nextInt (6);

    for (auto& tap : preset.taps)
    {
        tap.enabled = random.nextBool();
        tap.azimuthDeg = randomIn (random, -180, 180);
        tap.elevationDeg = randomIn (random, -90, 90);
        tap.distance = random.nextFloat();
        tap.dopplerAmount = random.nextFloat();
        tap.pitchShift = randomIn (random, -12, 12);
        // Gives 0 to 13. An id outside the named shapes is written as "none" and reads back as 0,
        // which would break the round trip.
        tap.trajectoryShape = random.nextInt (14);
        tap.trajectorySpeed = randomIn (random, 0, 5);
        tap.trajectoryDirection = random.nextInt (2);
        tap.inputChannel = random.nextInt (3);
    }

    return preset;
}

// The keys of the document in the order they appear.
std::vector<std::string> keysInOrder (const juce::String& json)
{
    const auto text = json.toStdString();
    // Needs a quoted run of letters, then a colon and a space, so string values are passed over. A
    // key with a digit or an underscore would be missed.
    const std::regex key ("\"([A-Za-z]+)\": ");
    std::vector<std::string> keys;

    for (auto match = std::sregex_iterator (text.begin(), text.end(), key); match != std::sregex_iterator(); ++match)
        keys.push_back ((*match)[1]);

    return keys;
}

// The tap text is inserted as it stands, so callers can also pass something that is no array, such
// as 5 or null.
juce::String documentWithTaps (const juce::String& tapsJson)
{
    return "{ \"name\": \"T\", \"taps\": " + tapsJson + " }";
}

// Holds the values a tap keeps when the document supplies no object for it.
const PresetTap defaultTap;
} // namespace

TEST (PresetJson, RoundTripIsExact)
{
    // The fixed seed repeats the same 200 presets on each run, so the traced trial number is
    // enough to find a failing one.
    juce::Random random (20240611);

    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE (trial);
        const auto preset = randomPreset (random);
        expectSamePreset (presetFromJson (presetToJson (preset)), preset);
    }

    for (const auto& preset : factoryPresets)
        expectSamePreset (presetFromJson (presetToJson (preset)), preset);
}

TEST (PresetJson, WrittenForm)
{
    juce::Random random (7);
    auto preset = randomPreset (random);
    preset.name = utf8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xa7 \"q\" \a");
    const auto json = presetToJson (preset);

    const auto* bytes = json.toRawUTF8();
    EXPECT_EQ (bytes[0], '{') << "no byte-order mark, nothing before the object";

    const auto raw = json.toStdString();
    // Without this check, a document written on a single line would pass the loop below.
    EXPECT_NE (raw.find ("\r\n"), std::string::npos);
    for (size_t index = 0; index < raw.size(); ++index)
        if (raw[index] == '\n')
            ASSERT_TRUE (index > 0 && raw[index - 1] == '\r') << "lone line feed at " << index;

    // Non-ASCII text as UTF-8, control characters escaped as JSON knows them.
    EXPECT_NE (raw.find ("\"name\": \"Caf\xc3\xa9 \xf0\x9f\x8e\xa7 \\\"q\\\" \\u0007\""), std::string::npos) << raw.substr (0, 80);
    // JSON has no \a escape, so a parser would reject the C form of the bell character.
    EXPECT_EQ (raw.find ("\\a"), std::string::npos);

    std::vector<std::string> expected { "name",          "category",      "factory",      "delayTime", "tempoSync",
                                        "noteDivision",  "syncMode",      "feedback",     "filterLP",  "filterHP",
                                        "filterLPQ",     "filterHPQ",     "dryWet",       "inputGain", "outputGain",
                                        "airAbsorption", "filterEnabled", "wobbleEnabled", "wobbleAmount", "wobbleMorph",
                                        "algorithm",     "hrtfProfile",   "taps" };
    // Twelve taps of ten keys follow the 23 outer keys, 143 in all.
    for (int tap = 0; tap < 12; ++tap)
        for (const auto* key : { "enabled", "azimuthDeg", "elevationDeg", "distance", "dopplerAmount", "pitchShift",
                                 "trajectoryShape", "trajectorySpeed", "trajectoryDirection", "inputChannel" })
            expected.push_back (key);

    EXPECT_EQ (keysInOrder (json), expected);

    // Types: integers stay integers, switches true/false, shapes by name.
    const auto document = juce::JSON::parse (json);
    // The parser yields an int for a whole number and a double for one with a fraction, so these
    // types show how the writer formatted each field.
    EXPECT_TRUE (document["syncMode"].isInt());
    EXPECT_TRUE (document["algorithm"].isInt());
    EXPECT_TRUE (document["tempoSync"].isBool());
    EXPECT_TRUE (document["delayTime"].isDouble());
    EXPECT_TRUE (document["taps"][0]["trajectoryShape"].isString());
    EXPECT_TRUE (document["taps"][0]["inputChannel"].isInt());
    EXPECT_EQ (document["taps"].size(), 12);
}

TEST (PresetJson, EmptyObjectReadsZeros)
{
    const auto preset = presetFromJson ("{}");

    EXPECT_TRUE (preset.name.isEmpty() && preset.category.isEmpty());
    EXPECT_FALSE (preset.factory || preset.tempoSync || preset.airAbsorption || preset.filterEnabled || preset.wobbleEnabled);
    for (const auto value : { preset.delayTime, preset.noteDivision, preset.feedback, preset.filterLP, preset.filterHP,
                              preset.dryWet, preset.inputGain, preset.outputGain, preset.wobbleAmount, preset.wobbleMorph })
        EXPECT_EQ (value, 0.0f);
    EXPECT_EQ (preset.syncMode, 0);
    EXPECT_EQ (preset.algorithm, 0);
    EXPECT_EQ (preset.hrtfProfile, 0);
    // An absent filter Q is the exception to zero. A Q that is present but null reads as 0, as
    // NullAndPresentValues expects.
    EXPECT_FLOAT_EQ (preset.filterLPQ, 0.707f);
    EXPECT_FLOAT_EQ (preset.filterHPQ, 0.707f);

    // Starts from the record defaults and clears the fields listed here; the untouched ones, taps
    // included, must already match what an empty object gives.
    Preset expected;
    expected.delayTime = expected.noteDivision = expected.feedback = expected.filterLP = expected.filterHP = 0;
    expected.dryWet = 0;
    expected.algorithm = 0;
    expectSamePreset (preset, expected);
}

TEST (PresetJson, TextThatIsNotAnObjectGivesTheRecordDefaults)
{
    // Mixes valid JSON of other types with broken text. The object inside the array is not used
    // either, so its name must not appear.
    for (const auto* text : { "", "   ", "[]", "[ { \"name\": \"x\" } ]", "5", "\"name\"", "{", "garbage", "{ \"name\": }", "null" })
    {
        SCOPED_TRACE (text);
        expectSamePreset (presetFromJson (text), Preset());
    }
}

TEST (PresetJson, NullAndPresentValues)
{
    // Conversions are lenient: 2.9 and -2.9 are cut towards zero to 2 and -2, true counts as 1, a
    // number serves as a switch, and the number 12 becomes the text "12".
    const auto preset = presetFromJson ("{ \"name\": null, \"filterLPQ\": null, \"filterHPQ\": 2.5, \"delayTime\": null,"
                                        " \"tempoSync\": 1, \"syncMode\": 2.9, \"algorithm\": -2.9, \"hrtfProfile\": true,"
                                        " \"factory\": 0, \"category\": 12 }");

    EXPECT_TRUE (preset.name.isEmpty());
    EXPECT_EQ (preset.filterLPQ, 0.0f);
    EXPECT_EQ (preset.filterHPQ, 2.5f);
    EXPECT_EQ (preset.delayTime, 0.0f);
    EXPECT_TRUE (preset.tempoSync);
    EXPECT_EQ (preset.syncMode, 2);
    EXPECT_EQ (preset.algorithm, -2);
    EXPECT_EQ (preset.hrtfProfile, 1);
    EXPECT_FALSE (preset.factory);
    EXPECT_EQ (preset.category, "12");
}

TEST (PresetJson, NumbersBeyondTheFieldsSaturate)
{
    // 1e300 is far above the largest float, about 3.4e38, and must stop there instead of becoming
    // infinity. The algorithm value fits a 64-bit integer but not an int, so whole numbers are
    // covered as well as doubles.
    const auto preset = presetFromJson ("{ \"delayTime\": 1e300, \"feedback\": -1e300, \"syncMode\": 1e30,"
                                        " \"algorithm\": -99999999999999 }");

    EXPECT_EQ (preset.delayTime, std::numeric_limits<float>::max());
    EXPECT_EQ (preset.feedback, -std::numeric_limits<float>::max());
    EXPECT_EQ (preset.syncMode, std::numeric_limits<int>::max());
    EXPECT_EQ (preset.algorithm, std::numeric_limits<int>::min());
}

TEST (PresetJson, TapArrays)
{
    // One element more than the record has taps. Element 0 carries azimuth 1, element 11 carries
    // 12, and the thirteenth must be ignored.
    juce::String thirteen = "[";
    for (int index = 0; index < 13; ++index)
        thirteen << (index > 0 ? ", " : "") << "{ \"enabled\": true, \"azimuthDeg\": " << (index + 1) << " }";
    thirteen << "]";

    const auto many = presetFromJson (documentWithTaps (thirteen));
    for (size_t index = 0; index < 12; ++index)
    {
        EXPECT_TRUE (many.taps[index].enabled);
        EXPECT_EQ (many.taps[index].azimuthDeg, (float) index + 1);
        EXPECT_EQ (many.taps[index].distance, 0.0f) << "an absent key reads 0, not the record default";
        EXPECT_EQ (many.taps[index].trajectorySpeed, 0.0f);
    }

    // Position decides the target: the third element fills taps[2] even though the second is null.
    // Taps 3 to 11 have no element and keep the defaults.
    const auto few = presetFromJson (documentWithTaps ("[ { \"azimuthDeg\": 10 }, null, { \"azimuthDeg\": 30, \"distance\": 0.9 } ]"));
    EXPECT_EQ (few.taps[0].azimuthDeg, 10.0f);
    EXPECT_EQ (few.taps[0].distance, 0.0f);
    EXPECT_EQ (few.taps[1].distance, defaultTap.distance) << "a null element keeps its place and the defaults";
    EXPECT_EQ (few.taps[1].trajectorySpeed, defaultTap.trajectorySpeed);
    EXPECT_EQ (few.taps[2].azimuthDeg, 30.0f);
    EXPECT_EQ (few.taps[2].distance, 0.9f);
    for (size_t index = 3; index < 12; ++index)
    {
        EXPECT_EQ (few.taps[index].distance, defaultTap.distance);
        EXPECT_EQ (few.taps[index].trajectorySpeed, defaultTap.trajectorySpeed);
    }

    for (const auto* notAnArray : { "{}", "5", "\"taps\"", "null" })
    {
        const auto preset = presetFromJson (documentWithTaps (notAnArray));
        EXPECT_EQ (preset.taps[0].distance, defaultTap.distance) << notAnArray;
        EXPECT_EQ (preset.taps[0].trajectorySpeed, defaultTap.trajectorySpeed) << notAnArray;
    }
}

TEST (PresetJson, TrajectoryShapeValues)
{
    struct Case
    {
        const char* json;
        int shape;
    };

    // Names match by exact case, and both "lissajous" and "triangle" give 13. Numbers are not
    // shape ids but go through a mapping of their own: 2 gives 9, 1 gives 11, 5 gives 10, and 6 or
    // -1 gives 0. Before that mapping 2.7 is cut to 2 and true counts as 1.
    const Case cases[] = {
        { "\"circle\"", 2 },   { "\"Circle\"", 0 },     { "\"figure_eight\"", 4 }, { "\"figure8\"", 7 },
        { "\"lissajous\"", 13 }, { "\"triangle\"", 13 }, { "\"none\"", 0 },        { "\"\"", 0 },
        { "2", 9 },            { "1", 11 },             { "5", 10 },               { "6", 0 },
        { "-1", 0 },           { "true", 11 },          { "false", 0 },            { "null", 0 },
        { "2.7", 9 },
    };

    for (const auto& c : cases)
    {
        const auto preset = presetFromJson (documentWithTaps (juce::String ("[ { \"trajectoryShape\": ") + c.json + " } ]"));
        EXPECT_EQ (preset.taps[0].trajectoryShape, c.shape) << c.json;
    }

    EXPECT_EQ (presetFromJson (documentWithTaps ("[ {} ]")).taps[0].trajectoryShape, 0);

    // Holds only while each id has a name of its own; a shared name would map back to one id.
    for (int id = 0; id < numTrajectoryShapes; ++id)
        EXPECT_EQ (trajectoryShapeFromName (trajectoryShapeToName (id)), id);

    EXPECT_EQ (trajectoryShapeToName (14), "none");
    EXPECT_EQ (trajectoryShapeToName (-1), "none");

    // The writer has to cope with ids just past both ends, since a record can hold any int here.
    Preset outOfRange;
    outOfRange.taps[0].trajectoryShape = 14;
    outOfRange.taps[1].trajectoryShape = -1;
    const auto document = juce::JSON::parse (presetToJson (outOfRange));
    EXPECT_EQ (document["taps"][0]["trajectoryShape"].toString(), "none");
    EXPECT_EQ (document["taps"][1]["trajectoryShape"].toString(), "none");
}
