/*
 * Delays a stereo signal through a ring whose current slot is first read, then overwritten, so it
 * gives back what it took one lap earlier.
 */
#include "engine/DryDelay.h"

void DryDelay::reset()
{
    dryRingLeft.fill (0.0f);
    dryRingRight.fill (0.0f);
    dryRingIndex = 0;
}

void DryDelay::process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
    {
        const auto k = (std::size_t) dryRingIndex;
        outputLeft[n] = dryRingLeft[k];
        outputRight[n] = dryRingRight[k];
        dryRingLeft[k] = inputLeft[n];
        dryRingRight[k] = inputRight[n];
        // The mask takes the index from 2047 back to 0.
        dryRingIndex = (dryRingIndex + 1) & (delaySamples - 1);
    }
}
