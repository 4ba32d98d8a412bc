/*
 * Reads the delayed signal for the feedback loop and blends from an old span to a new one after a
 * change. restartCrossfade sets the progress to 0, and both readers advance it per sample until it
 * reaches 1, so a crossfade may pass from one to the other between blocks. When readBlockAhead
 * returns false nothing has advanced, and readCrossfaded can still do the block sample by sample.
 */
#include "engine/FeedbackPath.h"

#include "engine/StereoDelayLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

void FeedbackPath::reset()
{
    lastFeedbackSample = 0.0f;
    finishCrossfade();
}

void FeedbackPath::restartCrossfade (float oldSpan)
{
    feedbackCrossfadeOldSpan = oldSpan;
    feedbackCrossfadeProgress = 0.0f;
}

void FeedbackPath::finishCrossfade()
{
    feedbackCrossfadeProgress = 1.0f;
}

float FeedbackPath::readCrossfaded (const StereoDelayLine& line, float span, float delaySamples)
{
    auto x = line.readDelayLineMono (line.clampPosition (span * delaySamples));

    if (feedbackCrossfadeProgress < 1.0f)
    {
        const auto old = line.readDelayLineMono (line.clampPosition (feedbackCrossfadeOldSpan * delaySamples));
        // The first blended sample is wholly the old read. 1/1024 is exact in float, so 1024 steps
        // end at exactly 1.
        x = old + feedbackCrossfadeProgress * (x - old);
        feedbackCrossfadeProgress = std::min (feedbackCrossfadeProgress + feedbackCrossfadeStep, 1.0f);
    }

    return x;
}

bool FeedbackPath::readBlockAhead (const StereoDelayLine& line, const float* spans, const float* delaySamples, float* reads,
                                   float* positions, float* oldReads, int numSamples)
{
    // Read n before writing lies at least the margin behind sample n's newest sample.
    const auto spanPositions = [&] (float* out, auto spanAt) {
        auto nearest = std::numeric_limits<float>::max();
        for (int n = 0; n < numSamples; ++n)
        {
            out[n] = line.clampPosition (spanAt (n) * delaySamples[n]);
            // Position 100 at sample 60 leaves 40 to hold against the margin.
            nearest = std::min (nearest, out[n] - (float) n);
        }
        return nearest >= StereoDelayLine::readAheadMargin;
    };

    const auto crossfading = isCrossfading();
    if (! spanPositions (positions, [spans] (int n) { return spans[n]; }))
        return false;
    // oldReads holds the old span's positions for now. Both checks come before the first read, so
    // a refusal changes neither reads nor progress.
    if (crossfading && ! spanPositions (oldReads, [this] (int) { return feedbackCrossfadeOldSpan; }))
        return false;

    line.readBlockBeforeWriting (StereoDelayLine::ReadChannel::mono, positions, reads, numSamples);
    if (! crossfading)
        return true;

    // Frees oldReads to receive the samples read at those positions.
    std::copy_n (oldReads, numSamples, positions);
    line.readBlockBeforeWriting (StereoDelayLine::ReadChannel::mono, positions, oldReads, numSamples);
    for (int n = 0; n < numSamples && feedbackCrossfadeProgress < 1.0f; ++n)
    {
        reads[n] = oldReads[n] + feedbackCrossfadeProgress * (reads[n] - oldReads[n]);
        feedbackCrossfadeProgress = std::min (feedbackCrossfadeProgress + feedbackCrossfadeStep, 1.0f);
    }
    return true;
}
