/*
 * Checks that an output format and its algorithm come back together through undo, redo or a state
 * restore. The first test takes a host from Stereo to 7.1, brings one of the two setups back and
 * compares its sound with that of a fresh host prepared in the expected setup. The second restores
 * into a host that is not prepared, where the layout has to wait for prepare. The third feeds
 * format and algorithm pairs straight to keepAlgorithmInOutputClass, the correction that the other
 * two expect to change nothing.
 */
#include "support/PluginStateHelpers.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include "engine/OutputFormatTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using PluginStateHelpers::restoreState;
using PluginStateHelpers::saveState;

constexpr int stereo = OutputFormatIds::stereo;
constexpr int surround71 = 6;
// The two ends of the stereo range: an algorithm from outside falls to the first, so the last one
// shows whether a correction took place.
constexpr int blumlein = AlgorithmIds::lastStereoMode;
constexpr int equalPower = AlgorithmIds::firstStereoMode;
constexpr int busWidth = 16;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One object to the front left, short echoes.
void setSound (ProcessorHarness& host)
{
    host.set ("delayTime", 10.0f);
    host.enableOnly ({ 0 });
    host.setObject (0, "azimuth", 50.0f);
    host.setObject (0, "elevation", 0.0f);
    host.setObject (0, "distance", 0.3f);
}

juce::AudioBuffer<float> renderImpulse (ProcessorHarness& host)
{
    // The host under test and the reference both render through here, so equal input lets their
    // outputs be compared sample by sample.
    return host.render (Signals::impulse (2, 16 * blockSize, 10, 0.5f));
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The loops take their bounds from a, so b needs at least as many channels and samples. An
    // empty a gives 0.
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (a.getSample (c, n) - b.getSample (c, n)));
    return largest;
}

// What a fresh instance set to the format and algorithm at once renders.
juce::AudioBuffer<float> referenceRender (int formatId, int algorithm)
{
    ProcessorHarness host (busWidth);
    setSound (host);
    // Both settings are in place before prepare, so this render has no format change behind it.
    host->configOutputFormat = formatId;
    host->configAlgorithm = algorithm;
    host.prepare (sampleRate, blockSize);
    return renderImpulse (host);
}

int activeFormat (ProcessorHarness& host)
{
    // Reads the layout in use rather than configOutputFormat, because a restored format can still
    // be waiting for prepare.
    return host->outputLayouts[(size_t) host->activeOutputLayout.load()].formatId;
}

// The editor's way to another format: applied at once, the algorithm brought into its class.
void chooseFormat (ProcessorHarness& host, int formatId, int algorithm, const char* step)
{
    host->configOutputFormat = formatId;
    host->applyOutputFormat (formatId);
    host->configAlgorithm = algorithm;
    // Pushed last, so that the snapshot holds the new format together with its algorithm and one
    // undo takes both back.
    host->pushConfigSnapshot (step);
}

