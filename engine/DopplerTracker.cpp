#include "engine/DopplerTracker.h"

#include <juce_core/juce_core.h>

#include <cmath>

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
constexpr float velocityMemory = 0.65f;
constexpr float smallestVelocity = 0.000001f;
constexpr float pitchLimitSemitones = 12.0f;
constexpr float lowestSpeedOfSound = 1.0f;
constexpr float pitchStepPerBlock = 0.15f;

constexpr double semitonesPerOctave = 12.0;

// a·v/c for a pitch, and back: the pitch is 12 log2 (c / (c + a·v)).
float deviationForPitch (float semitones)
{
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

    moved[i] = std::abs (azimuthRad - previousAzimuth[i]) > movementThreshold
               || std::abs (elevationRad - previousElevation[i]) > movementThreshold
               || std::abs (distance - previousDistance[i]) > movementThreshold;

    const auto remember = [&]
    {
        previousAzimuth[i] = azimuthRad;
        previousElevation[i] = elevationRad;
        previousDistance[i] = distance;
    };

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
        const auto velocity = juce::jlimit (-velocityLimitMetresPerSecond, velocityLimitMetresPerSecond, rangeChange / seconds);
        radialVelocity[i] = velocityMemory * radialVelocity[i] + (1.0f - velocityMemory) * velocity;
    }
    else
    {
        radialVelocity[i] *= velocityMemory;

        if (std::abs (radialVelocity[i]) < smallestVelocity)
        {
            radialVelocity[i] = 0.0f;
            targetPitch[i] = 0.0f;
            remember();
            return;
        }
    }

    const auto c = speedOfSoundMetresPerSecond + dopplerAmount * radialVelocity[i];
    targetPitch[i] = c > lowestSpeedOfSound
                         ? juce::jlimit (-pitchLimitSemitones, pitchLimitSemitones,
                                         static_cast<float> (semitonesPerOctave * std::log2 (speedOfSoundMetresPerSecond / c)))
                         : -pitchLimitSemitones;
    remember();
}

void DopplerTracker::smoothPitch (int tap)
{
    const auto i = (size_t) tap;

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
    targetPitch[(size_t) tap] = 0.0f;
}

float DopplerTracker::readRate (float blockStartSemitones, float blockEndSemitones, float blockFraction)
{
    const auto start = deviationForPitch (blockStartSemitones);
    return 1.0f - (start + blockFraction * (deviationForPitch (blockEndSemitones) - start));
}

float DopplerTracker::rangeMetres (float azimuthRad, float elevationRad, float distance)
{
    const auto metres = metresPerDistanceUnit * distance;
    const auto horizontal = metres * std::cos (elevationRad);
    const auto x = horizontal * std::sin (azimuthRad) - listeningPointLeftMetres;
    const auto y = horizontal * std::cos (azimuthRad);
    const auto z = metres * std::sin (elevationRad);
    return std::sqrt (x * x + y * y + z * z);
}
