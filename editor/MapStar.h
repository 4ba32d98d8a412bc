#pragma once

#include <juce_graphics/juce_graphics.h>

// One star of the spatial map's sky: where it sits in the unit square, how it twinkles, its size
// in pixels before the drift scales it, and its colour.
struct MapStar
{
    float x = 0.0f;           // 0..1 across the map
    float y = 0.0f;           // 0..1 down the map
    float phase = 0.0f;       // radians, 0..2 pi
    float twinkleRate = 0.7f; // radians per second, 0.7..2.1
    float size = 1.0f;        // 1 or 2
    juce::Colour colour;
};
