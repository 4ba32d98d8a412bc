#pragma once

#include "presets/Preset.h"

// The preset file: one JSON object whose keys are the record's field names, written in record
// order (name, category, factory first) with CR LF line ends and non-ASCII text as UTF-8.
// Message thread.

// The document text of a preset. Shape ids outside 0..13 are written as "none".
juce::String presetToJson (const Preset& preset);

// Never fails: text that is not a JSON object gives the record defaults; inside an object an
// absent or null key reads as zero, false or empty text (the two resonances as 0.707 when
// absent), and numeric trajectory shapes are taken in the older numbering. Nothing is clamped.
// Text beyond PresetTextCheck's limits counts as text that does not parse.
Preset presetFromJson (const juce::String& text);
