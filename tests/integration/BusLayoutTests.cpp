#include "MorvaneHostFixture.h"

#include "support/Signals.h"

using BusLayouts = MorvaneHostFixture;

namespace
{
struct Layout
{
    int inputs;
    int outputs;
};

// Widths a DAW offers: stereo, 5.1, mono, 7.1.4, 9.1.6, the input bus switched off, and a
// mono or stereo input into a surround output.
const Layout acceptedLayouts[] = {
    { 2, 2 }, { 2, 6 }, { 1, 1 }, { 2, 12 }, { 2, 16 }, { 0, 2 }, { 0, 16 }, { 1, 16 }, { 2, 8 }, { 2, 10 },
};

constexpr int blocksPerLayout = 8;

// Far above anything twelve taps of half-scale noise can add up to, far below the values that
// uninitialised channel memory holds.
constexpr float maximumPlausiblePeak = 16.0f;
} // namespace

TEST_F (BusLayouts, DefaultIsStereoInAndNinePointOnePointSixOut)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);

    const auto* input = instance.getBus (true, 0);
    const auto* output = instance.getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::create9point1point6());
    EXPECT_EQ (plugin->getNumInputChannels(), 2);
    EXPECT_EQ (plugin->getNumOutputChannels(), 16);
}

TEST_F (BusLayouts, EveryNamedLayoutIsAcceptedAndProcessesFiniteAudio)
{
    for (const auto& layout : acceptedLayouts)
    {
        SCOPED_TRACE (juce::String (layout.inputs) + " in / " + juce::String (layout.outputs) + " out");

        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);

        ASSERT_TRUE (plugin->setChannelCounts (layout.inputs, layout.outputs));
        EXPECT_EQ (plugin->getNumInputChannels(), layout.inputs);
        EXPECT_EQ (plugin->getNumOutputChannels(), layout.outputs);
        ASSERT_TRUE (prepare (*plugin));

        const auto output = renderNoise (*plugin, blocksPerLayout);
        EXPECT_EQ (output.getNumChannels(), layout.outputs);
        EXPECT_TRUE (Signals::allFinite (output));
        EXPECT_LT (Signals::peak (output), maximumPlausiblePeak);
    }
}

// A track's width changes while the instance lives: release, new layout, prepare again.
TEST_F (BusLayouts, OneInstanceSurvivesChangingWidths)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto& layout : { Layout { 2, 16 }, Layout { 2, 2 }, Layout { 1, 6 }, Layout { 2, 16 } })
    {
        SCOPED_TRACE (juce::String (layout.inputs) + " in / " + juce::String (layout.outputs) + " out");

        ASSERT_TRUE (plugin->setChannelCounts (layout.inputs, layout.outputs));
        ASSERT_TRUE (prepare (*plugin));

        const auto output = renderNoise (*plugin, 4);
        EXPECT_TRUE (Signals::allFinite (output));
        EXPECT_LT (Signals::peak (output), maximumPlausiblePeak);
    }
}

// JUCE 7.0.5 gives discrete channel k the VST3 speaker bit k + 27 (modulo 64, by an oversized
// shift); from 38 channels the mask aliases named speakers, JUCE's host still sees its own mask
// come back, and the wrapper's channel copy then crashes. The host must refuse such a layout or
// stop before processing.
TEST_F (BusLayouts, WidthsTheSpeakerMaskCannotCarryAreNeverProcessed)
{
    for (const auto outputs : { 40, 50 })
    {
        SCOPED_TRACE (juce::String (outputs) + " outputs");

        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);

        if (plugin->setChannelCounts (2, outputs))
        {
            EXPECT_FALSE (plugin->prepare (sampleRate, blockSize, 0));
            EXPECT_FALSE (plugin->isPrepared());
            EXPECT_TRUE (plugin->getLastError().contains ("speaker arrangement")) << plugin->getLastError();
        }
    }
}
