#include "HostedPluginState.h"
#include "MorvaneHostFixture.h"
#include "support/MessagePump.h"
#include "support/PluginStateHelpers.h"
#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <functional>
#include <vector>

using HostSwitches = MorvaneHostFixture;

namespace
{
struct Switch
{
    juce::String name, identifier;
};

// The host parameters that are on/off switches: the three switched globals, "Filter On" (a float
// stepped to 0 or 1) and the twelve "Tap NN On". A switch's saved value is its normalised value.
std::vector<Switch> allSwitches()
{
    std::vector<Switch> switches { { "Delay Sync", "tempoSync" },
                                   { "Air Absorption", "airAbsorption" },
                                   { "Wobble On", "wobbleEnabled" },
                                   { "Filter On", "filterEnabled" } };
    for (int object = 1; object <= MorvaneHostFixture::numObjects; ++object)
        switches.push_back ({ "Tap " + juce::String (object).paddedLeft ('0', 2) + " On",
                              "object" + juce::String (object) + "_enabled" });
    return switches;
}

// The parameters a validating host sets at random: the automatable ones except the wrapper's bypass.
juce::Array<juce::AudioProcessorParameter*> randomisable (HostedPlugin& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    const auto& parameters = plugin.getInstance().getParameters();
    for (int index = 0; index < MorvaneHostFixture::numPluginParameters; ++index)
        if (parameters[index]->isAutomatable())
            result.add (parameters[index]);
    return result;
}

void setRandomValues (HostedPlugin& plugin, juce::Random& random)
{
    for (auto* parameter : randomisable (plugin))
        parameter->setValue (random.nextFloat());
}

// pluginval processes with no transport running; a playing transport would hand the parameters
// that the host sets to the next block only.
void processStopped (HostedPlugin& plugin)
{
    constexpr int numBlocks = 8;
    const auto input = Signals::noise (plugin.getNumInputChannels(), numBlocks * MorvaneHostFixture::blockSize, 3, 0.5f);
    HostPlayHead playHead;
    playHead.setSampleRate (MorvaneHostFixture::sampleRate);
    playHead.setPlaying (false);
    OfflineRenderer::render (plugin, input, playHead, { MorvaneHostFixture::blockSize, 0 });
}

// pluginval runs its checks on a thread of their own while the message thread keeps going: the
// plug-in's and the host's timers fire between two checks.
constexpr int messageThreadMs = 20;

// What pluginval's "Plugin state restoration" check does: read the state, set every parameter at
// random, restore the state, then expect the parameters back and the same state read again. A
// switch must come back as the value the state holds, exactly: a host that had set it between 0
// and 1 before the state was read has its own value, which no restore brings back.
void checkStateRestoration (HostedPlugin& plugin, juce::Random& random, const std::vector<Switch>& switches)
{
    const auto original = plugin.getState();
    const auto saved = HostedPluginState::pluginStateXmlOf (plugin);
    ASSERT_NE (saved, nullptr);

    setRandomValues (plugin, random);
    plugin.setState (original);

    auto savedValues = PluginStateHelpers::parameterValuesOf (*saved);
    for (const auto& onOff : switches)
        EXPECT_EQ (plugin.findParameter (onOff.name)->getValue(), (float) savedValues[onOff.identifier]) << onOff.name;
    EXPECT_TRUE (plugin.getState() == original) << "the state read back differs from the one restored";
}
} // namespace

// pluginval --strictness-level 10 --randomise: its checks run in a seeded random order on one
// instance, so the state restoration check meets whatever the checks before it left (switches a
// host set between 0 and 1, a restore just done). Here the other checks are reduced to what they do
// to parameters and state.
TEST_F (HostSwitches, StateRestorationHoldsInAnyOrderOfChecks)
{
    const auto switches = allSwitches();

    for (const juce::int64 seed : { 1, 7, 42, 1234, 99999 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (prepare (*plugin));
        for (const auto& onOff : switches)
            ASSERT_NE (plugin->findParameter (onOff.name), nullptr) << onOff.name;

        juce::Random random (seed);
        const std::vector<std::pair<const char*, std::function<void()>>> checks = {
            { "parameters", [&] { setRandomValues (*plugin, random); } },
            { "plugin state", [&] {
                 const auto state = plugin->getState();
                 setRandomValues (*plugin, random);
                 plugin->setState (state);
             } },
            { "processing", [&] { processStopped (*plugin); } },
            { "state restoration", [&] { checkStateRestoration (*plugin, random, switches); } },
        };

        std::vector<size_t> order;
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < checks.size(); ++i)
                order.push_back (i);
        for (auto i = order.size() - 1; i > 0; --i)
            std::swap (order[i], order[(size_t) random.nextInt ((int) i + 1)]);

        // After a restore the host holds what the state holds; a host's own value in between
        // (from the random values) lasts only until the next restore.
        for (const auto index : order)
        {
            SCOPED_TRACE (checks[index].first);
            checks[index].second();
            MessagePump::runFor (messageThreadMs);
        }
    }
}
