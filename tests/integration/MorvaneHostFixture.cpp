/*
 * Implements the fixture on top of one plug-in host shared by the whole test program. A global
 * test environment starts JUCE and creates the host before the first test, and createInstance then
 * loads each plug-in through it. The remaining helpers work on an instance the caller owns.
 */
#include "MorvaneHostFixture.h"

#include "support/Signals.h"
#include "tools/host/OfflineRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The message manager must outlive every hosted instance, and the bundle's module stays loaded
// between tests, so both belong to the test program rather than to one test.
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        host = std::make_unique<PluginHost>();
    }

    void TearDown() override
    {
        // The host goes first, while JUCE is still initialised; the reverse order would destroy it
        // without a message manager.
        host.reset();
        initialiser.reset();
    }

    static PluginHost& getHost()
    {
        jassert (host != nullptr);
        return *host;
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    static inline std::unique_ptr<PluginHost> host;
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment, so nothing here may delete it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostEnvironment());

constexpr juce::int64 noiseSeed = 7;
constexpr float noiseAmplitude = 0.5f;
} // namespace

std::unique_ptr<HostedPlugin> MorvaneHostFixture::createInstance()
{
    juce::String error;
    auto plugin = HostEnvironment::getHost().createInstance (juce::File (MORVANE_VST3_PATH), sampleRate, blockSize, error);
    // EXPECT records the failure but does not stop the test, so a null pointer can be returned and
    // callers must check it before use.
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::String MorvaneHostFixture::vstParameterIdOf (const juce::String& identifier)
{
    // The mask clears the top bit of the hash: a hash of -1 becomes 2147483647.
    return juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* MorvaneHostFixture::findParameterByIdentifier (HostedPlugin& plugin, const juce::String& identifier)
{
    const auto vstId = vstParameterIdOf (identifier);

    for (auto* parameter : plugin.getInstance().getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == vstId)
            return parameter;

    return nullptr;
}

bool MorvaneHostFixture::prepare (HostedPlugin& plugin)
{
    const auto prepared = plugin.prepare (sampleRate, blockSize, 0);
    EXPECT_TRUE (prepared) << plugin.getLastError();
    return prepared;
}

juce::AudioBuffer<float> MorvaneHostFixture::renderNoise (HostedPlugin& plugin, int numBlocks)
{
    // The fixed seed gives the same noise on each call, so renders with equal channel and block
    // counts can be compared.
    const auto input = Signals::noise (plugin.getNumInputChannels(), numBlocks * blockSize, noiseSeed, noiseAmplitude);

    HostPlayHead playHead;
    playHead.setSampleRate (sampleRate);
    return OfflineRenderer::render (plugin, input, playHead, { blockSize, 0 });
}
