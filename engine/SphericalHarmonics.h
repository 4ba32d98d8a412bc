#pragma once

// Real spherical harmonics up to order 6 in ACN channel order (channel n^2 + n + m), with the
// fixed scaling that the ambisonic encoder and decoder share (Schmidt semi-normalised up to order
// 3 and for every m = 0 term). Stateless, any thread, no allocation.
namespace SphericalHarmonics
{
constexpr int maxOrder = 6;
constexpr int numChannels = (maxOrder + 1) * (maxOrder + 1);

// Channels of an ambisonic signal of the given order: (order + 1)^2.
constexpr int channelsForOrder (int order) noexcept
{
    return (order + 1) * (order + 1);
}

// The order (degree n) of an ACN channel index: 0 for 0, 1 for 1..3, 2 for 4..8 and so on.
constexpr int orderOfChannel (int channel) noexcept
{
    int order = 0;
    while (channelsForOrder (order) <= channel)
        ++order;
    return order;
}
} // namespace SphericalHarmonics

// The harmonic of ACN index channel (0..48) for a direction in radians (azimuth positive to the
// left, elevation up); 0 for an index outside 0..48.
float realSphericalHarmonics (int channel, float azimuthRad, float elevationRad) noexcept;
// Channels 0 .. channelCount - 1 (at most 49) of one direction at once into harmonics, the same
// values as the call per channel; the sines and cosines are computed once.
void realSphericalHarmonics (int channelCount, float azimuthRad, float elevationRad, float* harmonics) noexcept;
