/*
 * Compares two preset records through Google Test's non-fatal EXPECT_EQ, so one run reports each
 * differing field instead of stopping at the first. The preset-wide fields come first, then the
 * taps pairwise by index. A field added to either record has to be added here too, or a difference
 * in it passes unnoticed.
 */
#pragma once

#include "presets/Preset.h"

#include <gtest/gtest.h>

// Every field of two preset records equal, floats bit for bit.
inline void expectSamePreset (const Preset& actual, const Preset& expected)
{
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.factory, expected.factory);
    // Floats are compared with ==, without tolerance: the next representable value already fails,
    // and a NaN fails even against itself.
    EXPECT_EQ (actual.delayTime, expected.delayTime);
    EXPECT_EQ (actual.tempoSync, expected.tempoSync);
    EXPECT_EQ (actual.noteDivision, expected.noteDivision);
    EXPECT_EQ (actual.syncMode, expected.syncMode);
    EXPECT_EQ (actual.feedback, expected.feedback);
    EXPECT_EQ (actual.filterLP, expected.filterLP);
    EXPECT_EQ (actual.filterHP, expected.filterHP);
    EXPECT_EQ (actual.filterLPQ, expected.filterLPQ);
    EXPECT_EQ (actual.filterHPQ, expected.filterHPQ);
    EXPECT_EQ (actual.dryWet, expected.dryWet);
    EXPECT_EQ (actual.inputGain, expected.inputGain);
    EXPECT_EQ (actual.outputGain, expected.outputGain);
    EXPECT_EQ (actual.airAbsorption, expected.airAbsorption);
    EXPECT_EQ (actual.filterEnabled, expected.filterEnabled);
    EXPECT_EQ (actual.wobbleEnabled, expected.wobbleEnabled);
    EXPECT_EQ (actual.wobbleAmount, expected.wobbleAmount);
    EXPECT_EQ (actual.wobbleMorph, expected.wobbleMorph);
    EXPECT_EQ (actual.algorithm, expected.algorithm);
    EXPECT_EQ (actual.hrtfProfile, expected.hrtfProfile);

    // The count comes from actual alone, so expected needs at least as many taps.
    for (size_t index = 0; index < actual.taps.size(); ++index)
    {
        // Tags failures in this pass with a number counted from 1: index 0 reports as tap 1.
        SCOPED_TRACE ("tap " + std::to_string (index + 1));
        const auto& a = actual.taps[index];
        const auto& e = expected.taps[index];
        EXPECT_EQ (a.enabled, e.enabled);
        EXPECT_EQ (a.azimuthDeg, e.azimuthDeg);
        EXPECT_EQ (a.elevationDeg, e.elevationDeg);
        EXPECT_EQ (a.distance, e.distance);
        EXPECT_EQ (a.dopplerAmount, e.dopplerAmount);
        EXPECT_EQ (a.pitchShift, e.pitchShift);
        EXPECT_EQ (a.trajectoryShape, e.trajectoryShape);
        EXPECT_EQ (a.trajectorySpeed, e.trajectorySpeed);
        EXPECT_EQ (a.trajectoryDirection, e.trajectoryDirection);
        EXPECT_EQ (a.inputChannel, e.inputChannel);
    }
}
