#include "HostedPluginState.h"
#include "MorvaneHostFixture.h"
#include "support/OscTestPeer.h"
#include "support/PluginStateHelpers.h"
#include "support/StateMigrationCases.h"

#include <atomic>

using HostState = MorvaneHostFixture;

namespace
{
struct Change
{
    const char* name;
    const char* text;
};

// One change of each kind: a skewed float, a percentage, a choice, a switch and a per-object
// field that a fresh instance sets away from its default.
const Change changes[] = {
    { "Delay Time", "750 ms" },
    { "Feedback", "45%" },
    { "Sync Mode", "Triplet" },
    { "Tap 05 On", "On" },
    { "Tap 03 Azimuth", "12.5" },
    { "Tap 12 Input Channel", "L" },
};

void expectSameParameters (HostedPlugin& expected, HostedPlugin& actual)
{
    const auto& expectedParameters = expected.getInstance().getParameters();
    const auto& actualParameters = actual.getInstance().getParameters();
    ASSERT_EQ (expectedParameters.size(), actualParameters.size());

    for (int index = 0; index < expectedParameters.size(); ++index)
    {
        EXPECT_FLOAT_EQ (actualParameters[index]->getValue(), expectedParameters[index]->getValue())
            << expectedParameters[index]->getName (100);
        EXPECT_EQ (actualParameters[index]->getCurrentValueAsText(), expectedParameters[index]->getCurrentValueAsText())
            << expectedParameters[index]->getName (100);
    }
}
} // namespace

TEST_F (HostState, ChangedParametersSurviveSavingAndRestoringIntoAFreshInstance)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    for (const auto& change : changes)
        ASSERT_TRUE (original->setParameterText (change.name, change.text)) << change.name;

    EXPECT_EQ (original->findParameter ("Tap 03 Azimuth")->getCurrentValueAsText(),
               juce::String (juce::CharPointer_UTF8 ("12.5\xc2\xb0")));

    const auto state = original->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setState (state);

    for (const auto& change : changes)
        EXPECT_EQ (restored->findParameter (change.name)->getCurrentValueAsText(),
                   original->findParameter (change.name)->getCurrentValueAsText())
            << change.name;

    expectSameParameters (*original, *restored);
}

TEST_F (HostState, AStateFileRestoresWhatWasSaved)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (original->setParameterValue ("Dry/Wet", 0.8f));

    const juce::TemporaryFile file (".morvanestate");
    juce::String error;
    ASSERT_TRUE (original->saveState (file.getFile(), error)) << error;

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadState (file.getFile(), error)) << error;

    EXPECT_EQ (restored->findParameter ("Dry/Wet")->getCurrentValueAsText(), "80%");
    expectSameParameters (*original, *restored);
}

TEST_F (HostState, RestoringWhilePreparedKeepsProcessing)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (original->setParameterText ("Delay Time", "1.2 s"));
    const auto state = original->getState();

    auto running = createInstance();
    ASSERT_NE (running, nullptr);
    ASSERT_TRUE (prepare (*running));
    renderNoise (*running, 2);

    running->setState (state);
    renderNoise (*running, 2);

    EXPECT_EQ (running->findParameter ("Delay Time")->getCurrentValueAsText(), "1.20 s");
}

//==================================================================================================
// The plug-in's own state document as the VST3 wrapper writes and reads it.

namespace
{
using namespace PluginStateHelpers;
using HostedPluginState::pluginStateXmlOf;
using HostedPluginState::restorePluginStateXml;

// The plug-in's timer ticks this often once prepared.
constexpr int pluginTimerIntervalMs = 16;

struct DefaultValue
{
    const char* identifier;
    double value;
};

// Each parameter's default in its own units, as the state stores it. The resonances' 0.707 is
// stored snapped to their 0.01 interval.
const DefaultValue globalDefaults[] = {
    { "delayTime", 500 },       { "tempoSync", 0 },          { "noteDivision", 4 },        { "syncMode", 0 },
    { "feedback", 0.3 },        { "filterEnabled", 0 },      { "filterHP", 50 },           { "filterHPQ", 0.71 },
    { "filterLP", 5000 },       { "filterLPQ", 0.71 },       { "dryWet", 0.5 },            { "inputGain", 0 },
    { "outputGain", 0 },        { "airAbsorption", 0 },      { "wobbleEnabled", 0 },       { "wobbleAmount", 0 },
    { "wobbleMorph", 0 },       { "globalTapAzimuth", 0 },   { "globalTapElevation", 0 },  { "globalTapDistance", 0 },
    { "globalTapPitch", 0 },    { "globalTapDoppler", 0 },   { "globalTapSpeed", 0 },
};

// Per object; "enabled" and "azimuth" depend on the object and are set apart.
const DefaultValue objectDefaults[] = {
    { "elevation", 0 },       { "distance", 0.5 },       { "dopplerAmount", 0 },       { "pitchShift", 0 },
    { "trajectoryShape", 0 }, { "trajectorySpeed", 0.3 }, { "trajectoryDirection", 0 }, { "inputChannel", 0 },
};

juce::String objectId (int objectNumber, const char* field)
{
    return "object" + juce::String (objectNumber) + "_" + field;
}

// Objects 1 to 4 are on in a new instance.
constexpr int objectsOnByDefault = 4;

// Identifier to value of every parameter of a new instance.
std::map<juce::String, double> freshValues()
{
    std::map<juce::String, double> values;

    for (const auto& entry : globalDefaults)
        values[entry.identifier] = entry.value;

    for (int object = 1; object <= MorvaneHostFixture::numObjects; ++object)
    {
        for (const auto& entry : objectDefaults)
            values[objectId (object, entry.identifier)] = entry.value;

        values[objectId (object, "enabled")] = object <= objectsOnByDefault ? 1.0 : 0.0;
        values[objectId (object, "azimuth")] = MorvaneHostFixture::startingAzimuths[object - 1];
    }

    return values;
}

// Counts the change notices that the host receives from one hosted instance. JUCE 7.0.5's VST3
// host turns every restart request of the plug-in into a notice of changed programs and
// parameter info; only the plug-in marking its state dirty (IComponentHandler2::setDirty) arrives
// as changed non-parameter state. Under JUCE's Linux wrapper the plug-in's own message thread
// delivers that one, so the counts are atomic.
struct ChangeNoticeCounter : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++(details.nonParameterStateChanged ? dirtyNotices : otherNotices);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::atomic<int> dirtyNotices { 0 };
    std::atomic<int> otherNotices { 0 };
};

