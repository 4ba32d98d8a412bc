#include "MorvaneHostFixture.h"
#include "support/MessagePump.h"
#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <functional>
#include <map>

using HostSwitches = MorvaneHostFixture;

namespace
{
// The host parameters that are on/off switches: the twelve "Tap NN On", the three switched globals
// and "Filter On", a float stepped to 0 or 1.
juce::StringArray switchNames()
{
    juce::StringArray names { "Delay Sync", "Air Absorption", "Wobble On", "Filter On" };
    for (int object = 1; object <= MorvaneHostFixture::numObjects; ++object)
        names.add ("Tap " + juce::String (object).paddedLeft ('0', 2) + " On");
    return names;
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

double sumOfValues (HostedPlugin& plugin)
{
    double sum = 0.0;
    for (auto* parameter : randomisable (plugin))
        sum += parameter->getValue();
    return sum;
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
constexpr int messageThreadMs = 60;

// What pluginval's "Plugin state restoration" check does: read the state and the parameters, set
// every parameter at random, restore the state, then expect the parameters back (their sum within
// 0.1) and the same state read again.
void checkStateRestoration (HostedPlugin& plugin, juce::Random& random, const juce::StringArray& switches)
{
    const auto original = plugin.getState();
    const auto originalSum = sumOfValues (plugin);
    std::map<juce::String, float> originalSwitches;
    for (const auto& name : switches)
        originalSwitches[name] = plugin.findParameter (name)->getValue();

    setRandomValues (plugin, random);
    plugin.setState (original);

    EXPECT_NEAR (sumOfValues (plugin), originalSum, 0.1) << "parameters not restored";
    for (const auto& name : switches)
        EXPECT_EQ (plugin.findParameter (name)->getValue(), originalSwitches[name]) << name;
    EXPECT_TRUE (plugin.getState() == original) << "the state read back differs from the one restored";
}
} // namespace

// pluginval --strictness-level 10 --randomise: its checks run in a seeded random order on one
// instance, so the state restoration check meets whatever the checks before it left. Here the
// other checks are reduced to what they do to parameters and state.
TEST_F (HostSwitches, StateRestorationHoldsInAnyOrderOfChecks)
{
    const auto switches = switchNames();

    for (const juce::int64 seed : { 1, 7, 42, 1234, 99999 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (prepare (*plugin));
        for (const auto& name : switches)
            ASSERT_NE (plugin->findParameter (name), nullptr) << name;

        juce::Random random (seed);
        const std::vector<std::pair<const char*, std::function<void()>>> checks = {
            { "parameters", [&] { setRandomValues (*plugin, random); } },
            { "plugin state", [&] { plugin->setState (plugin->getState()); } },
            { "processing", [&] { processStopped (*plugin); } },
            { "state restoration", [&] { checkStateRestoration (*plugin, random, switches); } },
        };

        std::vector<size_t> order;
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < checks.size(); ++i)
                order.push_back (i);
        for (auto i = order.size() - 1; i > 0; --i)
            std::swap (order[i], order[(size_t) random.nextInt ((int) i + 1)]);

        for (const auto index : order)
        {
            SCOPED_TRACE (checks[index].first);
            checks[index].second();
            MessagePump::runFor (messageThreadMs);

            for (const auto& name : switches)
            {
                const auto value = plugin->findParameter (name)->getValue();
                EXPECT_TRUE (value == 0.0f || value == 1.0f) << name << " reports " << value;
            }
        }
    }
}
