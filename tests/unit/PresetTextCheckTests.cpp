/*
 * Checks the limits placed on preset text before it reaches the JSON parser, first on a hand-made
 * table and then on damaged presets. The table pins the accepted and refused sides of the nesting
 * and number limits, and shows that brackets and digits inside strings do not count. The second
 * test splices awkward pieces into factory presets with a fixed random seed and times the reader
 * under a watchdog. Small builders for repeated text, nested documents and single-number documents
 * supply the inputs to both.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetJson.h"
#include "presets/PresetTextCheck.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

namespace
{
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `levels` arrays nested inside an unknown key of a preset document, itself one level.
std::string presetNestedTo (int levels)
{
    // The enclosing object counts as the first level, so levels = 3 gives two arrays: { "name":
    // "Deep", "x": [[]] }. The document stays valid JSON, which leaves depth as the sole reason to
    // refuse it. levels must be at least 1.
    return "{ \"name\": \"Deep\", \"x\": " + repeated ("[", levels - 1) + repeated ("]", levels - 1) + " }";
}

// The number is pasted in unquoted, so the text reaches the check exactly as the table spells it.
std::string presetWithNumber (const std::string& number)
{
    return "{ \"name\": \"Number\", \"delayTime\": " + number + " }";
}

struct LimitCase
{
    const char* name;
    std::string text;
    bool accepted;
};

// Cases come in pairs around a limit where possible. Any 18-digit integer fits in 64 signed bits,
// while nineteen nines exceed the maximum of about 9.22e18. A fraction does not excuse a 19-digit
// integer part, yet twenty digits after the point pass. The last refused number has 33 characters:
// "1." and 31 fives.
const LimitCase limitCases[] = {
    { "a saved preset", presetToJson (Preset()).toStdString(), true },
    { "nested as deep as allowed", presetNestedTo (PresetTextCheck::maxNestingDepth), true },
    { "one level deeper", presetNestedTo (PresetTextCheck::maxNestingDepth + 1), false },
    { "100,000 nested arrays", repeated ("[", 100000), false },
    { "100,000 nested objects", repeated ("{\"a\":", 100000), false },
    { "brackets inside a string", "{ \"name\": \"" + repeated ("[{", 1000) + "\" }", true },
    { "brackets after an escaped quote", "{ \"name\": \"\\\"" + repeated ("[", 1000) + "\" }", true },
    { "brackets inside a single-quoted string", "{ \"name\": '" + repeated ("[", 1000) + "' }", true },
    { "brackets after a string left open", "{ \"name\": \"" + repeated ("[", 1000), true },
    { "18-digit integer", presetWithNumber (repeated ("9", 18)), true },
    { "19-digit integer", presetWithNumber (repeated ("9", 19)), false },
    { "negative 19-digit integer", presetWithNumber ("-" + repeated ("9", 19)), false },
    { "19 integer digits before a fraction", presetWithNumber (repeated ("9", 19) + ".5"), false },
    { "long fraction", presetWithNumber ("0." + repeated ("7", 20)), true },
    { "five exponent digits", presetWithNumber ("1.5e-99999"), true },
    { "ten exponent digits", presetWithNumber ("1e9999999999"), false },
    { "number longer than a number can be", presetWithNumber ("1." + repeated ("5", 31)), false },
    { "digits inside a string", "{ \"name\": \"" + repeated ("9", 100) + "\" }", true },
};

TEST (PresetTextCheck, DepthAndNumberLimits)
{
    for (const auto& c : limitCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PresetTextCheck::isWithinParserLimits (c.text), c.accepted);
    }

    // The reader takes text beyond the limits as text that does not parse.
    EXPECT_EQ (presetFromJson (presetNestedTo (PresetTextCheck::maxNestingDepth + 1)).name, "");
    // Reading the name back at exactly the permitted depth proves that the parser copes with what
    // the check lets through.
    EXPECT_EQ (presetFromJson (presetNestedTo (PresetTextCheck::maxNestingDepth)).name, "Deep");
}

// Pieces that take the framework's JSON parser into deep recursion, long numbers or odd strings.
std::string jsonPiece (juce::Random& random)
{
    switch (random.nextInt (8))
    {
        // Half the draws stay at 40 brackets or fewer, so shallow nesting is tried as well as
        // depths up to 200000.
        case 0: return repeated ("[", 1 + random.nextInt (random.nextBool() ? 40 : 200000));
        case 1: return repeated ("{\"a\":", 1 + random.nextInt (40));
        case 2: return repeated ("9", 1 + random.nextInt (40));
        case 3: return "-" + repeated ("9", 1 + random.nextInt (40));
        case 4: return "1e" + repeated ("9", 1 + random.nextInt (15));
        case 5: return "0." + repeated ("3", 1 + random.nextInt (60)) + "e-" + repeated ("7", 1 + random.nextInt (6));
        case 6: return random.nextBool() ? "\"" : "'";
        default: return random.nextBool() ? "\\" : "]}";
    }
}

std::string mutatePreset (std::string text, juce::Random& random)
{
    // The count is drawn once, giving one to three pieces. Adding 1 to the size makes the end of
    // the text a possible position and keeps the bound positive for an empty text.
    for (int i = 0, pieces = 1 + random.nextInt (3); i < pieces; ++i)
        text.insert ((size_t) random.nextInt ((int) text.size() + 1), jsonPiece (random));

    // About one text in three is cut at a random point, possibly to nothing, which leaves strings
    // and brackets open.
    if (random.nextInt (3) == 0)
        text.resize ((size_t) random.nextInt ((int) text.size() + 1));

    return text;
}

TEST (PresetTextCheck, DamagedPresetTextsAreReadAtOnceWithoutACrash)
{
    juce::Random random (3103);
    HangWatchdog watchdog { std::chrono::seconds (10) };

    std::vector<std::string> seeds;
    for (const auto& preset : factoryPresets)
        seeds.push_back (presetToJson (preset).toStdString());

    constexpr int maxInputs = 3000;
    const auto budget = std::chrono::seconds (30);
    const auto start = std::chrono::steady_clock::now();
    int inputs = 0, withinLimits = 0;
    double slowestMilliseconds = 0.0;

    // Whichever comes first ends the run, 3000 inputs or 30 seconds, so a slow machine tries fewer
    // texts instead of failing.
    for (; inputs < maxInputs && std::chrono::steady_clock::now() - start < budget; ++inputs)
    {
        const juce::String text (mutatePreset (seeds[(size_t) random.nextInt ((int) seeds.size())], random));
        withinLimits += PresetTextCheck::isWithinParserLimits (text) ? 1 : 0;

        // The label is cut to 300 characters because a text can hold several hundred thousand
        // brackets.
        const auto milliseconds = watchdog.time (text.substring (0, 300).toStdString(), [&] { presetFromJson (text); });
        slowestMilliseconds = std::max (slowestMilliseconds, milliseconds);
    }

    std::cout << "[ fuzz     ] " << inputs << " damaged preset texts, " << withinLimits
              << " within the parser's limits; slowest " << slowestMilliseconds << " ms" << std::endl;
    EXPECT_LT (slowestMilliseconds, maxInputMilliseconds);
    // Both outcomes must make up more than a tenth of the inputs: with 3000, over 300 accepted and
    // over 300 refused. Otherwise the run would exercise just one side of the check.
    EXPECT_GT (withinLimits, inputs / 10);
    EXPECT_LT (withinLimits, inputs - inputs / 10);
}
} // namespace
