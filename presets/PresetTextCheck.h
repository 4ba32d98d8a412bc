#pragma once

#include <juce_core/juce_core.h>

// Vets the text of a preset file before the framework's JSON parser sees it. That parser recurses
// once per nesting level without a limit, so a file of deeply nested arrays overflows the stack,
// and it gathers the integer part of a number in a signed 64-bit value without a check. The scan
// here keeps no stack: it counts the open brackets outside strings and measures every number.
namespace PresetTextCheck
{
// A preset nests three levels (the document, its tap list, a tap); unknown keys get room to spare.
constexpr int maxNestingDepth = 16;
// Any 18-digit integer fits the parser's 64-bit value; a number token is never longer than this.
constexpr int maxIntegerDigits = 18;
constexpr int maxNumberCharacters = 32;
// The parser gathers an exponent in an int; a double's never needs more than three digits.
constexpr int maxExponentDigits = 5;

// True when no bracket outside a string opens deeper than maxNestingDepth and no number outside
// a string is longer than the limits above. Says nothing of whether the text is valid JSON.
bool isWithinParserLimits (const juce::String& text);
} // namespace PresetTextCheck
