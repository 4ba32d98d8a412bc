#pragma once

#include <optional>

// The delay time that follows the host tempo. Pure function, any thread.
namespace TempoSyncedDelay
{
// Delay when the host gives no tempo.
constexpr float fallbackDelayMs = 500.0f;

enum SyncMode
{
    straight = 0,
    dotted = 1,
    triplet = 2
};

// noteDivision counts sixteenth notes (0.5 .. 32); bpm is the host tempo, absent when the host
// gives none (then 500 ms); a tempo of 0 or less counts as 120 bpm. syncMode 1 makes the note
// dotted, 2 a triplet, anything else straight. Result in milliseconds.
float computeDelayMs (std::optional<double> bpm, float noteDivision, int syncMode);
} // namespace TempoSyncedDelay
