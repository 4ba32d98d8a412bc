#pragma once

// What the block processing hands the trajectory engine for one object each block, read from the
// object's parameters and its OSC hold flag.
struct MotionInput
{
    int shape = 0;              // TrajectoryShape id
    float speed = 0.0f;         // cycles per second, 0..5
    bool forward = true;        // direction "Forward"
    float baseAzimuth = 0.0f;   // degrees
    float baseElevation = 0.0f; // degrees
    float baseDistance = 0.5f;  // 0..1
    bool heldByOsc = false;
};
