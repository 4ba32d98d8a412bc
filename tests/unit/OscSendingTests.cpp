/*
 * Runs a processor as an OSC sender against a local test peer and checks which messages arrive,
 * with which values and in which order. Tests change parameters or settings, pump the message loop
 * until a tick sends, and compare what the peer took in with an exact list. The sender remembers
 * what it last sent, so a test first takes the full opening send with nextSend() and from then on
 * sees differences alone. The last test works without the peer and counts the notices that
 * settings changes raise at the host.
 */
#include "support/OscProcessorFixture.h"

#include <cmath>

namespace
{
// An expected message. It holds no type string because expectMessages() requires one 'f' per
// argument, even for switches and whole numbers.
struct Sent
{
    std::string path;
    std::vector<float> floats;
};

// Gives one line per message for the failure trace, for example "/mvn/obj/7/doppler ,f 0.250000".
std::string describe (const std::vector<OscTestMessage>& messages)
{
    std::string text;
    for (const auto& m : messages)
    {
        text += m.path + " ," + m.types;
        for (auto f : m.floats)
            text += " " + std::to_string (f);
        text += "\n";
    }
    return text;
}

// Compares position by position, so the order of messages counts as much as their content. A
// failed ASSERT leaves this helper but not the calling test, which goes on to its next step.
void expectMessages (const std::vector<OscTestMessage>& actual, const std::vector<Sent>& expected)
{
    SCOPED_TRACE (describe (actual));
    // Must be fatal: the loop below indexes actual by the size of expected.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].path, expected[i].path) << i;
        EXPECT_EQ (actual[i].types, std::string (expected[i].floats.size(), 'f')) << expected[i].path;
        // The type string and the float list are separate members, so the list's length is checked
        // before it is indexed.
        ASSERT_EQ (actual[i].floats.size(), expected[i].floats.size()) << expected[i].path;

        // The tolerance covers float rounding and stays far below the smallest step used here,
        // 0.01.
        for (size_t j = 0; j < expected[i].floats.size(); ++j)
            EXPECT_NEAR (actual[i].floats[j], expected[i].floats[j], 1e-4) << expected[i].path << " argument " << j;
    }
}

class OscSendingTest : public OscProcessorFixture
{
protected:
    static constexpr int quietMs = 150; // several send intervals

    // Address and port are in place before sending is switched on, so the connection checked at
    // the end leads to this test's own peer. If that check fails, the test body does not run.
    void SetUp() override
    {
        OscProcessorFixture::SetUp();
        processor->setOscSendIP ("127.0.0.1");
        processor->setOscSendPort (peer.port());
        processor->setOscSendEnabled (true);
        ASSERT_TRUE (processor->oscSenderConnected);
    }

    // Waits for the next send and returns all of it: one tick sends everything at once.
    std::vector<OscTestMessage> nextSend()
    {
        // The lambda may run many times and takes messages away from the peer, so they are
        // gathered outside it. On a timeout the list stays empty and the caller's comparison fails
        // on the count.
        std::vector<OscTestMessage> received;
        MessagePump::runUntil (
            [&] {
                for (auto& m : peer.takeReceived())
                    received.push_back (std::move (m));
                return ! received.empty();
            },
            timeoutMs);

        // The first poll can catch a send half arrived. Five more milliseconds collect the rest
        // and are too short to reach into a later send.
        MessagePump::runFor (5);
        for (auto& m : peer.takeReceived())
            received.push_back (std::move (m));
        return received;
    }

    // Runs for the whole duration even if something arrives early. Messages left over from before
    // the call are returned too, so it follows a nextSend() that has emptied the peer.
    std::vector<OscTestMessage> receivedWithin (int durationMs)
    {
        MessagePump::runFor (durationMs);
        return peer.takeReceived();
    }

    // Takes the value in the parameter's own units, such as degrees, not normalised to 0..1.
    void set (const juce::String& parameterId, float plainValue)
    {
        processor->setParameterFromOsc (parameterId, plainValue);
    }
};

