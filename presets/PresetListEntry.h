#pragma once

#include <juce_core/juce_core.h>

// One line of the grouped preset listing that the preset menu and the save panel show.
struct PresetListEntry
{
    juce::String category;
    juce::String name;
    int presetIndex = 0; // index into the processor's preset list
    bool factory = false;
};
