#pragma once

// One object's position as the processor hands it to the editor, and as the render path and the
// map hold positions: degrees, degrees, 0..1 distance.
struct ObjectPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.5f;
    bool enabled = false;
};