struct OscSettings
{
    bool receiveEnabled;
    int receivePort;
    bool sendEnabled;
    int sendPort;
    const char* sendAddress;
};

std::vector<std::pair<const char*, juce::var>> propertiesOf (const OscSettings& osc)
{
    return { { "oscReceiveEnabled", osc.receiveEnabled }, { "oscReceivePort", osc.receivePort },
             { "oscSendEnabled", osc.sendEnabled },       { "oscSendPort", osc.sendPort },
             { "oscSendIP", osc.sendAddress } };
}

void expectOscSettings (const juce::XmlElement& state, const OscSettings& osc)
{
    EXPECT_EQ (state.getBoolAttribute ("oscReceiveEnabled"), osc.receiveEnabled);
    EXPECT_EQ (state.getIntAttribute ("oscReceivePort"), osc.receivePort);
    EXPECT_EQ (state.getBoolAttribute ("oscSendEnabled"), osc.sendEnabled);
    EXPECT_EQ (state.getIntAttribute ("oscSendPort"), osc.sendPort);
    EXPECT_EQ (state.getStringAttribute ("oscSendIP"), osc.sendAddress);
}
} // namespace

TEST_F (HostState, AFreshInstanceSavesEveryDefaultAndTheTwelvePropertiesInOrder)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    const auto xml = pluginStateXmlOf (*plugin);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (attributesOf (*xml), freshStateProperties());

    EXPECT_EQ (xml->getNumChildElements(), numPluginParameters);
    for (const auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM")) << child->getTagName();

    const auto values = parameterValuesOf (*xml);
    const auto expected = freshValues();
    ASSERT_EQ ((int) expected.size(), numPluginParameters);
    ASSERT_EQ (values.size(), expected.size());

    for (const auto& [identifier, value] : expected)
    {
        ASSERT_EQ (values.count (identifier), 1u) << identifier;
        EXPECT_NEAR (values.at (identifier), value, 1.0e-4) << identifier;
        // Each child is the state of one of the parameters the host sees.
        EXPECT_NE (findParameterByIdentifier (*plugin, identifier), nullptr) << identifier;
    }
}

TEST_F (HostState, AChangedStateComesBackValueForValueInANewInstance)
{
    const Settings settings { 9, 3, 14, 0 };
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    restorePluginStateXml (*original, *makeStateXml (23, {}, { { "configAlgorithm", settings.algorithm },
                                                               { "configHrtfProfile", settings.hrtfProfile },
                                                               { "configOutputFormat", settings.outputFormat },
                                                               { "configInputFormat", settings.inputFormat },
                                                               { "globalDrawerOpen", true },
                                                               { "currentPresetIndex", 17 },
                                                               { "oscReceivePort", 9001 },
                                                               { "oscSendPort", 9002 },
                                                               { "oscSendIP", "127.0.0.1" } }));

    // Every host parameter, the wrapper's bypass among them, through the host's side.
    juce::Random random (11);
    changeEveryParameter (original->getInstance(), random);

    const auto savedXml = pluginStateXmlOf (*original);
    ASSERT_NE (savedXml, nullptr);
    EXPECT_EQ (settingsOf (*savedXml), settings);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setState (original->getState());

    const auto resavedXml = pluginStateXmlOf (*restored);
    ASSERT_NE (resavedXml, nullptr);
    EXPECT_EQ (settingsOf (*resavedXml), settings);
    EXPECT_EQ (attributesOf (*resavedXml), attributesOf (*savedXml));
    EXPECT_EQ (parameterValuesOf (*resavedXml), parameterValuesOf (*savedXml));
    EXPECT_TRUE (resavedXml->isEquivalentTo (savedXml.get(), false)) << resavedXml->toString() << "\n" << savedXml->toString();

    // The host keeps the values it sent to the original, before the plug-in snapped them to
    // their steps; the restored instance reports the plug-in's own. A third generation must
    // report exactly those again, the wrapper's bypass included.
    const auto* bypass = original->getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (restored->getInstance().getBypassParameter()->getValue() >= 0.5f, bypass->getValue() >= 0.5f);

    auto again = createInstance();
    ASSERT_NE (again, nullptr);
    again->setState (restored->getState());
    expectSameParameters (*restored, *again);
}

