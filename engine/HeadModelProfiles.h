#pragma once

#include <array>

// A spherical-head model for Binaural output without measured responses. headRadius (metres) and
// shadowFrequency (Hz) are kept with the profile; only ildScale shapes the output.
struct HeadModelProfile
{
    float headRadius;
    float ildScale;
    float shadowFrequency;
    const char* name;
};

constexpr int numHeadModelProfiles = 5;

// Row clamp(hrtfProfile - 1, 0, 4): profiles 0 ("Simple") and 1 share row 0.
inline constexpr std::array<HeadModelProfile, numHeadModelProfiles> headModelProfiles { {
    { 0.092f, 1.3f, 1200.0f, "Immersive" },
    { 0.085f, 0.8f, 1800.0f, "Natural" },
    { 0.09f, 1.1f, 1400.0f, "Precise" },
    { 0.0875f, 1.5f, 1100.0f, "Spatial" },
    { 0.0875f, 1.0f, 1500.0f, "Studio Reference" },
} };
