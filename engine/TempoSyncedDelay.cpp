/*
 * Converts a note length and a host tempo into a delay time in milliseconds, then stretches or
 * shortens it for dotted and triplet notes.
 */
#include "engine/TempoSyncedDelay.h"

namespace TempoSyncedDelay
{
namespace
{
constexpr double defaultBpm = 120.0;
constexpr double sixteenthNoteMsAtOneBpm = 15000.0;
constexpr double dottedFactor = 1.5;
constexpr double tripletFactor = 0.6666666666666666;
} // namespace

float computeDelayMs (std::optional<double> bpm, float noteDivision, int syncMode)
{
    if (! bpm.has_value())
        return fallbackDelayMs;

    const auto tempo = *bpm > 0.0 ? *bpm : defaultBpm;
    // At 120 bpm and a division of 4 this gives 500 ms; dotted makes it 750.
    auto ms = sixteenthNoteMsAtOneBpm / tempo * (double) noteDivision;

    if (syncMode == dotted)
        ms *= dottedFactor;
    else if (syncMode == triplet)
        ms *= tripletFactor;

    return (float) ms;
}
} // namespace TempoSyncedDelay
