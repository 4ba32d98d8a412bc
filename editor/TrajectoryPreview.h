#pragma once

// What the spatial map needs to draw one object's trajectory: a copy of the trajectory engine's
// state for that object, taken by the editor every tick. Degrees, distance 0..1, phases in cycles.
struct TrajectoryPreview
{
    float baseAzimuth = 0.0f;
    float baseElevation = 0.0f;
    float baseDistance = 0.5f;
    // Shape id as the engine last used it (TrajectoryShape::Id).
    int shape = 0;
    float phase = 0.0f;
    // Passed to the engine's shape evaluation exactly as the audio thread passes it.
    bool forward = true;
    float randomPhase = 0.0f;
};
