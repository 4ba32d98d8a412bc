#include "MorvaneHostFixture.h"

#include "tools/host/Vst3ComponentProbe.h"

using PluginIdentity = MorvaneHostFixture;

TEST_F (PluginIdentity, FactoryDescribesAnFxNamedMorvaneByTarnwick)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getInstance().getPluginDescription();
    EXPECT_EQ (description.name, "Morvane v1.0.0");
    EXPECT_EQ (description.manufacturerName, "Tarnwick");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_NE (description.uniqueId, 0);
    EXPECT_EQ (plugin->getInstance().getName(), "Morvane v1.0.0");
}

TEST_F (PluginIdentity, HasNoMidiBuses)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    EXPECT_FALSE (plugin->getInstance().acceptsMidi());
    EXPECT_FALSE (plugin->getInstance().producesMidi());
    EXPECT_FALSE (plugin->getInstance().isMidiEffect());
}

// The latency reaches JUCE's host through an asynchronous restart request, so the host's figure
// is awaited; the component's own figure is read directly.
TEST_F (PluginIdentity, ReportsItsLatencyAndTailOncePrepared)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto rate : { 44100.0, 96000.0 })
    {
        ASSERT_TRUE (plugin->prepare (rate, blockSize)) << plugin->getLastError();

        EXPECT_TRUE (PluginHost::dispatchMessagesUntil (
            [&] { return plugin->getInstance().getLatencySamples() == reportedLatencySamples; }, 2000))
            << "host latency " << plugin->getInstance().getLatencySamples() << " at " << rate << " Hz";
        EXPECT_DOUBLE_EQ (plugin->getInstance().getTailLengthSeconds(), 24.0) << rate << " Hz";

        const auto component = Vst3ComponentProbe::probe (plugin->getInstance());
        ASSERT_TRUE (component.has_value());
        EXPECT_EQ (component->latencySamples, reportedLatencySamples);
        EXPECT_EQ (component->tailSamples, (juce::int64) (24.0 * rate));

        plugin->release();
    }
}

// JUCE's host lists programs only through a program-change parameter, which the wrapper adds
// for more than one program, so the one program is read from the component's unit information.
TEST_F (PluginIdentity, OffersOneProgramNamedDefault)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    const auto component = Vst3ComponentProbe::probe (plugin->getInstance());
    ASSERT_TRUE (component.has_value());
    ASSERT_EQ (component->programLists.size(), 1);
    EXPECT_EQ (component->programLists[0].programNames, juce::StringArray { "Default" });
}
