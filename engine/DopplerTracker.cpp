/*
 * Converts changes of range into pitch, and pitch into delay-line read positions. For a moving
 * tap, update compares the new position with the remembered one, smooths the resulting velocity
 * and leaves a target pitch; smoothPitch then moves the pitch toward that target and keeps the
 * previous value as the block's start. readRate turns such a pair of pitches into a read rate, and
 * positionTaps accumulates 1 - rate into each tap's drift. Within a block update belongs before
 * smoothPitch, or the pitch follows the previous block's target.
 */
#include "engine/DopplerTracker.h"

#include <juce_core/juce_core.h>

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define MORVANE_DOPPLER_SSE2 1
#else
    #define MORVANE_DOPPLER_SSE2 0
#endif

namespace
{
constexpr float speedOfSoundMetresPerSecond = 343.0f;
constexpr float metresPerDistanceUnit = 10.0f;
// The listening point sits this far to the listener's left, so that circling objects still
// approach and recede.
constexpr float listeningPointLeftMetres = 2.5f;

constexpr float movementThreshold = 0.00001f;
constexpr float smallestDopplerAmount = 0.001f;
constexpr float velocityLimitMetresPerSecond = 50.0f;
// Share of the old velocity kept per block: a steady 10 m/s from rest gives 3.5, then 5.775.
constexpr float velocityMemory = 0.65f;
constexpr float smallestVelocity = 0.000001f;
constexpr float pitchLimitSemitones = 12.0f;
constexpr float lowestSpeedOfSound = 1.0f;
constexpr float pitchStepPerBlock = 0.15f;

constexpr double semitonesPerOctave = 12.0;

// a·v/c for a pitch, and back: the pitch is 12 log2 (c / (c + a·v)).
float deviationForPitch (float semitones)
{
    // +12 semitones gives -0.5 and -12 gives 1, so with targets held to ±12 the smoothed
    // deviations stay above -1 and the logarithm in pitchForDeviation is defined.
    return static_cast<float> (std::exp2 (-semitones / semitonesPerOctave) - 1.0);
}

float pitchForDeviation (float deviation)
{
    return static_cast<float> (-semitonesPerOctave * std::log2 (1.0 + deviation));
}
} // namespace

void DopplerTracker::update (int tap, float azimuthRad, float elevationRad, float distance, float dopplerAmount, float seconds)
{
    const auto i = (size_t) tap;

    // An azimuth that wraps by a full turn counts as movement, but the range goes through sine and
    // cosine and barely changes, so no false velocity arises.
    moved[i] = std::abs (azimuthRad - previousAzimuth[i]) > movementThreshold
               || std::abs (elevationRad - previousElevation[i]) > movementThreshold
               || std::abs (distance - previousDistance[i]) > movementThreshold;

    const auto remember = [&]
    {
        previousAzimuth[i] = azimuthRad;
        previousElevation[i] = elevationRad;
        previousDistance[i] = distance;
    };

    // Also keeps a seconds of 0 out of the division below. The position is still remembered, so
    // that turning the effect up again does not measure a leap from an old place.
    if (dopplerAmount <= smallestDopplerAmount || seconds <= 0.0f)
    {
        targetPitch[i] = 0.0f;
        radialVelocity[i] = 0.0f;
        remember();
        return;
    }

    if (moved[i])
    {
        const auto rangeChange = rangeMetres (azimuthRad, elevationRad, distance)
                                 - rangeMetres (previousAzimuth[i], previousElevation[i], previousDistance[i]);
        // A jump of 1 m within 0.01 s would be 100 m/s and counts as 50.
        const auto velocity = juce::jlimit (-velocityLimitMetresPerSecond, velocityLimitMetresPerSecond, rangeChange / seconds);
        radialVelocity[i] = velocityMemory * radialVelocity[i] + (1.0f - velocityMemory) * velocity;
    }
    else
    {
        // A resting object's velocity fades block by block: from 50 m/s it takes 42 blocks to fall
        // below the threshold and is then set to exactly 0.
        radialVelocity[i] *= velocityMemory;

        if (std::abs (radialVelocity[i]) < smallestVelocity)
        {
            radialVelocity[i] = 0.0f;
            targetPitch[i] = 0.0f;
            remember();
            return;
        }
    }

    // Receding raises c and lowers the pitch: 50 m/s at amount 1 gives 12 log2 (343 / 393), about
    // -2.36 semitones.
    const auto c = speedOfSoundMetresPerSecond + dopplerAmount * radialVelocity[i];
    targetPitch[i] = c > lowestSpeedOfSound
                         ? juce::jlimit (-pitchLimitSemitones, pitchLimitSemitones,
                                         static_cast<float> (semitonesPerOctave * std::log2 (speedOfSoundMetresPerSecond / c)))
                         : -pitchLimitSemitones;
    // Only now, since the range change above needs the old position.
    remember();
}

void DopplerTracker::smoothPitch (int tap)
{
    const auto i = (size_t) tap;

    // The second stage follows the value just updated here: for a deviation step from 0 to 1, the
    // first stage reads 0.15 then 0.2775, the second 0.0225 then 0.06075.
    stage1Deviation[i] += pitchStepPerBlock * (deviationForPitch (targetPitch[i]) - stage1Deviation[i]);
    pitchStage1[i] = pitchForDeviation (stage1Deviation[i]);

    blockStartPitch[i] = pitch[i];
    pitchDeviation[i] += pitchStepPerBlock * (stage1Deviation[i] - pitchDeviation[i]);
    pitch[i] = pitchForDeviation (pitchDeviation[i]);
}

