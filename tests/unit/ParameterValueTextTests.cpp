/*
 * Pins down how parameter values are written as text for display and read back from typed text,
 * converter by converter. Two tables hold the cases as function pointer, input and expected
 * result, and one test per table runs through its rows, so a new case is just a new row. Texts are
 * kept as UTF-8 and go through utf8() before they meet a converter. A last test passes the
 * formatters a maximum length far too small for their result.
 */
#include "processor/ParameterValueTexts.h"

#include <gtest/gtest.h>

namespace texts = ParameterValueTexts;

namespace
{
using ToText = juce::String (*) (float, int);
using FromText = float (*) (const juce::String&);

// The converter name is there for the failure message alone, since a function pointer prints as
// nothing useful.
struct ToTextCase
{
    const char* converter;
    ToText toText;
    float value;
    const char* expected; // UTF-8
};

// The reading direction. The text may be malformed, and expected then holds the fallback the
// converter must return.
struct FromTextCase
{
    const char* converter;
    FromText fromText;
    const char* text; // UTF-8
    float expected;
};

// Decodes explicitly as UTF-8, because the tables hold multi-byte characters such as the infinity
// and degree signs that a plain char constructor is not meant to take.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const ToTextCase toTextCases[] = {
    { "delayTime", texts::delayTimeToText, 1.0f, "1 ms" },
    { "delayTime", texts::delayTimeToText, 999.9f, "1000 ms" },
    { "delayTime", texts::delayTimeToText, 1000.0f, "1.00 s" },
    { "delayTime", texts::delayTimeToText, 2000.0f, "2.00 s" },
    { "delayTime", texts::delayTimeToText, 500.0f, "500 ms" },
    { "noteDivision", texts::noteDivisionToText, 32.0f, "2/1" },
    { "noteDivision", texts::noteDivisionToText, 16.0f, "1/1" },
    { "noteDivision", texts::noteDivisionToText, 8.0f, "1/2" },
    { "noteDivision", texts::noteDivisionToText, 4.0f, "1/4" },
    { "noteDivision", texts::noteDivisionToText, 2.0f, "1/8" },
    { "noteDivision", texts::noteDivisionToText, 1.0f, "1/16" },
    { "noteDivision", texts::noteDivisionToText, 0.5f, "1/32" },
    { "noteDivision", texts::noteDivisionToText, 3.0f, "3/16" },
    { "noteDivision", texts::noteDivisionToText, 24.0f, "24/16" },
    { "noteDivision", texts::noteDivisionToText, 1.5f, "2/16" },
    { "noteDivision", texts::noteDivisionToText, 2.5f, "2/16" },
    { "noteDivision", texts::noteDivisionToText, 0.75f, "0.8/16" },
    { "ratioToPercent", texts::ratioToPercentText, 0.3f, "30%" },
    { "ratioToPercent", texts::ratioToPercentText, 1.0f, "100%" },
    { "ratioToPercent", texts::ratioToPercentText, 0.0f, "0%" },
    { "frequency", texts::frequencyToText, 50.0f, "50 Hz" },
    { "frequency", texts::frequencyToText, 999.0f, "999 Hz" },
    { "frequency", texts::frequencyToText, 1000.0f, "1.0 kHz" },
    { "frequency", texts::frequencyToText, 20000.0f, "20.0 kHz" },
    { "resonance", texts::resonanceToText, 0.707f, "0.71" },
    { "resonance", texts::resonanceToText, 8.0f, "8.00" },
    { "gain", texts::gainToText, 0.0f, "0.0 dB" },
    { "gain", texts::gainToText, 12.0f, "12.0 dB" },
    { "gain", texts::gainToText, -99.8f, "-99.8 dB" },
    { "gain", texts::gainToText, -99.9f, "-\xe2\x88\x9e dB" },
    { "gain", texts::gainToText, -100.0f, "-\xe2\x88\x9e dB" },
    { "percent", texts::percentToText, 9.9f, "9.9%" },
    { "percent", texts::percentToText, 10.0f, "10%" },
    { "percent", texts::percentToText, 55.5f, "56%" },
    { "percent", texts::percentToText, -50.0f, "-50.0%" },
    { "percent", texts::percentToText, 0.0f, "0.0%" },
    { "degrees", texts::degreesToText, 45.0f, "45.0\xc2\xb0" },
    { "degrees", texts::degreesToText, -180.0f, "-180.0\xc2\xb0" },
    { "semitones", texts::semitonesToText, -12.0f, "-12 st" },
    { "semitones", texts::semitonesToText, 7.0f, "7 st" },
    { "rate", texts::rateToText, 0.3f, "0.30 Hz" },
    { "rate", texts::rateToText, -5.0f, "-5.00 Hz" },
};

