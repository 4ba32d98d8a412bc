/*
 * Drives a processor through prepare, render and release in various orders and checks what
 * survives each step. A render outside an activation must return its input, while prepare reports
 * the latency, starts the timer, picks an output layout that fits the bus and resets the loaded
 * profile. Some tests write processor fields directly to set up the state that the next prepare
 * has to deal with.
 */
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
// Counts only the change notices flagged as a latency change, so other notices do not disturb the
// expected count of one.
class LatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }

    int latencyChanges = 0;
};
} // namespace

TEST (EngineLifecycle, PrepareReportsTheLatencyOnceAndRunsTheTimerUntilRelease)
{
    ProcessorHarness host;
    LatencyListener listener;
    host->addListener (&listener);

    EXPECT_FALSE (host->isProcessorTimerRunning());
    host.prepare (48000.0, 512);
    EXPECT_EQ (host->getLatencySamples(), 2048);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_TRUE (host->isProcessorTimerRunning());

    // A second activation, with or without a release in between, tells the host nothing new.
    host.prepare (96000.0, 256);
    host->releaseResources();
    EXPECT_FALSE (host->isProcessorTimerRunning());
    host.prepare (44100.0, 1024);
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_TRUE (host->isProcessorTimerRunning());

    // The listener is destroyed before the host, being declared after it, so it has to be
    // unregistered first.
    host->removeListener (&listener);
}

TEST (EngineLifecycle, UnpreparedAndReleasedEnginesPassTheBufferThrough)
{
    ProcessorHarness host;
    const auto input = Signals::noise (2, 512, 5, 0.5f);

    // Before the first activation.
    auto output = host.render (input, 512);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            ASSERT_EQ (output.getSample (c, n), input.getSample (c, n));

    host.prepare (48000.0, 512);
    host.render (input);
    host->releaseResources();

    output = host.render (input, 512);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            ASSERT_EQ (output.getSample (c, n), input.getSample (c, n));

    // A later activation processes again.
    host.prepare (48000.0, 512);
    // Fully dry output must be silent for these 512 samples, fewer than the 2048 of reported
    // latency, whereas a pass-through would return the noise.
    host.set ("dryWet", 0.0f);
    output = host.render (input, 512);
    EXPECT_EQ (peakOf (output, 0), 0.0f);
}

TEST (EngineLifecycle, ARestoredFormatTooWideForTheBusIsReplacedByTheWidestThatFits)
{
    struct Case
    {
        int requested, width, used;
    };
    // Request 12 on 8 channels falls back to 6, 22 on 16 to 15 and 5 on 2 to 0; the other three
    // fit and are kept.
    for (const auto& c : { Case { 12, 8, 6 }, Case { 12, 12, 12 }, Case { 22, 16, 15 }, Case { 19, 16, 19 }, Case { 5, 2, 0 }, Case { 1, 2, 1 } })
    {
        ProcessorHarness host (c.width);
        host->configOutputFormat = c.requested;
        host.prepare (48000.0, 512);
        EXPECT_EQ (host->outputLayouts[(size_t) host->activeOutputLayout.load()].formatId, c.used) << c.requested << " on " << c.width;
    }
}

TEST (EngineLifecycle, TheLoadedHrtfProfileIsForgottenAtEveryActivation)
{
    ProcessorHarness host;
    host.prepare (48000.0, 512);
    host->loadedHrtfProfile = 3;
    host.prepare (44100.0, 512);
    EXPECT_EQ (host->loadedHrtfProfile, -1);
}

TEST (EngineLifecycle, AClearRequestedBeforeAnActivationIsCarriedOutAfterIt)
{
    ProcessorHarness host;
    host.set ("dryWet", 0.0f);
    host.prepare (48000.0, 512);
    host->clearRequested.store (true);
    host.prepare (48000.0, 512);

    // The buffer holds 1024 samples, two blocks of the prepared size, for the pending request to
    // be consumed in.
    juce::AudioBuffer<float> steady (2, 2 * 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (steady.getWritePointer (c), 0.5f, 2 * 512);
    host.render (steady);
    EXPECT_FALSE (host->clearRequested.load());
}
