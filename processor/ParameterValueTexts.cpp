/*
 * Formats parameter values with their units and reads typed text back. The formatters choose unit
 * and precision by size and build on `fixed` or `roundedInteger`. The parsers look for a unit
 * first and leave the number to `leadingNumber`. No parser limits its result to the parameter's
 * range.
 */
#include "processor/ParameterValueTexts.h"

namespace ParameterValueTexts
{
namespace
{
    // Fixed-point text with exactly `decimals` digits, computed in double precision.
    juce::String fixed (float value, int decimals)
    {
        // The last argument rules out scientific notation.
        return juce::String (static_cast<double> (value), decimals, false);
    }

    // roundToInt sends an exact half to the even neighbour, which the displays rely on.
    juce::String roundedInteger (float value)
    {
        return juce::String (juce::roundToInt (value));
    }

    // The decimal number at the start of the text (blanks skipped, optional sign, digits with an
    // optional point and exponent), or 0. Words such as "inf" or "nan" are not numbers here, so a
    // typed text can never put a non-finite value into a parameter.
    float leadingNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        while (p.isWhitespace())
            ++p;

        juce::String number;
        const auto take = [&] { number += *p++; };
        const auto takeDigits = [&] {
            int count = 0;
            for (; p.isDigit(); ++count)
                take();
            return count;
        };

        if (*p == '+' || *p == '-')
            take();

        auto digits = takeDigits();
        if (*p == '.')
        {
            take();
            digits += takeDigits();
        }

        // A lone sign or point is no number, while ".5" and "5." both pass.
        if (digits == 0)
            return 0.0f;

        if (*p == 'e' || *p == 'E')
        {
            // Read ahead on a copy, so that an "e" without digits after it is dropped: "2em" gives
            // 2, "1e3" gives 1000.
            auto exponent = p;
            juce::String exponentText { juce::String::charToString (*exponent++) };
            if (*exponent == '+' || *exponent == '-')
                exponentText += *exponent++;

            if (exponent.isDigit())
            {
                for (; exponent.isDigit(); ++exponent)
                    exponentText += *exponent;
                number += exponentText;
            }
        }

        const auto value = number.getDoubleValue();
        return std::isfinite (value) ? static_cast<float> (value) : 0.0f;
    }

    constexpr float millisecondsPerSecond = 1000.0f;
    constexpr float hertzPerKilohertz = 1000.0f;
    constexpr float percentPerUnit = 100.0f;
    constexpr float silenceTextThresholdDb = -99.9f;
    constexpr float silenceDb = -100.0f;
    constexpr float wholePercentFrom = 10.0f;

    struct NamedDivision
    {
        float sixteenths;
        const char* text;
    };

    // Checked in this order; the first within tolerance names the division.
    constexpr NamedDivision namedDivisions[] = {
        { 32.0f, "2/1" }, { 16.0f, "1/1" }, { 8.0f, "1/2" }, { 4.0f, "1/4" },
        { 2.0f, "1/8" },  { 1.0f, "1/16" }, { 0.5f, "1/32" },
    };
    // The parameter moves in steps of 0.5, so this only absorbs float rounding and cannot match
    // two names.
    constexpr float divisionTolerance = 0.01f;
} // namespace

juce::String delayTimeToText (float milliseconds, int)
{
    // The unit is chosen before rounding: 1500 gives "1.50 s", while 999.8 gives "1000 ms".
    if (milliseconds >= millisecondsPerSecond)
        return fixed (milliseconds * 0.001f, 2) + " s";

    return roundedInteger (milliseconds) + " ms";
}

float delayTimeFromText (const juce::String& text)
{
    // "ms" contains an "s" too, so both tests are needed: "1.5 s" gives 1500, "250 ms" and "250"
    // give 250.
    if (text.containsIgnoreCase ("s") && ! text.containsIgnoreCase ("ms"))
        return leadingNumber (text) * millisecondsPerSecond;

    return leadingNumber (text);
}

// 4 is named "1/4"; 3 has no name and becomes "3/16".
juce::String noteDivisionToText (float sixteenths, int)
{
    for (const auto& division : namedDivisions)
        if (std::abs (sixteenths - division.sixteenths) < divisionTolerance)
            return division.text;

    if (sixteenths >= 1.0f)
        return roundedInteger (sixteenths) + "/16";

    return fixed (sixteenths, 1) + "/16";
}

juce::String ratioToPercentText (float ratio, int)
{
    return roundedInteger (ratio * percentPerUnit) + "%";
}

float percentTextToRatio (const juce::String& text)
{
    return leadingNumber (text) * 0.01f;
}

juce::String frequencyToText (float hertz, int)
{
    if (hertz >= hertzPerKilohertz)
        return fixed (hertz * 0.001f, 1) + " kHz";

    return roundedInteger (hertz) + " Hz";
}

float frequencyFromText (const juce::String& text)
{
    // Only the full unit scales, in upper or lower case: "2.5 khz" gives 2500, "800 Hz" gives 800.
    if (text.containsIgnoreCase ("kHz"))
        return leadingNumber (text) * hertzPerKilohertz;

    return leadingNumber (text);
}

juce::String resonanceToText (float q, int)
{
    return fixed (q, 2);
}

juce::String gainToText (float decibels, int)
{
    if (decibels > silenceTextThresholdDb)
        return fixed (decibels, 1) + " dB";

    // Holds the character that gainFromText looks for as 0x221e, so the silence text reads back as
    // -100 dB. CharPointer_UTF8 is needed because JUCE expects plain char literals to be ASCII.
    return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));
}

float gainFromText (const juce::String& text)
{
    // Must come before the number is read: the silence text has no digits, so leadingNumber would
    // turn it into 0 dB.
    if (text.containsChar (static_cast<juce::juce_wchar> (0x221e)) || text.contains ("inf"))
        return silenceDb;

    return leadingNumber (text);
}

juce::String percentToText (float percent, int)
{
    // 9.5 gives "9.5%", 12.4 gives "12%".
    if (percent >= wholePercentFrom)
        return roundedInteger (percent) + "%";

    return fixed (percent, 1) + "%";
}

juce::String degreesToText (float degrees, int)
{
    return fixed (degrees, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String semitonesToText (float semitones, int)
{
    return roundedInteger (semitones) + " st";
}

juce::String rateToText (float hertz, int)
{
    return fixed (hertz, 2) + " Hz";
}
} // namespace ParameterValueTexts
