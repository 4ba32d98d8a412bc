#pragma once

#include "processor/ProcessorSettings.h"
#include "processor/StateProperties.h"

// Index maps between the lists of older plug-in state versions, read by StateMigration.
namespace StateMigrationTables
{
// Output format indices of versions before 5 (17 formats) in the 22-format list of version 5.
inline constexpr int outputFormatMapV5[] = { 5, 6, 8, 11, 16, 18, 12, 7, 9, 10, 14, 13, 15, 17, 19, 20, 21 };

// Algorithm indices of versions before 6 (5 algorithms) in the 6-algorithm list of version 6.
inline constexpr int algorithmMapV6[] = { 0, 1, 2, 4, 5 };

// The twelve trajectory shapes of version 13 as current shape ids.
inline constexpr int trajectoryShapeMapV13[] = { 0, 1, 3, 7, 5, 6, 13, 8, 9, 10, 11, 12 };

// A setting: the root property that holds it from version 20 on and the parameter child that held
// it before, a choice among `numEntries`.
struct SettingParameter
{
    const char* property;
    const char* parameterId;
    int numEntries;
    int ProcessorSettings::*setting;
};

// In the order the migration takes them.
inline constexpr SettingParameter settingParameters[] = {
    { StateProperties::configAlgorithm, "algorithm", 11, &ProcessorSettings::algorithm },
    { StateProperties::configHrtfProfile, "hrtfProfile", 6, &ProcessorSettings::hrtfProfile },
    { StateProperties::configOutputFormat, "outputFormat", 22, &ProcessorSettings::outputFormat },
    { StateProperties::configInputFormat, "inputFormat", 2, &ProcessorSettings::inputFormat },
};
} // namespace StateMigrationTables
