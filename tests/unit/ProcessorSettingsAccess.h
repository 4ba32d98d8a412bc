#pragma once

#include "processor/MorvaneProcessor.h"
#include "support/PluginStateHelpers.h"

// The processor's four settings in the form that the state helpers compare and print.
inline PluginStateHelpers::Settings settingsOf (const MorvaneProcessor& processor)
{
    return { processor.configAlgorithm.load(), processor.configHrtfProfile.load(), processor.configOutputFormat.load(),
             processor.configInputFormat.load() };
}

inline void setSettings (MorvaneProcessor& processor, const PluginStateHelpers::Settings& settings)
{
    processor.configAlgorithm = settings.algorithm;
    processor.configHrtfProfile = settings.hrtfProfile;
    processor.configOutputFormat = settings.outputFormat;
    processor.configInputFormat = settings.inputFormat;
}
