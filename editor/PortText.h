#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The port that the text of an OSC port field stands for. Any thread.
namespace PortText
{
// The ports a field accepts. Below 1024 lie the system's reserved ports.
inline constexpr int lowestPort = 1024;
inline constexpr int highestPort = 65535;

// The port when the text, white space at both ends aside, is nothing but decimal digits whose
// value lies within lowestPort..highestPort; nothing otherwise (a sign, any other character, an
// empty text, a value out of range however many digits it has).
std::optional<int> parse (const juce::String& text);
} // namespace PortText
