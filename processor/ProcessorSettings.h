#pragma once

#include "engine/HrtfProfiles.h"
#include "engine/OutputFormatTable.h"
#include "engine/SpatializationAlgorithm.h"

// The four settings that are not host parameters, as one plain value. The state restore and its
// migration work on this copy and store it into the processor's atomics once it is complete.
struct ProcessorSettings
{
    // Speaker algorithms 0..6, then the stereo modes 7..11.
    static constexpr int numAlgorithms = AlgorithmIds::lastStereoMode + 1;
    // 0 is the head model; 1..5 each load one embedded data set.
    static constexpr int numHrtfProfiles = ::numHrtfProfiles;
    static constexpr int numOutputFormats = ::numOutputFormats;
    // Mono, stereo.
    static constexpr int numInputFormats = 2;

    int algorithm = 1;
    int hrtfProfile = 0;
    int outputFormat = 0;
    int inputFormat = 1;

    // Every setting brought into its list.
    ProcessorSettings clamped() const;

    bool operator== (const ProcessorSettings& other) const;
    bool operator!= (const ProcessorSettings& other) const;
};