TEST_F (OscSendingTest, FirstSendCarriesEveryGlobalAndTheEnabledObjects)
{
    // Built in sending order: 4 positions, then the values object by object, then 24 globals. With
    // 4 switches and 12 speeds that makes 44 messages.
    std::vector<Sent> expected;

    // Objects 1 to 4 are on, at their starting azimuths.
    const float azimuths[] = { -45, 45, -135, 135 };
    for (int n = 1; n <= 4; ++n)
        expected.push_back ({ "/adm/obj/" + std::to_string (n) + "/aed", { azimuths[n - 1], 0.0f, 0.5f } });

    // Per-object values start cached at 0: only "enabled" of objects 1 to 4 and every speed.
    for (int n = 1; n <= 12; ++n)
    {
        const auto prefix = "/mvn/obj/" + std::to_string (n) + "/";
        // Objects 5 to 12 are off, which equals the cached 0, so their switch is left out.
        if (n <= 4)
            expected.push_back ({ prefix + "enabled", { 1.0f } });
        expected.push_back ({ prefix + "speed", { 0.3f } });
    }

    // The resonance defaults of 0.707 sit on their 0.01 grid as 0.71.
    const std::pair<const char*, float> globals[] = {
        { "delaytime", 500 },    { "temposync", 0 },    { "notedivision", 4 }, { "feedback", 0.3f },
        { "filterlp", 5000 },    { "filterhp", 50 },    { "filterlpq", 0.71f },  { "filterhpq", 0.71f },
        { "filterenabled", 0 },  { "drywet", 0.5f },    { "inputgain", 0 },    { "outputgain", 0 },
        { "air", 0 },            { "wobble", 0 },       { "wobbleamount", 0 }, { "wobblemorph", 0 },
        { "syncmode", 0 },       { "outputformat", 0 }, { "tapazimuth", 0 },   { "tapelevation", 0 },
        { "tapdistance", 0 },    { "tappitch", 0 },     { "tapdoppler", 0 },   { "tapspeed", 0 },
    };
    // Unlike the per-object values, globals at 0 are part of the first send as well.
    for (const auto& [name, value] : globals)
        expected.push_back ({ std::string ("/mvn/global/") + name, { value } });

    expectMessages (nextSend(), expected);

    // Then nothing while nothing changes.
    EXPECT_TRUE (receivedWithin (quietMs).empty());
}

TEST_F (OscSendingTest, LaterSendsCarryOnlyWhatChanged)
{
    // Takes the full first send out of the way; otherwise its 44 messages would mix with the
    // changes below.
    nextSend();

    // No messages are pumped between these changes, so a single send collects them.
    set ("object1_azimuth", -44.9f);   // one grid step of 0.1 degree
    set ("object3_elevation", 0.1f);
    set ("object2_distance", 0.51f);
    set ("object5_azimuth", 20.0f);     // object 5 is off: no position
    set ("object7_dopplerAmount", 0.25f);
    set ("object9_trajectoryDirection", 1.0f);
    set ("feedback", 0.31f);
    set ("syncMode", 2.0f);
    set ("globalTapPitch", -3.0f);
    // The output format is set as a plain member rather than through a parameter, yet it is sent
    // among the globals.
    processor->configOutputFormat = 5;

    // The order follows the sender's own sequence, not the calls above: object 2 comes before
    // object 3 although it was set later. A position goes out whole, so changing the azimuth of
    // object 1 repeats its elevation and distance.
    expectMessages (nextSend(), {
                                    { "/adm/obj/1/aed", { -44.9f, 0, 0.5f } },
                                    { "/adm/obj/2/aed", { 45, 0, 0.51f } },
                                    { "/adm/obj/3/aed", { -135, 0.1f, 0.5f } },
                                    { "/mvn/obj/7/doppler", { 0.25f } },
                                    { "/mvn/obj/9/direction", { 1 } },
                                    { "/mvn/global/feedback", { 0.31f } },
                                    { "/mvn/global/syncmode", { 2 } },
                                    { "/mvn/global/outputformat", { 5 } },
                                    { "/mvn/global/tappitch", { -3 } },
                                });

    // Switching object 5 on sends its position, then its switch.
    set ("object5_enabled", 1.0f);
    // The azimuth of 20 was set while the object was off and was held back until now.
    expectMessages (nextSend(), { { "/adm/obj/5/aed", { 20, 0, 0.5f } }, { "/mvn/obj/5/enabled", { 1 } } });

    // Back to 0 is a change like any other.
    set ("object7_dopplerAmount", 0.0f);
    expectMessages (nextSend(), { { "/mvn/obj/7/doppler", { 0 } } });

    EXPECT_TRUE (receivedWithin (quietMs).empty());
}

