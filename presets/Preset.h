#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One object's settings in a preset. Values are plain parameter values in the parameters' own
// units (degrees, 0..1, semitones, Hz, choice indices); tap k feeds the parameters object<k+1>_*.
struct PresetTap
{
    bool enabled = false;
    float azimuthDeg = 0.0f;
    float elevationDeg = 0.0f;
    float distance = 0.5f;
    float dopplerAmount = 0.0f;
    float pitchShift = 0.0f;
    int trajectoryShape = 0;     // shape id 0..13, 0 none
    float trajectorySpeed = 1.0f;
    int trajectoryDirection = 0; // 0 forward, 1 reverse
    int inputChannel = 0;        // 0 "L+R", 1 "L", 2 "R"
};

// One complete sound of the delay: the seventeen global parameters that shape it (not the global
// tap offsets), the algorithm and HRTF profile settings and twelve taps. Each field name is also
// the preset file's key and, for the globals, the parameter identifier. A plain value type; the
// defaults are the record's own and differ from some parameter defaults on purpose.
struct Preset
{
    static constexpr int numTaps = 12;

    juce::String name;
    juce::String category;
    float delayTime = 500.0f;   // ms
    bool tempoSync = false;
    float noteDivision = 4.0f;  // sixteenths
    int syncMode = 0;           // 0 Straight, 1 Dotted, 2 Triplet
    float feedback = 0.3f;
    float filterLP = 20000.0f;  // Hz
    float filterHP = 20.0f;     // Hz
    float filterLPQ = 0.707f;
    float filterHPQ = 0.707f;
    float dryWet = 0.5f;
    float inputGain = 0.0f;     // dB
    float outputGain = 0.0f;    // dB
    bool airAbsorption = false;
    bool filterEnabled = false;
    bool wobbleEnabled = false;
    float wobbleAmount = 0.0f;  // 0..100
    float wobbleMorph = 0.0f;   // 0..100
    int algorithm = 1;          // configAlgorithm: 0..6 speaker algorithms, 7..11 stereo modes
    int hrtfProfile = 0;        // configHrtfProfile, 0..5
    std::array<PresetTap, numTaps> taps {};
    bool factory = false;       // set only on the copies in a processor's preset list
};
