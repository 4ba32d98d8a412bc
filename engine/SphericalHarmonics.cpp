/*
 * Evaluates real spherical harmonics up to order 6 for a direction, either one channel or a run of
 * channels from 0. Both entry points limit the channel range, build the sines and cosines once in
 * HarmonicTerms, and pass them to harmonic, which holds one closed formula per channel. The terms
 * must be built for the highest channel that will be evaluated, since higher azimuth multiples are
 * otherwise left at zero.
 */
#include "engine/SphericalHarmonics.h"

#include <algorithm>
#include <cmath>

namespace
{
// Channels count from 0, so the number of channels up to order 3 is also the index of the first
// channel of order 4, which is 16.
constexpr int firstChannelOfOrder4 = SphericalHarmonics::channelsForOrder (3);
constexpr int firstChannelOfOrder5 = SphericalHarmonics::channelsForOrder (4);
constexpr int firstChannelOfOrder6 = SphericalHarmonics::channelsForOrder (5);

// The sines and cosines one direction's harmonics are built from, computed once for all channels.
struct HarmonicTerms
{
    float s, c;
    float sin1, cos1, sin2, cos2, sin3, cos3;
    // These need defaults because harmonic copies all of them before its switch, even for a low
    // channel that uses none.
    float sin4 = 0.0f, cos4 = 0.0f, sin5 = 0.0f, cos5 = 0.0f, sin6 = 0.0f, cos6 = 0.0f;

