#pragma once

#include "engine/MotionInput.h"
#include "engine/TrajectoryShapeTables.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Moves each of the twelve objects along its trajectory shape. Each block the block processing
// hands it every object's MotionInput; advance moves the object's phase and writes its current
// position, which replaces the object's parameters as its position while isMoving says so. The
// shapes are closed forms of the phase around the object's base position (evaluateShape, pure,
// also drawn by the editor's map); "Random" is a sum of sines drawn at random for each object.
//
// Threads: advance on the audio thread; resetTap on the message thread (a preset load); the
// getters on any thread. Every per-object value is a relaxed atomic, so a reader may combine
// values of one object from two consecutive blocks. Angles in degrees, distances 0..1, phases in
// cycles, taps 0..11.
class TrajectoryEngine
{
public:
    static constexpr int numTaps = 12;

    // A position (degrees -180..180, degrees -90..90, 0..1), or offsets from a base position.
    struct ShapePosition
    {
        float azimuth = 0.0f;
        float elevation = 0.0f;
        float distance = 0.0f;
    };

    struct MotionState
    {
        float baseAzimuth = 0.0f;
        float baseElevation = 0.0f;
        float baseDistance = 0.5f;
        int lastShape = 0;
        float phase = 0.0f;
        float randomPhase = 0.0f;
    };

    // One object's "Random" sines (frequencies in multiples of the rate, phases in radians,
    // amplitudes in degrees or in units of the room); drawn when the object starts the shape.
    struct RandomShapeParameters
    {
        using AngleValues = std::array<std::atomic<float>, TrajectoryShapeTables::randomAngleSines>;
        using DistanceValues = std::array<std::atomic<float>, TrajectoryShapeTables::randomDistanceSines>;

        AngleValues azimuthFrequencies {}, azimuthPhases {}, azimuthAmplitudes {};
        AngleValues elevationFrequencies {}, elevationPhases {}, elevationAmplitudes {};
        DistanceValues distanceFrequencies {}, distancePhases {}, distanceAmplitudes {};
        std::atomic<bool> initialised { false };
    };

    // Seeds the "Random" shape's generator from the clock.
    TrajectoryEngine();

    // Audio thread, once per block for every object; seconds = block length / sample rate.
    void advance (int tap, const MotionInput& input, float seconds);

    // The point at this phase (0..1) of a shape around a base position; forward runs the shape
    // the other way. "None", "Random" and unknown ids give the base position.
    static ShapePosition evaluateShape (int shape, float phase, float baseAzimuth, float baseElevation, float baseDistance, bool forward);

    // Offsets of the object's "Random" shape at this phase (unbounded, in cycles); zero for a tap
    // outside 0..11 or before its sines are drawn.
    ShapePosition evaluateRandomShape (int tap, float shapePhase) const;

    // Message thread: the object stands at the given position and starts its shape afresh.
    void resetTap (int tap, float azimuth, float elevation, float distance);

    // For a tap outside 0..11: zeros, base distance 0.5.
    MotionState getMotionState (int tap) const;
    // Whether the engine drives the object's position, and that position.
    bool isMoving (int tap) const;
    ShapePosition getCurrentPosition (int tap) const;

    // +1 or -1, from the "Random" shape's generator.
    float randomSign();
    // Tests: makes the "Random" shape reproducible. Call while advance is not running.
    void setRandomSeed (juce::int64 seed);

    // Brings an azimuth into -180..180 degrees.
    static float wrapAzimuth (float azimuthDegrees);

private:
    void drawRandomShape (int tap);
    void setBase (size_t tap, const MotionInput& input);

    template <typename Value>
    using PerTap = std::array<std::atomic<Value>, numTaps>;

    PerTap<float> currentAzimuth {}, currentElevation {}, currentDistance {};
    PerTap<bool> moving {};
    PerTap<float> baseAzimuth {}, baseElevation {}, baseDistance {};
    PerTap<float> phase {};
    PerTap<int> lastShape {};
    PerTap<float> randomPhase {};
    std::array<RandomShapeParameters, numTaps> randomShapes;

    // Audio thread only (advance).
    juce::Random random { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrajectoryEngine)
};