// Units are matched without regard to case, but only in full: "2KHZ" is 2000 while "2k" is plain
// 2. Without a unit the leading number counts as it stands, and trailing characters that do not
// continue it are dropped, so "7e" reads as 7. Text with no number, "nan" and the overflowing
// "1e400" all give 0.
const FromTextCase fromTextCases[] = {
    { "delayTime", texts::delayTimeFromText, "1.5 s", 1500.0f },
    { "delayTime", texts::delayTimeFromText, "2 S", 2000.0f },
    { "delayTime", texts::delayTimeFromText, "250ms", 250.0f },
    { "delayTime", texts::delayTimeFromText, "250", 250.0f },
    { "delayTime", texts::delayTimeFromText, "2 MS", 2.0f },
    { "delayTime", texts::delayTimeFromText, "abc", 0.0f },
    { "percentToRatio", texts::percentTextToRatio, "45", 0.45f },
    { "percentToRatio", texts::percentTextToRatio, "45 %", 0.45f },
    { "frequency", texts::frequencyFromText, "2 kHz", 2000.0f },
    { "frequency", texts::frequencyFromText, "2KHZ", 2000.0f },
    { "frequency", texts::frequencyFromText, "2k", 2.0f },
    { "frequency", texts::frequencyFromText, " 440 Hz", 440.0f },
    { "gain", texts::gainFromText, "-inf", -100.0f },
    { "gain", texts::gainFromText, "-\xe2\x88\x9e dB", -100.0f },
    { "gain", texts::gainFromText, "-6 dB", -6.0f },
    { "gain", texts::gainFromText, "-INF", 0.0f }, // only lower-case "inf" means silence
    { "gain", texts::gainFromText, "nan", 0.0f },
    { "gain", texts::gainFromText, "1e400", 0.0f },
    { "gain", texts::gainFromText, "-3.5e1dB", -35.0f },
    { "gain", texts::gainFromText, "+.5", 0.5f },
    { "gain", texts::gainFromText, "-", 0.0f },
    { "gain", texts::gainFromText, "7e", 7.0f },
};
} // namespace

TEST (ParameterValueTexts, ValueToTextFollowsEachConvertersRules)
{
    for (const auto& c : toTextCases)
        EXPECT_EQ (c.toText (c.value, 100), utf8 (c.expected)) << c.converter << " of " << c.value;
}

TEST (ParameterValueTexts, TextToValueReadsUnitsAndLeadingNumbers)
{
    // Compares with a tolerance of a few float steps, since results such as 0.45 come out of a
    // division and need not match the literal bit for bit.
    for (const auto& c : fromTextCases)
        EXPECT_FLOAT_EQ (c.fromText (utf8 (c.text)), c.expected) << c.converter << " of \"" << c.text << "\"";
}

TEST (ParameterValueTexts, AShortMaximumLengthNeverTruncates)
{
    // "1000 ms" has seven characters against a limit of 2, and the last case allows none at all:
    // the limit must be ignored rather than cut off a digit or a unit.
    EXPECT_EQ (texts::delayTimeToText (999.9f, 2), "1000 ms");
    EXPECT_EQ (texts::frequencyToText (20000.0f, 1), "20.0 kHz");
    EXPECT_EQ (texts::gainToText (-6.0f, 0), "-6.0 dB");
}