    // The higher azimuth multiples only where a channel below lastChannel needs them.
    HarmonicTerms (float phi, float elevationRad, int lastChannel) noexcept
        : s (std::sin (elevationRad)), c (std::cos (elevationRad)),
          sin1 (std::sin (phi)), cos1 (std::cos (phi)),
          sin2 (std::sin (2.0f * phi)), cos2 (std::cos (2.0f * phi)),
          sin3 (std::sin (3.0f * phi)), cos3 (std::cos (3.0f * phi))
    {
        // Order n needs azimuth multiples up to n. A last channel of 24 therefore computes the
        // fourth multiple but skips the fifth and sixth.
        if (lastChannel >= firstChannelOfOrder4)
        {
            sin4 = std::sin (4.0f * phi);
            cos4 = std::cos (4.0f * phi);
        }
        if (lastChannel >= firstChannelOfOrder5)
        {
            sin5 = std::sin (5.0f * phi);
            cos5 = std::cos (5.0f * phi);
        }
        if (lastChannel >= firstChannelOfOrder6)
        {
            sin6 = std::sin (6.0f * phi);
            cos6 = std::cos (6.0f * phi);
        }
    }
};

// Within an order the channels run from the sine of the highest azimuth multiple, through a middle
// channel without azimuth, to the cosine of the highest multiple. In order 2, channels 4 to 8 use
// sin2, sin1, none, cos1 and cos2.
float harmonic (int channel, const HarmonicTerms& t) noexcept
{
    const auto s = t.s, c = t.c;
    const auto sin1 = t.sin1, cos1 = t.cos1, sin2 = t.sin2, cos2 = t.cos2, sin3 = t.sin3, cos3 = t.cos3;
    const auto sin4 = t.sin4, cos4 = t.cos4, sin5 = t.sin5, cos5 = t.cos5, sin6 = t.sin6, cos6 = t.cos6;

    // Azimuth multiple n comes with the n-th power of c, so those channels fade out toward
    // straight up or down, where azimuth has no meaning.
    const auto s2 = s * s;
    const auto s4 = s2 * s2;
    const auto c2 = c * c;
    const auto c3 = c2 * c;
    const auto c4 = c2 * c2;
    const auto c5 = c4 * c;
    const auto c6 = c4 * c2;

    switch (channel)
    {
        case 0: return 1.0f;
        case 1: return sin1 * c;
        case 2: return s;
        case 3: return cos1 * c;

        case 4: return 0.8660254f * sin2 * c2;
        case 5: return 1.7320508f * sin1 * s * c;
        // A middle channel depends on elevation alone: this one gives -0.5 on the horizon and 1
        // straight up.
        case 6: return 1.5f * s2 - 0.5f;
        case 7: return 1.7320508f * cos1 * s * c;
        case 8: return 0.8660254f * cos2 * c2;

        case 9: return 0.7905694f * sin3 * c3;
        case 10: return 1.9364917f * sin2 * s * c2;
        case 11: return sin1 * c * (3.0618622f * s2 - 0.6123725f);
        // Shares its elevation polynomial with channel 13, its cosine counterpart. Such pairs
        // mirror each other around the middle channel and must be changed together, or the pattern
        // would no longer keep its shape as the azimuth turns.
        case 12: return s * (2.5f * s2 - 1.5f);
        case 13: return cos1 * c * (3.0618622f * s2 - 0.6123725f);
        case 14: return 1.9364917f * cos2 * s * c2;
        case 15: return 0.7905694f * cos3 * c3;

        case 16: return 2.2185299f * sin4 * c4;
        case 17: return 2.09165f * sin3 * s * c3;
        case 18: return sin2 * c2 * (3.9131191f * s2 - 0.559017f);
        case 19: return sin1 * s * c * (5.533986f * s2 - 2.3717084f);
        // At s = 1 this is 4.375 - 3.75 + 0.375 = 1, the value the other middle channels also
        // reach straight up, which makes a quick check after editing coefficients.
        case 20: return 4.375f * s4 - 3.75f * s2 + 0.375f;
        case 21: return cos1 * s * c * (5.533986f * s2 - 2.3717084f);
        case 22: return cos2 * c2 * (3.9131191f * s2 - 0.559017f);
        case 23: return 2.09165f * cos3 * s * c3;
        case 24: return 2.2185299f * cos4 * c4;

        case 25: return 2.8062429f * sin5 * c5;
        case 26: return 6.6555901f * sin4 * s * c4;
        case 27: return sin3 * c3 * (13.31118f * s2 - 1.47902f);
        case 28: return sin2 * s * c2 * (10.868532f * s2 - 3.6228442f);
        case 29: return sin1 * c * (10.166581f * s4 - 6.7777209f * s2 + 0.48412293f);
        case 30: return s * (7.875f * s4 - 8.75f * s2 + 1.875f);
        case 31: return cos1 * c * (10.166581f * s4 - 6.7777209f * s2 + 0.48412293f);
        case 32: return cos2 * s * c2 * (10.868532f * s2 - 3.6228442f);
        case 33: return cos3 * c3 * (13.31118f * s2 - 1.47902f);
        case 34: return 6.6555901f * cos4 * s * c4;
        case 35: return 2.8062429f * cos5 * c5;

        case 36: return 3.7996709f * sin6 * c6;
        case 37: return 9.3072548f * sin5 * s * c5;
        case 38: return sin4 * c4 * (21.827448f * s2 - 1.9843135f);
        case 39: return sin3 * s * c3 * (48.807659f * s2 - 13.31118f);
        case 40: return sin2 * c2 * (21.134336f * s4 - 11.52782f * s2 + 0.64043444f);
        case 41: return sin1 * s * c * (37.806252f * s4 - 34.36932f * s2 + 5.72822f);
        case 42: return 14.4375f * s4 * s2 - 19.6875f * s4 + 6.5625f * s2 - 0.3125f;
        case 43: return cos1 * s * c * (37.806252f * s4 - 34.36932f * s2 + 5.72822f);
        case 44: return cos2 * c2 * (21.134336f * s4 - 11.52782f * s2 + 0.64043444f);
        case 45: return cos3 * s * c3 * (48.807659f * s2 - 13.31118f);
        case 46: return cos4 * c4 * (21.827448f * s2 - 1.9843135f);
        case 47: return 9.3072548f * cos5 * s * c5;
        case 48: return 3.7996709f * cos6 * c6;
        default: return 0.0f;
    }
}
} // namespace

// An invalid channel gives 0. Passing the channel itself as the last one keeps a low channel from
// paying for the higher multiples.
float realSphericalHarmonics (int channel, float azimuthRad, float elevationRad) noexcept
{
    if (channel < 0 || channel >= SphericalHarmonics::numChannels)
        return 0.0f;
    return harmonic (channel, HarmonicTerms (azimuthRad, elevationRad, channel));
}

void realSphericalHarmonics (int channelCount, float azimuthRad, float elevationRad, float* harmonics) noexcept
{
    // A count above numChannels writes just numChannels entries and leaves the rest of the
    // caller's array as it was; zero or a negative count writes nothing.
    channelCount = std::clamp (channelCount, 0, SphericalHarmonics::numChannels);
    if (channelCount == 0)
        return;
    // The constructor expects the last index, not the count. Each entry equals what the
    // single-channel function returns, but the trigonometry is done once for the whole run.
    const HarmonicTerms terms (azimuthRad, elevationRad, channelCount - 1);
    for (int k = 0; k < channelCount; ++k)
        harmonics[k] = harmonic (k, terms);
}