TEST_F (OscSendingTest, AMovingObjectSendsItsAnimatedPosition)
{
    nextSend();

    set ("object1_trajectoryShape", 9); // "Orbit"
    set ("object1_trajectorySpeed", 1.0f);
    // Rendering audio is what moves the object. No block is rendered between reading the position
    // and the send, so both see the same one.
    for (int block = 0; block < 4; ++block)
        renderBlock();
    // The engine counts objects from 0, so index 0 is object 1.
    ASSERT_TRUE (processor->trajectoryEngine.isMoving (0));
    const auto moved = processor->trajectoryEngine.getCurrentPosition (0);
    // Without a clear distance from the parameter's azimuth, the comparison below could also pass
    // if the unanimated position were sent.
    ASSERT_GT (std::abs (moved.azimuth - value ("object1_azimuth")), 1.0f);

    expectMessages (nextSend(), {
                                    { "/adm/obj/1/aed", { moved.azimuth, moved.elevation, moved.distance } },
                                    { "/mvn/obj/1/trajectory", { 9 } },
                                    { "/mvn/obj/1/speed", { 1 } },
                                });

    // Back to "None": the parameters' position again.
    set ("object1_trajectoryShape", 0);
    // The engine needs a block to take up the new shape before the next send reads the position.
    renderBlock();
    expectMessages (nextSend(), { { "/adm/obj/1/aed", { -45, 0, 0.5f } }, { "/mvn/obj/1/trajectory", { 0 } } });
}

TEST_F (OscSendingTest, NothingIsSentWhileSendingIsOffOrNotConnected)
{
    nextSend();

    processor->setOscSendEnabled (false);
    EXPECT_FALSE (processor->oscSenderConnected);
    set ("feedback", 0.4f);
    EXPECT_TRUE (receivedWithin (quietMs).empty());

    // The cache survives: switched on again, only what changed meanwhile goes out.
    processor->setOscSendEnabled (true);
    ASSERT_TRUE (processor->oscSenderConnected);
    expectMessages (nextSend(), { { "/mvn/global/feedback", { 0.4f } } });

    // Switched on but not connected sends nothing either.
    processor->oscSenderConnected = false;
    set ("feedback", 0.5f);
    EXPECT_TRUE (receivedWithin (quietMs).empty());

    processor->oscSenderConnected = true;
    // The change made while unconnected was not marked as sent, so it goes out now.
    expectMessages (nextSend(), { { "/mvn/global/feedback", { 0.5f } } });

    // A destination that cannot be used leaves the sender not connected.
    processor->setOscSendPort (0);
    EXPECT_FALSE (processor->oscSenderConnected);
    set ("feedback", 0.6f);
    EXPECT_TRUE (receivedWithin (quietMs).empty());
}

TEST_F (OscSendingTest, NewDestinationWhileSendingReconnectsAtOnce)
{
    nextSend();

    OscTestPeer other;
    processor->setOscSendPort (other.port());
    EXPECT_TRUE (processor->oscSenderConnected);
    // Checked before any messages are pumped, because the timer clears the flag when it notifies
    // the host.
    EXPECT_TRUE (processor->settingsDirty.load());

    set ("dryWet", 0.8f);
    // Exactly one message is accepted: a new destination does not empty the cache, so the peer
    // gets the change and not a full send.
    ASSERT_TRUE (MessagePump::runUntil (
        [&] {
            const auto received = other.takeReceived();
            return received.size() == 1 && received[0].path == "/mvn/global/drywet";
        },
        timeoutMs));
    EXPECT_TRUE (peer.takeReceived().empty());
}

// Counts host notices about state outside the parameters and ignores other kinds, so parameter
// changes cannot disturb the count.
class CountingListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    int nonParameterChanges = 0;
};

TEST (ProcessorTimer, SettingsChangesBetweenTicksGiveOneHostNotice)
{
    // This test has no fixture, so it creates the message manager itself before the processor's
    // timer needs it.
    juce::MessageManager::getInstance();
    MorvaneProcessor processor (false);
    CountingListener listener;
    processor.addListener (&listener);
    processor.prepareToPlay (48000.0, 512);

    // Three changes without pumping in between leave a single dirty flag for the next tick to
    // find.
    processor.setOscReceivePort (5000);
    processor.setOscSendIP ("127.0.0.2");
    processor.setOscReceiveEnabled (false);

    ASSERT_TRUE (MessagePump::runUntil ([&] { return listener.nonParameterChanges > 0; }, 3000));
    // Leaves time for a surplus second notice to show up before the count is checked.
    MessagePump::runFor (100);
    EXPECT_EQ (listener.nonParameterChanges, 1);
    EXPECT_FALSE (processor.settingsDirty.load());

    // Unchanged values raise nothing; the receive switch always does.
    processor.setOscReceivePort (5000);
    processor.setOscSendIP ("127.0.0.2");
    MessagePump::runFor (100);
    EXPECT_EQ (listener.nonParameterChanges, 1);

    processor.setOscReceiveEnabled (false);
    ASSERT_TRUE (MessagePump::runUntil ([&] { return listener.nonParameterChanges == 2; }, 3000));

    processor.releaseResources();
    // The listener is declared after the processor and so is destroyed first; it has to be removed
    // while both exist.
    processor.removeListener (&listener);
}
} // namespace
