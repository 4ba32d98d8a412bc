#pragma once

#include "presets/PresetFields.h"
#include "processor/ParameterLayout.h"

#include <variant>

// A preset field's value as its parameter takes it: float in the parameter's units, bool a
// switch, int a choice index.
using PresetParameterValue = std::variant<float, bool, int>;

// Calls visit (parameterId, value) for each of the preset's 137 parameter values, globals first.
template <typename Visit>
void forEachPresetParameterValue (const Preset& preset, Visit&& visit)
{
    for (const auto& field : presetParameterFields)
        std::visit ([&] (auto pointer) { visit (juce::String (field.key), PresetParameterValue (preset.*pointer)); }, field.member);

    for (int object = 0; object < Preset::numTaps; ++object)
        for (const auto& field : presetTapFields)
            std::visit (
                [&] (auto pointer) {
                    visit (ParameterLayout::objectParameterId (object, field.parameterFieldId),
                           PresetParameterValue (preset.taps[(size_t) object].*pointer));
                },
                field.member);
}
