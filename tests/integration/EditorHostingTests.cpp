/*
 * Opens the plug-in's editor through the host code and checks the captured picture. The first test
 * does so twice while a second thread keeps processing noise, then checks that the audio never
 * stalled, stayed finite and goes on after the windows are gone. The second test writes a capture
 * to disk and reads it back. Both are skipped without a display.
 */
#include "MorvaneHostFixture.h"

#include "support/Signals.h"
#include "tools/host/EditorSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// Feeds noise through a prepared instance on a thread of its own, as a DAW's audio thread does
// while the user opens and closes the window.
class AudioThread
{
public:
    // The thread starts in the constructor body, when all the members it reads, running among
    // them, are initialised.
    explicit AudioThread (HostedPlugin& pluginToRun) : plugin (pluginToRun)
    {
        worker = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    // Can be called more than once: after the first join the thread is no longer joinable, so the
    // destructor's call does nothing further.
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    std::atomic<int> blocks { 0 };
    // Only ever goes from true to false, so one bad sample in any block is still visible at the
    // end.
    std::atomic<bool> finite { true };

private:
    void run()
    {
        // Input and output share one buffer, so it needs the larger count: 2 in and 16 out take 16
        // channels.
        const auto width = juce::jmax (plugin.getNumInputChannels(), plugin.getNumOutputChannels());
        juce::AudioBuffer<float> buffer (width, MorvaneHostFixture::blockSize);
        const auto noise = Signals::noise (2, MorvaneHostFixture::blockSize, 3, 0.5f);
        while (running)
        {
            // The buffer still holds the previous block's output, which would otherwise be fed
            // back as input.
            buffer.clear();
            // The noise has two channels, so wider inputs stay silent beyond the second and a mono
            // input takes just the first.
            for (int channel = 0; channel < juce::jmin (2, plugin.getNumInputChannels()); ++channel)
                buffer.copyFrom (channel, 0, noise, channel, 0, MorvaneHostFixture::blockSize);
            plugin.processBlock (buffer);
            for (int channel = 0; channel < plugin.getNumOutputChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        finite = false;
            ++blocks;
            // The pause keeps the loop from taking a whole core; blocks are not paced to the
            // sample rate.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    HostedPlugin& plugin;
    std::atomic<bool> running { true };
    std::thread worker;
};

// Compares red, green and blue only; alpha is left out.
bool near (juce::Colour actual, juce::Colour expected)
{
    constexpr int tolerance = 3;
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Pixels that differ from the first one; a window that showed nothing has none.
int pixelsUnlikeTheFirst (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) != first ? 1 : 0;
    return count;
}
} // namespace

using EditorHosting = MorvaneHostFixture;

TEST_F (EditorHosting, OpensPaintsAndClosesThroughTheVst3ViewWhileAudioRuns)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (prepare (*plugin));

    // Declared after plugin, so it is destroyed first: when an assertion leaves the test early,
    // the thread is joined before the instance goes away.
    AudioThread audio (*plugin);

    // The second round shows that the editor can be opened again after it was closed.
    for (int opening = 0; opening < 2; ++opening)
    {
        // Read before the capture, so that the check at the end of the round covers only blocks
        // finished since then.
        const auto blocksBefore = audio.blocks.load();
        juce::String error;
        EditorSnapshot::Settings settings;
        settings.settleMs = 300;
        const auto image = EditorSnapshot::capture (*plugin, settings, error);
        ASSERT_TRUE (image.has_value()) << error;

        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 820, 580));
        // More than one pixel in a hundred must differ: at 820 by 580 that is over 4756 of 475600.
        EXPECT_GT (pixelsUnlikeTheFirst (*image), image->getWidth() * image->getHeight() / 100) << "nothing was drawn";
        // The plug-in's own window, not a generic one: its header band and its right column.
        EXPECT_TRUE (near (image->getPixelAt (200, 4), juce::Colour (0xff06090fu))) << image->getPixelAt (200, 4).toString();
        EXPECT_TRUE (near (image->getPixelAt (565, 300), juce::Colour (0xff0a0d12u))) << image->getPixelAt (565, 300).toString();
        EXPECT_GT (audio.blocks.load(), blocksBefore) << "the audio thread stalled while the editor was open";
    }

    // No editor may be left registered with the processor once the captures are done.
    EXPECT_EQ (plugin->getInstance().getActiveEditor(), nullptr);

    // The thread has to end before renderNoise uses the same instance from this one, and before
    // finite is read as the final verdict.
    audio.stop();
    EXPECT_TRUE (audio.finite.load());

    // Still processing after the windows are gone.
    const auto output = renderNoise (*plugin, 8);
    EXPECT_GT (Signals::peak (output), 0.0f);
}

TEST_F (EditorHosting, ASnapshotIsWrittenAsAPngOfTheEditorsSize)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (prepare (*plugin));

    juce::String error;
    const auto image = EditorSnapshot::capture (*plugin, {}, error);
    ASSERT_TRUE (image.has_value()) << error;

    // The temporary file is deleted when this object goes out of scope.
    const juce::TemporaryFile file (".png");
    ASSERT_TRUE (EditorSnapshot::writePng (*image, file.getFile(), error)) << error;
    const auto read = juce::ImageFileFormat::loadFrom (file.getFile());
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getBounds(), image->getBounds());
    // PNG is lossless, so the centre pixel must match exactly, with no tolerance.
    EXPECT_EQ (read.getPixelAt (image->getWidth() / 2, image->getHeight() / 2),
               image->getPixelAt (image->getWidth() / 2, image->getHeight() / 2));
}