// A restore switches OSC sending on, which raises the plug-in's dirty flag on the way; the host
// gave the state, so the plug-in's timer must never report it back. The timer's messages to a
// loopback peer show that it ran after the restore.
TEST_F (HostState, ARestoreRaisesNoDirtyNoticeInTheHost)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (sampleRate, blockSize));

    OscTestPeer peer;
    ChangeNoticeCounter notices;
    plugin->getInstance().addListener (&notices);

    restorePluginStateXml (*plugin, *makeStateXml (23, { { "delayTime", 750.0 } },
                                                   { { "configAlgorithm", 4 }, { "configOutputFormat", 2 },
                                                     { "globalDrawerOpen", true }, { "currentPresetIndex", 5 },
                                                     { "oscSendEnabled", true }, { "oscSendPort", peer.port() },
                                                     { "oscSendIP", "127.0.0.1" } }));

    std::vector<OscTestMessage> received;
    const auto sent = PluginHost::dispatchMessagesUntil (
        [&] {
            const auto arrived = peer.takeReceived();
            received.insert (received.end(), arrived.begin(), arrived.end());
            return ! received.empty();
        },
        2000);
    // A few more ticks, each of which reports a raised flag.
    PluginHost::dispatchMessages (4 * pluginTimerIntervalMs);
    plugin->getInstance().removeListener (&notices);

    EXPECT_TRUE (sent) << "the plug-in's timer sent nothing after the restore";
    EXPECT_EQ (notices.dirtyNotices.load(), 0);
    // The wrapper's own restart after a restore still reaches the host.
    EXPECT_GE (notices.otherNotices.load(), 1);
    EXPECT_EQ (plugin->findParameter ("Delay Time")->getCurrentValueAsText(), "750 ms");
}

// The OSC settings belong to the instance from its first restore on: a second restore can neither
// switch OSC on or off nor move its ports or address. No instance is prepared, so its timer never
// connects a receiver, and the sender only ever binds a loopback socket.
TEST_F (HostState, OnlyTheFirstRestoreTakesTheOscSettings)
{
    struct Case
    {
        const char* what;
        OscSettings first, second;
    };

    const Case cases[] = {
        { "switched on first", { true, 9000, true, 9001, "127.0.0.1" }, { false, 9100, false, 9101, "127.0.0.2" } },
        { "switched off first", { false, 9000, false, 9001, "127.0.0.1" }, { true, 9100, true, 9101, "127.0.0.2" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);

        restorePluginStateXml (*plugin, *makeStateXml (23, {}, propertiesOf (c.first)));
        const auto afterFirst = pluginStateXmlOf (*plugin);
        ASSERT_NE (afterFirst, nullptr);
        expectOscSettings (*afterFirst, c.first);

        auto second = propertiesOf (c.second);
        second.push_back ({ "globalDrawerOpen", true });
        second.push_back ({ "currentPresetIndex", 12 });
        restorePluginStateXml (*plugin, *makeStateXml (23, {}, second));

        const auto afterSecond = pluginStateXmlOf (*plugin);
        ASSERT_NE (afterSecond, nullptr);
        expectOscSettings (*afterSecond, c.first);
        // The rest of the second state is taken.
        EXPECT_TRUE (afterSecond->getBoolAttribute ("globalDrawerOpen"));
        EXPECT_EQ (afterSecond->getIntAttribute ("currentPresetIndex"), 12);
    }
}

TEST_F (HostState, OldStatesAreMigratedValueByValue)
{
    using namespace StateMigrationCases;

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    restorePluginStateXml (*plugin, *makeDefaultsState());
    const auto defaults = pluginStateXmlOf (*plugin);
    ASSERT_NE (defaults, nullptr);

    // One instance takes every case in turn, as a DAW's instance takes one project after another.
    for (const auto& c : migrationCases())
    {
        SCOPED_TRACE (c.name);
        restoreMigrationCase ([&plugin] (const juce::XmlElement& state) { restorePluginStateXml (*plugin, state); }, c);

        const auto saved = pluginStateXmlOf (*plugin);
        ASSERT_NE (saved, nullptr);
        expectMigrated (*saved, *defaults, c);
        EXPECT_TRUE (parametersFiniteAndInRange (plugin->getInstance()));
    }
}
