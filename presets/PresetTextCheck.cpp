#include "presets/PresetTextCheck.h"

namespace PresetTextCheck
{
namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    bool continuesNumber (char c) { return isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

    // Steps `c` over one number token and measures it: its integer part, every exponent and the
    // whole token.
    bool isWithinNumberLimits (const char*& c)
    {
        const auto* start = c;
        bool inExponent = false, integerPart = true;
        int run = 0;

        for (; continuesNumber (*c); ++c)
        {
            if (isDigit (*c))
            {
                ++run;
                if ((integerPart && run > maxIntegerDigits) || (inExponent && run > maxExponentDigits))
                    return false;
                continue;
            }

            const bool startsExponent = *c == 'e' || *c == 'E';
            const bool isSign = *c == '+' || *c == '-';

            // A sign before the first digit or right after an exponent mark belongs to the number.
            if (isSign && run == 0)
                continue;

            integerPart = false;
            inExponent = startsExponent;
            run = 0;
        }

        return c - start <= maxNumberCharacters;
    }
} // namespace

bool isWithinParserLimits (const juce::String& text)
{
    // Bytes of UTF-8: every character that matters here is ASCII, and no byte of a multi-byte
    // sequence is.
    const auto* c = text.toRawUTF8();
    int depth = 0;

    while (*c != 0)
    {
        switch (*c)
        {
            case '[':
            case '{':
                if (++depth > maxNestingDepth)
                    return false;
                ++c;
                break;

            case ']':
            case '}':
                depth = juce::jmax (0, depth - 1);
                ++c;
                break;

            // The parser takes strings in either quote; a backslash escapes the next character.
            case '"':
            case '\'':
            {
                const auto quote = *c++;
                while (*c != 0 && *c != quote)
                    c += (*c == '\\' && c[1] != 0) ? 2 : 1;
                if (*c != 0)
                    ++c;
                break;
            }

            default:
                if (isDigit (*c) || *c == '-')
                {
                    if (! isWithinNumberLimits (c))
                        return false;
                }
                else
                {
                    ++c;
                }
                break;
        }
    }

    return true;
}
} // namespace PresetTextCheck
