/*
 * Clamps and compares the settings field by field, so a new field must be added to both clamped
 * and operator==.
 */
#include "processor/ProcessorSettings.h"

#include <algorithm>

ProcessorSettings ProcessorSettings::clamped() const
{
    const auto inList = [] (int value, int numEntries) { return std::clamp (value, 0, numEntries - 1); };

    // Values follow the declaration order of the members; all are int, so a swap would still
    // compile.
    return { inList (algorithm, numAlgorithms), inList (hrtfProfile, numHrtfProfiles),
             inList (outputFormat, numOutputFormats), inList (inputFormat, numInputFormats) };
}

bool ProcessorSettings::operator== (const ProcessorSettings& other) const
{
    return algorithm == other.algorithm && hrtfProfile == other.hrtfProfile
        && outputFormat == other.outputFormat && inputFormat == other.inputFormat;
}

bool ProcessorSettings::operator!= (const ProcessorSettings& other) const
{
    return ! (*this == other);
}
