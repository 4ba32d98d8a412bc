#pragma once

#include <array>

// Turns each object's movement into a Doppler pitch. Once per block the tracker measures how
// fast the object's range to a listening point 2.5 m to the listener's left changes, smooths
// that velocity, converts it into a target pitch and smooths the pitch through two one-pole
// stages. The tap reader glides across the block from blockStartPitch to pitch and resamples the
// delay line at readRate, so the Doppler shift comes from the read position, not from the pitch
// shifter. `moved` tells the block processing whether the object moved (it gates the air
// absorption's retuning).
//
// Audio thread only. Angles in radians, distances 0..1 (10 m), pitches in semitones, velocities
// in metres per second (positive when receding); arrays hold one entry per object (0..11).
class DopplerTracker
{
public:
    static constexpr int numTaps = 12;

    // Once per block for every sounding object; dopplerAmount 0..1, seconds = block length / rate.
    void update (int tap, float azimuthRad, float elevationRad, float distance, float dopplerAmount, float seconds);

    // Advances the two pitch smoothing stages by one block; blockStartPitch takes the old pitch.
    void smoothPitch (int tap);

    // Every object at (0, 0, 0.5), everything else 0.
    void reset();
    // The object's previous position becomes the given one, its other values 0.
    void resetTap (int tap, float azimuthRad, float elevationRad, float distance);
    void clearTarget (int tap);

    // How far a tap's read position advances per output sample, for the tap reader: with
    // blockStartPitch and pitch of the tap and blockFraction = sample / block length, it glides
    // across the block, and the reader accumulates (1 - readRate) into the tap's drift. The rate
    // is 1 - a·v/c, linear in the smoothed radial velocity and interpolated linearly across the
    // block, so the drift sums to the range change over the speed of sound and comes back
    // whenever the object comes back. Its pitch lies 1200 log2 (1 - (a·v/c)²) cents from
    // 2^(st/12): 0.4 cents at 5 m/s, 3.3 at 15 m/s, 37 at the 50 m/s limit.
    static float readRate (float blockStartSemitones, float blockEndSemitones, float blockFraction);

    // Every tap's read positions over a block, into rows (numTaps rows of numSamples): the tap's
    // drift grows by 1 - rate at each sample, the rate gliding from rateStart to rateEnd (sample n
    // at n / numSamples), and tap i reads at (i + 1) × delays[n] + drift, kept within 1 .. limit.
    // drift holds each tap's drift at the start of the block and is left at its end.
    using TapValues = std::array<float, numTaps>;
    static void positionTaps (TapValues& drift, const TapValues& rateStart, const TapValues& rateEnd, const float* delays,
                              float limit, float* rows, int numSamples);

    // Range in metres from the listening point to an object at (azimuth, elevation, distance).
    static float rangeMetres (float azimuthRad, float elevationRad, float distance);

    std::array<float, numTaps> previousAzimuth {};
    std::array<float, numTaps> previousElevation {};
    std::array<float, numTaps> previousDistance {};
    std::array<float, numTaps> radialVelocity {};
    std::array<float, numTaps> targetPitch {};
    // Smoothed pitch at the end of the current block, and at its start.
    std::array<float, numTaps> pitch {};
    std::array<float, numTaps> blockStartPitch {};
    std::array<float, numTaps> pitchStage1 {};
    std::array<bool, numTaps> moved {};

private:
    // The smoothing stages run on a·v/c (the pitch's read-rate deviation) rather than on
    // semitones: a linear smoother keeps the deviation's integral equal to the range change.
    // pitchStage1 and pitch are the same states shown in semitones.
    std::array<float, numTaps> stage1Deviation {};
    std::array<float, numTaps> pitchDeviation {};
};