TEST (RestoredOutputFormat, UndoRedoAndARestoreKeepTheAlgorithmTheyBringBack)
{
    struct Case
    {
        const char* what;
        // From Stereo with Blumlein and then 7.1 with VBAP, brings one of them back.
        std::function<void (ProcessorHarness&, const juce::MemoryBlock& stereoState)> bringBack;
        int formatId;
        int algorithm;
        // What the class's clamp would make of an algorithm judged against the old format.
        int clampedAlgorithm;
    };

    // The undo row shows where a wrong order ends: Blumlein judged while 7.1 is still in use
    // becomes constantPower, and that judged against Stereo becomes equalPower, the row's
    // clampedAlgorithm.
    const Case cases[] = {
        { "undo", [] (ProcessorHarness& host, const juce::MemoryBlock&) { host->undo(); }, stereo, blumlein, equalPower },
        { "redo",
          [] (ProcessorHarness& host, const juce::MemoryBlock&) {
              host->undo();
              // The editor's tick between the two steps.
              host->keepAlgorithmInOutputClass();
              host->redo();
          },
          surround71, AlgorithmIds::vbap, AlgorithmIds::constantPower },
        { "state restore", [] (ProcessorHarness& host, const juce::MemoryBlock& state) { restoreState (*host, state); },
          stereo, blumlein, equalPower },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness host (busWidth);
        setSound (host);
        host->configOutputFormat = stereo;
        host->configAlgorithm = blumlein;
        host.prepare (sampleRate, blockSize);
        // Gives undo a setup to return to; chooseFormat pushes the second snapshot.
        host->pushConfigSnapshot ("Start");
        const auto stereoState = saveState (*host);

        chooseFormat (host, surround71, AlgorithmIds::vbap, "Change Output");
        // Had the switch to 7.1 not happened, the rows that expect Stereo would pass without
        // bringing anything back.
        ASSERT_EQ (activeFormat (host), surround71);

        c.bringBack (host, stereoState);

        // Read before anything is rendered, so the step itself must have switched the layout.
        EXPECT_EQ (activeFormat (host), c.formatId);
        // The editor's next tick leaves the algorithm alone.
        EXPECT_EQ (host->keepAlgorithmInOutputClass(), c.algorithm);
        EXPECT_EQ (host->configAlgorithm.load(), c.algorithm);

        const auto rendered = renderImpulse (host);
        // The allowed 1e-6 lies a thousand times below the 1e-3 by which the two algorithms must
        // differ, so the wrong one cannot pass.
        const auto expected = referenceRender (c.formatId, c.algorithm);
        EXPECT_LT (largestDifference (rendered, expected), 1.0e-6f);
        // The comparison tells the two algorithms apart.
        EXPECT_GT (largestDifference (expected, referenceRender (c.formatId, c.clampedAlgorithm)), 1.0e-3f);
    }
}

TEST (RestoredOutputFormat, BeforeTheFirstPrepareTheRestoredFormatWaitsForIt)
{
    ProcessorHarness source (busWidth);
    source->configOutputFormat = surround71;
    source->configAlgorithm = AlgorithmIds::vbap;
    const auto state = saveState (*source);

    // Not prepared, the bus width is not known yet: nothing is built for a guessed one.
    ProcessorHarness host (busWidth);
    restoreState (*host, state);
    EXPECT_EQ (activeFormat (host), OutputFormatIds::binaural);
    // The binaural layout is in use here, yet the restored algorithm must survive the editor's
    // tick until prepare brings its format.
    EXPECT_EQ (host->keepAlgorithmInOutputClass(), AlgorithmIds::vbap);

    host.prepare (sampleRate, blockSize);
    EXPECT_EQ (activeFormat (host), surround71);
    EXPECT_EQ (host->keepAlgorithmInOutputClass(), AlgorithmIds::vbap);
}

TEST (RestoredOutputFormat, TheAlgorithmIsKeptInTheClassOfTheFormatInUse)
{
    struct Case
    {
        int formatId;
        int algorithm;
        int expected;
    };

    const Case cases[] = {
        { stereo, AlgorithmIds::constantPower, equalPower },
        { stereo, AlgorithmIds::ambisonics, equalPower },
        { stereo, blumlein, blumlein },
        { surround71, blumlein, AlgorithmIds::constantPower },
        { surround71, equalPower, AlgorithmIds::constantPower },
        { surround71, AlgorithmIds::vbip, AlgorithmIds::vbip },
        { OutputFormatIds::binaural, AlgorithmIds::knn, AlgorithmIds::knn },
        { OutputFormatIds::firstAmbisonic, blumlein, blumlein },
    };

    // One host serves all rows, so each row starts from the format and algorithm the previous one
    // left.
    ProcessorHarness host (busWidth);
    host.prepare (sampleRate, blockSize);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.formatId) + ", algorithm " + juce::String (c.algorithm));
        // The format goes first and the algorithm is written after it, so that the call below
        // meets the row's algorithm unchanged.
        host->applyOutputFormat (c.formatId);
        host->configAlgorithm = c.algorithm;
        // Cleared after the setup, so that a flag found set below could come only from the
        // correction, which must not count as a user's change.
        host->settingsDirty = false;

        EXPECT_EQ (host->keepAlgorithmInOutputClass(), c.expected);
        EXPECT_EQ (host->configAlgorithm.load(), c.expected);
        EXPECT_FALSE (host->settingsDirty.load());
    }
}
} // namespace
