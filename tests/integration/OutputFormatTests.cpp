#include "HostedPluginState.h"
#include "MorvaneHostFixture.h"
#include "support/OutputFormatExpectations.h"
#include "support/PluginStateHelpers.h"
#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <algorithm>
#include <map>
#include <vector>

// Every output format as a DAW reaches it: the format and the algorithm restored from a state
// blob through the VST3 wrapper, applied when the host prepares the instance with its bus.
using HostOutputFormats = MorvaneHostFixture;

namespace
{
using OutputFormatExpectations::formatUsedOn;
using OutputFormatExpectations::lfeChannelOf;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int numBlocks = 9;
// The four default taps echo at 10, 20, 30 and 40 ms plus the taps' 2047-sample lag: all of
// them sound in the last block, which is the one measured.
constexpr double delayMs = 10.0;
constexpr int measuredFrom = (numBlocks - 1) * block;

// No bus of 25, 36 or 49 channels passes JUCE 7.0.5's VST3 wrapper safely (such widths are
// refused or crash inside it), so the ambisonic orders 4 to 6 are heard through it only on the
// narrower buses, where they fall back.
constexpr int widestBus = 16;
constexpr int nineOneSixAtmos = 15;

// A bus of `width` channels as a DAW offers it. The wrapper refuses nine discrete channels, so
// the nine of 2nd-order ambisonics come as the ambisonic set.
constexpr int secondOrderAmbisonicChannels = 9;

juce::AudioChannelSet busOf (int width)
{
    return width == secondOrderAmbisonicChannels ? juce::AudioChannelSet::ambisonic (2) : HostedPlugin::channelSetFor (width);
}

// The format in use on the buses tested here: on the widest bus an ambisonic order above 3
// becomes the widest speaker layout that fits.
int formatUsedOnBus (int requested, int width)
{
    if (width == widestBus && outputFormats[(size_t) requested].channels > width)
        return nineOneSixAtmos;
    return formatUsedOn (requested, width);
}

// One algorithm per format, taking turns through the seven speaker algorithms and picking a
// stereo mode for Stereo.
int algorithmFor (int format)
{
    constexpr int firstStereoMode = 7;
    return outputFormats[(size_t) format].isStereo ? firstStereoMode + 1 : format % firstStereoMode;
}

// The widths a format is heard on: its own (where the wrapper can carry it), the widest bus,
// stereo and mono.
std::vector<int> widthsFor (int format)
{
    std::vector<int> widths;
    for (const auto width : { outputFormats[(size_t) format].channels, widestBus, 2, 1 })
        if (width <= widestBus && std::find (widths.begin(), widths.end(), width) == widths.end())
            widths.push_back (width);
    return widths;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, measuredFrom, buffer.getNumSamples() - measuredFrom);
}
} // namespace

TEST_F (HostOutputFormats, EveryFormatWritesOnlyItsChannelsAndFeedsTheLfeOnlyLowFrequencies)
{
    // One instance per bus width, prepared again for each format, as a host re-activates it.
    std::map<int, std::unique_ptr<HostedPlugin>> instances;

    for (int format = 0; format < numOutputFormats; ++format)
    {
        for (const auto width : widthsFor (format))
        {
            SCOPED_TRACE (juce::String (outputFormats[(size_t) format].name) + " on " + juce::String (width) + " channels");

            auto& plugin = instances[width];
            if (plugin == nullptr)
            {
                plugin = createInstance();
                ASSERT_NE (plugin, nullptr);
                ASSERT_TRUE (plugin->setMainBuses (juce::AudioChannelSet::stereo(), busOf (width)));
            }

            // The wet signal alone, so that every sample heard went through the format's path.
            HostedPluginState::restorePluginStateXml (
                *plugin, *PluginStateHelpers::makeStateXml (23, { { "delayTime", delayMs }, { "dryWet", 1.0 } },
                                                            { { "configOutputFormat", format },
                                                              { "configAlgorithm", algorithmFor (format) } }));
            ASSERT_TRUE (plugin->prepare (rate, block, 0)) << plugin->getLastError();

            // A 6 kHz tone: the LFE's 120 Hz low-pass leaves next to nothing of it.
            HostPlayHead playHead;
            playHead.setSampleRate (rate);
            const auto output = OfflineRenderer::render (*plugin, Signals::sine (2, numBlocks * block, 6000.0, rate, 0.25f),
                                                         playHead, { block, 0 });
            ASSERT_EQ (output.getNumChannels(), width);
            ASSERT_TRUE (Signals::allFinite (output));

            const auto used = formatUsedOnBus (format, width);
            const auto usedChannels = std::min (width, outputFormats[(size_t) used].channels);
            const auto lfe = lfeChannelOf (used);
            float loudest = 0.0f;
            float loudestBeyondTheFirstTwo = 0.0f;

            for (int c = 0; c < width; ++c)
            {
                const auto peak = peakOf (output, c);
                if (c >= usedChannels)
                    EXPECT_EQ (peak, 0.0f) << "channel " << c;
                else if (c != lfe)
                    loudest = std::max (loudest, peak);

                if (c >= 2 && c != lfe)
                    loudestBeyondTheFirstTwo = std::max (loudestBeyondTheFirstTwo, peak);
            }
            EXPECT_GT (loudest, 0.01f);

            // The restored format took effect: a format wider than two channels puts echoes
            // beyond the first two, which Binaural and Stereo never do.
            if (usedChannels > 2)
                EXPECT_GT (loudestBeyondTheFirstTwo, 0.01f);

            if (lfe >= 0 && lfe < width)
            {
                const auto lfePeak = peakOf (output, lfe);
                EXPECT_GT (lfePeak, 0.0f);
                EXPECT_LT (lfePeak, 1.0e-2f * loudest);
            }
        }
    }
}
