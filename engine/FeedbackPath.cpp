#include "engine/FeedbackPath.h"

#include "engine/Saturation.h"
#include "engine/StereoDelayLine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float feedbackDrive = 0.2f;
constexpr float feedbackSmoothing = 0.3f;
} // namespace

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
        x = old + feedbackCrossfadeProgress * (x - old);
        feedbackCrossfadeProgress = std::min (feedbackCrossfadeProgress + feedbackCrossfadeStep, 1.0f);
    }

    return x;
}

bool FeedbackPath::saturate (float x, float feedback)
{
    // softClip alone would turn a blown-up read into silence and leave the filters that made it
    // broken for good; the caller clears them when this reports false.
    if (! std::isfinite (x))
    {
        lastFeedbackSample = 0.0f;
        return false;
    }

    const auto last = lastFeedbackSample;
    lastFeedbackSample = last + feedbackSmoothing * (softClip ((1.0f + feedbackDrive * feedback * feedback) * x) - last);
    return true;
}