void DopplerTracker::reset()
{
    for (int i = 0; i < numTaps; ++i)
        resetTap (i, 0.0f, 0.0f, 0.5f);
}

void DopplerTracker::resetTap (int tap, float azimuthRad, float elevationRad, float distance)
{
    const auto i = (size_t) tap;
    previousAzimuth[i] = azimuthRad;
    previousElevation[i] = elevationRad;
    previousDistance[i] = distance;
    radialVelocity[i] = 0.0f;
    targetPitch[i] = 0.0f;
    pitch[i] = 0.0f;
    blockStartPitch[i] = 0.0f;
    pitchStage1[i] = 0.0f;
    stage1Deviation[i] = 0.0f;
    pitchDeviation[i] = 0.0f;
    moved[i] = false;
}

void DopplerTracker::clearTarget (int tap)
{
    // Velocity and smoothed pitch stay, so smoothPitch glides the pitch back to 0 instead of
    // cutting it.
    targetPitch[(size_t) tap] = 0.0f;
}

float DopplerTracker::readRate (float blockStartSemitones, float blockEndSemitones, float blockFraction)
{
    const auto start = deviationForPitch (blockStartSemitones);
    return 1.0f - (start + blockFraction * (deviationForPitch (blockEndSemitones) - start));
}

void DopplerTracker::positionTaps (TapValues& drift, const TapValues& rateStart, const TapValues& rateEnd, const float* delays,
                                   float limit, float* rows, int numSamples)
{
    TapValues rateChange {}, multiple {};
    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        rateChange[i] = rateEnd[i] - rateStart[i];
        multiple[i] = (float) (i + 1);
    }
    const auto stride = (size_t) numSamples;
    // Kept within 1 .. limit the way the vector code below does it.
    const auto position = [limit] (float multipleOfDelay, float delay, float tapDrift) {
        // Only the position is limited, not the drift. A NaN fails the first comparison and
        // becomes 1, as with _mm_max_ps, which then returns its second operand.
        const auto p = multipleOfDelay * delay + tapDrift;
        const auto above = p > 1.0f ? p : 1.0f;
        return above < limit ? above : limit;
    };

    auto n = 0;
#if MORVANE_DOPPLER_SSE2
    // Four taps side by side, so that each running sum takes one add per sample for four taps,
    // and four samples at a time, turned into four samples of each tap's row.
    static_assert (numTaps % 4 == 0, "whole groups of four taps");
    // The scalar loop takes the remainder: of 130 samples, 128 go here and 2 there, continuing
    // from the stored drift.
    const auto count = numSamples - numSamples % 4;
    const auto one = _mm_set1_ps (1.0f), top = _mm_set1_ps (limit), length = _mm_set1_ps ((float) numSamples);
    for (size_t g = 0; g < (size_t) numTaps; g += 4)
    {
        auto d = _mm_loadu_ps (drift.data() + g);
        const auto start = _mm_loadu_ps (rateStart.data() + g);
        const auto change = _mm_loadu_ps (rateChange.data() + g);
        const auto m = _mm_loadu_ps (multiple.data() + g);
        for (int k = 0; k < count; k += 4)
        {
            const auto ramps = _mm_div_ps (_mm_cvtepi32_ps (_mm_setr_epi32 (k, k + 1, k + 2, k + 3)), length);
            const auto delayFour = _mm_loadu_ps (delays + k);
            __m128 p[4];
            const auto step = [&] (__m128 ramp, __m128 delay) {
                // Adds to d on each call, so the four calls below must run in sample order.
                d = _mm_add_ps (d, _mm_sub_ps (one, _mm_add_ps (start, _mm_mul_ps (ramp, change))));
                return _mm_min_ps (_mm_max_ps (_mm_add_ps (_mm_mul_ps (m, delay), d), one), top);
            };
            p[0] = step (_mm_shuffle_ps (ramps, ramps, 0x00), _mm_shuffle_ps (delayFour, delayFour, 0x00));
            p[1] = step (_mm_shuffle_ps (ramps, ramps, 0x55), _mm_shuffle_ps (delayFour, delayFour, 0x55));
            p[2] = step (_mm_shuffle_ps (ramps, ramps, 0xaa), _mm_shuffle_ps (delayFour, delayFour, 0xaa));
            p[3] = step (_mm_shuffle_ps (ramps, ramps, 0xff), _mm_shuffle_ps (delayFour, delayFour, 0xff));
            _MM_TRANSPOSE4_PS (p[0], p[1], p[2], p[3]);
            for (size_t r = 0; r < 4; ++r)
                _mm_storeu_ps (rows + (g + r) * stride + (size_t) k, p[r]);
        }
        _mm_storeu_ps (drift.data() + g, d);
    }
    n = count;
#endif

    for (; n < numSamples; ++n)
    {
        const auto ramp = (float) n / (float) numSamples;
        for (size_t i = 0; i < (size_t) numTaps; ++i)
        {
            drift[i] += 1.0f - (rateStart[i] + ramp * rateChange[i]);
            rows[i * stride + (size_t) n] = position (multiple[i], delays[n], drift[i]);
        }
    }
}

float DopplerTracker::rangeMetres (float azimuthRad, float elevationRad, float distance)
{
    const auto metres = metresPerDistanceUnit * distance;
    const auto horizontal = metres * std::cos (elevationRad);
    // At distance 1 the range is 7.5 m at azimuth +90°, 12.5 m at -90° and about 10.3 m straight
    // ahead.
    const auto x = horizontal * std::sin (azimuthRad) - listeningPointLeftMetres;
    const auto y = horizontal * std::cos (azimuthRad);
    const auto z = metres * std::sin (elevationRad);
    return std::sqrt (x * x + y * y + z * z);
}
