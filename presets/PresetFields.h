#pragma once

#include "presets/Preset.h"

#include <array>
#include <variant>

// The preset fields that feed host parameters, as data: the file format, loading and capturing
// walk these tables. A bool member is a switch, an int member a choice index, a float member a
// value in the parameter's own units.
using PresetFieldMember = std::variant<float Preset::*, bool Preset::*, int Preset::*>;
using PresetTapFieldMember = std::variant<float PresetTap::*, bool PresetTap::*, int PresetTap::*>;

struct PresetField
{
    const char* key; // the file key, also the parameter identifier
    PresetFieldMember member;
};

struct PresetTapField
{
    const char* key;              // the file key
    const char* parameterFieldId; // the field of object<N>_<id>
    PresetTapFieldMember member;
};

constexpr int numPresetParameterFields = 17;
constexpr int numPresetTapFields = 10;

// The seventeen global fields, delayTime to wobbleMorph, in record order.
extern const std::array<PresetField, numPresetParameterFields> presetParameterFields;

// The ten fields of a tap in record order.
extern const std::array<PresetTapField, numPresetTapFields> presetTapFields;
