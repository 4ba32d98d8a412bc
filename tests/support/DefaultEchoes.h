#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// What a fresh instance makes of one impulse (48 kHz, dry/wet 50 %, 500 ms, four taps at -45, 45,
// -135 and 135 degrees and distance 0.5, Binaural with the head model), worked out from the
// delay, the tap multiples, the latencies, the distance gain and the head-model cues, and checked
// sample by sample over both ears up to the first return of the feedback. Header-only, for the
// unit and the integration tests alike.
namespace DefaultEchoes
{
constexpr int latencySamples = 2048;
constexpr int tapLagSamples = 2047; // the taps' pitch shifters, bypassed
constexpr int delaySamples = 24000;
constexpr int impulseAt = 1000;
constexpr float amplitude = 0.5f; // written into the line as 0.98 × this, below the soft clip's knee
// The feedback of the first echo is read after the fourth tap and heard one interval later.
constexpr int firstFeedbackEcho = impulseAt + 5 * delaySamples + tapLagSamples;
constexpr float tapAzimuths[] = { -45.0f, 45.0f, -135.0f, 135.0f };

// Ear gains of the head model (profile rows 0 and 1: ILD scale 1.3) for an object on the horizon.
inline std::pair<float, float> headModelGains (float azimuthDeg, float distance)
{
    const auto lateral = std::sin (azimuthDeg * 0.017453292f);
    const auto farEar = std::pow (10.0f, std::abs (lateral) * 1.3f * -8.0f / 20.0f);
    const auto g = 1.0f / std::max (0.1f, 0.25f + 4.0f * distance);
    return lateral >= 0.0f ? std::pair { g, g * farEar } : std::pair { g * farEar, g };
}

inline float saturate (float x)
{
    return 1.2589f * std::tanh (0.7943442f * x);
}

inline juce::AudioBuffer<float> input (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    for (int c = 0; c < 2; ++c)
        buffer.setSample (c, impulseAt, amplitude);
    return buffer;
}

// Echoes within a hundredth of a decibel, the dry impulse after the latency, silence elsewhere.
inline void expectEchoes (const juce::AudioBuffer<float>& output)
{
    ASSERT_GE (output.getNumSamples(), firstFeedbackEcho);

    const auto wet = std::sin (1.5707964f * 0.5f);
    const auto dry = std::cos (1.5707964f * 0.5f);
    const auto written = 0.98f * amplitude;

    std::map<int, std::pair<float, float>> expected;
    expected[impulseAt + latencySamples] = { dry * amplitude, dry * amplitude };
    for (int tap = 0; tap < 4; ++tap)
    {
        const auto [left, right] = headModelGains (tapAzimuths[tap], 0.5f);
        expected[impulseAt + (tap + 1) * delaySamples + tapLagSamples] = { saturate (wet * written * left), saturate (wet * written * right) };
    }

    for (int n = 0; n < firstFeedbackEcho; ++n)
    {
        const auto found = expected.find (n);
        for (int c = 0; c < 2; ++c)
        {
            const auto sample = output.getSample (c, n);
            if (found == expected.end())
                ASSERT_LT (std::abs (sample), 1.0e-7f) << "channel " << c << " sample " << n;
            else
            {
                const auto want = c == 0 ? found->second.first : found->second.second;
                EXPECT_NEAR (20.0f * std::log10 (std::abs (sample / want)), 0.0f, 0.01f) << "channel " << c << " sample " << n;
            }
        }
    }

    // The far ear really is quieter: object 1 is on the right.
    const auto firstEcho = impulseAt + delaySamples + tapLagSamples;
    EXPECT_LT (std::abs (output.getSample (0, firstEcho)), std::abs (output.getSample (1, firstEcho)));
}
} // namespace DefaultEchoes
