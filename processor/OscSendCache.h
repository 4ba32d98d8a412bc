#pragma once

#include "processor/ParameterLayout.h"

#include <array>

// The value last sent for every OSC address, in the parameters' plain units; never reset, so
// sending resumes with what changed since. The globals start outside every range so that the
// first send carries all of them; the per-object values start at 0 and go out once they differ.
// Message thread only (the processor timer).
struct OscSendCache
{
    static constexpr int numObjects = ParameterLayout::numObjects;
    using PerObject = std::array<float, numObjects>;

    static constexpr float unsentValue = -1.0f;
    // For globals whose range includes -1.
    static constexpr float unsentSignedValue = -999.0f;

    PerObject azimuth {};
    PerObject elevation {};
    PerObject distance {};
    PerObject dopplerAmount {};
    PerObject pitchShift {};
    PerObject enabled {};
    PerObject trajectoryShape {};
    PerObject trajectorySpeed {};
    PerObject trajectoryDirection {};
    PerObject inputChannel {};

    float delayTime = unsentValue;
    float feedback = unsentValue;
    float filterLP = unsentValue;
    float filterHP = unsentValue;
    float filterLPQ = unsentValue;
    float filterHPQ = unsentValue;
    float dryWet = unsentValue;
    float inputGain = unsentSignedValue;
    float outputGain = unsentSignedValue;
    float tempoSync = unsentValue;
    float noteDivision = unsentValue;
    float syncMode = unsentValue;
    float filterEnabled = unsentValue;
    float outputFormat = unsentValue;
    float airAbsorption = unsentValue;
    float wobbleEnabled = unsentValue;
    float wobbleAmount = unsentValue;
    float wobbleMorph = unsentValue;
    float globalTapAzimuth = unsentSignedValue;
    float globalTapElevation = unsentSignedValue;
    float globalTapDistance = unsentSignedValue;
    float globalTapDoppler = unsentSignedValue;
    float globalTapPitch = unsentSignedValue;
    float globalTapSpeed = unsentSignedValue;
};
