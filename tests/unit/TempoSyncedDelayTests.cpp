/*
 * Checks the conversion from tempo, note division and sync mode to a delay in milliseconds against
 * a table of worked values.
 */
#include "engine/TempoSyncedDelay.h"

#include <gtest/gtest.h>

TEST (TempoSyncedDelay, FollowsTempoDivisionAndMode)
{
    struct Case
    {
        std::optional<double> bpm;
        float noteDivision;
        int syncMode;
        float expectedMs;
    };
    // A tempo of zero or below counts as 120 bpm, so division 8 gives 500 * 8 / 4 = 1000 ms.
    const Case cases[] = {
        { 120.0, 4.0f, 0, 500.0f },       { 120.0, 4.0f, 1, 750.0f },    { 120.0, 4.0f, 2, 333.33334f },
        { 120.0, 0.5f, 0, 62.5f },        { 90.0, 32.0f, 0, 5333.3335f }, { 0.0, 4.0f, 0, 500.0f },
        { -10.0, 8.0f, 0, 1000.0f },      { std::nullopt, 16.0f, 1, 500.0f }, { 120.0, 4.0f, 7, 500.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TempoSyncedDelay::computeDelayMs (c.bpm, c.noteDivision, c.syncMode), c.expectedMs)
            << c.bpm.value_or (-1) << " " << c.noteDivision << " " << c.syncMode;
}
