#pragma once

#include "engine/Saturation.h"

#include <cmath>

class StereoDelayLine;

// The feedback loop of the delay: reads the mono mean of both lines one delay interval after the
// last active tap, crossfades that read over 1024 samples when the span changes, and keeps the
// saturated, gently low-passed sample that the next write feeds back. The global filters sit
// between readCrossfaded and saturate (the caller runs them). Audio thread only.
class FeedbackPath
{
public:
    static constexpr int crossfadeSamples = 1024;

    // No crossfade running, last sample 0.
    void reset();

    // A change of span: the read moves from oldSpan (delay intervals) to the new one.
    void restartCrossfade (float oldSpan);
    void finishCrossfade();
    bool isCrossfading() const { return feedbackCrossfadeProgress < 1.0f; }

    // The line's mono mean at span × delaySamples (clamped into the line), blended from the old
    // span while a crossfade runs; advances the crossfade by one sample.
    float readCrossfaded (const StereoDelayLine& line, float span, float delaySamples);

    // readCrossfaded for a whole block, read before any sample of it is written: reads[n] is what
    // readCrossfaded (line, spans[n], delaySamples[n]) gives once sample n is written. Possible
    // while every read lies far enough back that the block's writes do not reach it; otherwise
    // returns false and leaves reads and the crossfade alone. positions and oldReads: scratch of
    // numSamples floats each.
    bool readBlockAhead (const StereoDelayLine& line, const float* spans, const float* delaySamples, float* reads,
                         float* positions, float* oldReads, int numSamples);

    // Drives x by 1 + 0.2 × feedback², soft-clips it and moves the last sample 30 % toward it.
    // A non-finite x zeroes the last sample and returns false.
    bool saturate (float x, float feedback)
    {
        // softClip alone would turn a blown-up read into silence and leave the filters that made
        // it broken for good; the caller clears them when this reports false.
        if (! std::isfinite (x))
        {
            lastFeedbackSample = 0.0f;
            return false;
        }

        lastFeedbackSample = saturated (lastFeedbackSample, x, feedback);
        return true;
    }

    // saturate (xs[n], feedbacks[n]) for each sample in turn, the last sample as it stood before
    // sample n into lastSamples[n]. False when some x was not finite.
    bool saturateBlock (const float* xs, const float* feedbacks, float* lastSamples, int numSamples)
    {
        auto allFinite = true;
        auto last = lastFeedbackSample;
        for (int n = 0; n < numSamples; ++n)
        {
            lastSamples[n] = last;
            const auto finite = std::isfinite (xs[n]);
            last = finite ? saturated (last, xs[n], feedbacks[n]) : 0.0f;
            allFinite = allFinite && finite;
        }
        lastFeedbackSample = last;
        return allFinite;
    }

    float getLastFeedbackSample() const { return lastFeedbackSample; }
    void clearLastFeedbackSample() { lastFeedbackSample = 0.0f; }

private:
    static float saturated (float last, float x, float feedback)
    {
        return last + feedbackSmoothing * (softClip ((1.0f + feedbackDrive * feedback * feedback) * x) - last);
    }

    float lastFeedbackSample = 0.0f;
    float feedbackCrossfadeOldSpan = 1.0f;
    float feedbackCrossfadeProgress = 1.0f;
    static constexpr float feedbackCrossfadeStep = 1.0f / (float) crossfadeSamples;
    static constexpr float feedbackDrive = 0.2f;
    static constexpr float feedbackSmoothing = 0.3f;
};
