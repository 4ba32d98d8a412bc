/*
 * Ties preset file keys to record members through member pointers, so that code which handles
 * presets can loop over two tables. The type of each member selects the variant alternative, and
 * with it the conversion PresetJson.cpp applies when it reads or writes the value.
 */
#include "presets/PresetFields.h"

// The array size is fixed: one entry too few still compiles and leaves a null key and a null
// member pointer at the end for the loops to use.
const std::array<PresetField, numPresetParameterFields> presetParameterFields { {
    { "delayTime", &Preset::delayTime },
    { "tempoSync", &Preset::tempoSync },
    { "noteDivision", &Preset::noteDivision },
    { "syncMode", &Preset::syncMode },
    { "feedback", &Preset::feedback },
    { "filterLP", &Preset::filterLP },
    { "filterHP", &Preset::filterHP },
    { "filterLPQ", &Preset::filterLPQ },
    { "filterHPQ", &Preset::filterHPQ },
    { "dryWet", &Preset::dryWet },
    { "inputGain", &Preset::inputGain },
    { "outputGain", &Preset::outputGain },
    { "airAbsorption", &Preset::airAbsorption },
    { "filterEnabled", &Preset::filterEnabled },
    { "wobbleEnabled", &Preset::wobbleEnabled },
    { "wobbleAmount", &Preset::wobbleAmount },
    { "wobbleMorph", &Preset::wobbleMorph },
} };

// Only azimuth and elevation have differing names: file key "azimuthDeg" belongs to the parameter
// field "azimuth".
const std::array<PresetTapField, numPresetTapFields> presetTapFields { {
    { "enabled", "enabled", &PresetTap::enabled },
    { "azimuthDeg", "azimuth", &PresetTap::azimuthDeg },
    { "elevationDeg", "elevation", &PresetTap::elevationDeg },
    { "distance", "distance", &PresetTap::distance },
    { "dopplerAmount", "dopplerAmount", &PresetTap::dopplerAmount },
    { "pitchShift", "pitchShift", &PresetTap::pitchShift },
    { "trajectoryShape", "trajectoryShape", &PresetTap::trajectoryShape },
    { "trajectorySpeed", "trajectorySpeed", &PresetTap::trajectorySpeed },
    { "trajectoryDirection", "trajectoryDirection", &PresetTap::trajectoryDirection },
    { "inputChannel", "inputChannel", &PresetTap::inputChannel },
} };
