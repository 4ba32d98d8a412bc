#pragma once

#include "presets/Preset.h"

#include <array>

constexpr int numPresetCategories = 9;
constexpr int numFactoryPresets = 70;

// Category names in the order the preset menu lists them; the first eight hold the factory
// presets, "User" holds the files saved directly in the user folder.
inline constexpr std::array<const char*, numPresetCategories> presetCategories {
    "Classic Delays",     "Spatial Movement",        "Ambient + Texture", "Height + 3D", "Surround Production",
    "Wobble + Modulated", "Creative + Experimental", "Rhythmic",          "User"
};

// The presets every processor lists before the user's files, in list order (row k is index k of
// every preset list). Built when the library loads, read-only after; entries hold factory false.
extern const std::array<Preset, numFactoryPresets> factoryPresets;
