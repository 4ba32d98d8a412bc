/*
 * Checks what the processor reports about its OSC links: whether a link is requested, whether it
 * is connected and which problem stands in the way. An enabled but unconnected receiver makes its
 * attempt to bind in the timer's tick, so the tests set the port and the switch, call tick() and
 * then read the status. A port change on a connected receiver and the sending side show their
 * result without a tick. holdPort() provokes the failure by occupying a port, and expectReceived()
 * proves a reported connection with a real message.
 */
#include "support/OscProcessorFixture.h"
#include "support/PluginStateHelpers.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
using Arg = OscTestArgument;

class OscLinkStatusTest : public OscProcessorFixture
{
protected:
    // The timer's tick, at once.
    void tick() { processor->runTimerTick(); }

    // An empty problem string means that there is nothing to report, which is the case both when
    // connected and when no attempt has been made yet.
    void expectStatus (const OscLinkStatus& status, bool requested, bool connected, const juce::String& problem)
    {
        EXPECT_EQ (status.requested, requested);
        EXPECT_EQ (status.connected, connected);
        EXPECT_EQ (status.problem, problem);
    }

    // A message to the receiver's port reaches the processor's parameters.
    void expectReceived (int delayMs)
    {
        peer.send (processor->oscReceivePort, "/mvn/global/delaytime", { Arg::intArg (delayMs) });
        // The wait ends as soon as the parameter has the value, so each call needs a delay that is
        // not set already. Whole milliseconds are exact as floats, which allows the plain
        // comparison.
        EXPECT_TRUE (MessagePump::runUntil ([&] { return value ("delayTime") == (float) delayMs; }, timeoutMs));
    }
};

// A socket that holds a loopback port, as another program would.
std::unique_ptr<juce::DatagramSocket> holdPort (int port)
{
    // The port stays taken for as long as the returned pointer lives, and resetting it frees the
    // port. Null means that the bind failed, so callers assert on it before they rely on the port
    // being taken.
    auto socket = std::make_unique<juce::DatagramSocket> (false);
    return socket->bindToPort (port, "127.0.0.1") ? std::move (socket) : nullptr;
}

TEST_F (OscLinkStatusTest, ATakenPortShowsWhyAndIsTriedAgainWhenThePortOrTheSwitchChanges)
{
    struct Case
    {
        const char* what;
        bool changePort; // else the switch goes off and on again, faster than a tick
    };

    const Case cases[] = { { "a new port", true }, { "the switch off and on", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A processor of its own for each case.
        TearDown();
        // The framework has already set the fixture up once, so each round tears down the current
        // processor before it makes a new one. The last SetUp() is matched by the framework's own
        // TearDown().
        SetUp();

        const auto takenPort = OscTestPeer::pickFreePort();
        auto holder = holdPort (takenPort);
        ASSERT_NE (holder, nullptr);

        processor->setOscReceivePort (takenPort);
        processor->setOscReceiveEnabled (true);
        // Before the first tick nothing has been tried, so the link is requested but has no
        // problem to show.
        expectStatus (processor->getOscReceiveStatus(), true, false, {});
        tick();
        expectStatus (processor->getOscReceiveStatus(), true, false, "Port " + juce::String (takenPort) + " is in use");

        // A port that becomes free is not taken on its own.
        holder.reset();
        // The failed attempt is remembered: with port and switch unchanged, a further tick does
        // not bind even though the port is free now.
        tick();
        EXPECT_FALSE (processor->getOscReceiveStatus().connected);

        if (c.changePort)
        {
            processor->setOscReceivePort (OscTestPeer::pickFreePort());
        }
        else
        {
            // No tick comes between these two calls, so the timer never sees the switch off. The
            // setters themselves have to clear the failed attempt.
            processor->setOscReceiveEnabled (false);
            processor->setOscReceiveEnabled (true);
        }

        // Not tried yet: no stale reason.
        expectStatus (processor->getOscReceiveStatus(), true, false, {});
        tick();
        expectStatus (processor->getOscReceiveStatus(), true, true, {});
        expectReceived (c.changePort ? 640 : 720);
    }
}

TEST_F (OscLinkStatusTest, APortChangeWhileConnectedToATakenPortShowsWhy)
{
    startReceiving();
    const auto firstPort = processor->oscReceivePort;

    const auto takenPort = OscTestPeer::pickFreePort();
    auto holder = holdPort (takenPort);
    ASSERT_NE (holder, nullptr);

    processor->setOscReceivePort (takenPort);
    // There is no tick before this check: on a connected receiver the new port is tried inside the
    // setter, and the failure is reported straight away.
    expectStatus (processor->getOscReceiveStatus(), true, false, "Port " + juce::String (takenPort) + " is in use");

    // Back to the free port: the next tick binds it.
    processor->setOscReceivePort (firstPort);
    tick();
    expectStatus (processor->getOscReceiveStatus(), true, true, {});
    expectReceived (530);
}

TEST_F (OscLinkStatusTest, PortsOutOfRangeAreShownAsSuch)
{
    // 70000 lies above 65535, the highest UDP port, and is refused with a reason of its own rather
    // than as a port in use.
    processor->setOscReceivePort (70000);
    processor->setOscReceiveEnabled (true);
    tick();
    expectStatus (processor->getOscReceiveStatus(), true, false, "Port out of range");

    processor->setOscSendPort (0);
    processor->setOscSendEnabled (true);
    // Sending needs no tick to report its problem, unlike the receiver above.
    expectStatus (processor->getOscSendStatus(), true, false, "Port out of range");

    processor->setOscSendPort (peer.port());
    expectStatus (processor->getOscSendStatus(), true, true, {});
    EXPECT_EQ (processor->getOscSendStatus().port, peer.port());
    EXPECT_EQ (processor->getOscSendStatus().address, "127.0.0.1");
    // The status repeats the port as it was set, even one that cannot be bound, so the port alone
    // says nothing about a connection.
    EXPECT_EQ (processor->getOscReceiveStatus().port, 70000);

    // Off: neither asked for nor up, whatever failed before.
    processor->setOscReceiveEnabled (false);
    processor->setOscSendEnabled (false);
    tick();
    expectStatus (processor->getOscReceiveStatus(), false, false, {});
    expectStatus (processor->getOscSendStatus(), false, false, {});
}

// The local address of the UDP socket bound to `port`, as the kernel lists it ("0100007F" is
// 127.0.0.1); empty when the list cannot be read or holds no such socket.
std::string localAddressOfUdpPort (int port)
{
    std::ifstream table ("/proc/net/udp");
    std::string line;
    std::getline (table, line); // column names

    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, local;
        fields >> slot >> local;

        // The second column holds address and port in hexadecimal. For "0100007F:1F90" the part
        // after the colon reads as 8080, and if that is the wanted port, "0100007F" is returned.
        const auto colon = local.find (':');
        if (colon != std::string::npos && std::stoi (local.substr (colon + 1), nullptr, 16) == port)
            return local.substr (0, colon);
    }

    return {};
}

TEST_F (OscLinkStatusTest, SendingToThisMachineGoesOutFromALoopbackSocket)
{
    if (! juce::File ("/proc/net/udp").existsAsFile())
        GTEST_SKIP() << "no socket list to read";

    juce::DatagramSocket listener (false);
    // Port 0 lets the system choose a free port, which getBoundPort() then tells the processor.
    ASSERT_TRUE (listener.bindToPort (0, "127.0.0.1"));

    processor->setOscSendIP ("127.0.0.1");
    processor->setOscSendPort (listener.getBoundPort());
    processor->setOscSendEnabled (true);
    expectStatus (processor->getOscSendStatus(), true, true, {});

    char buffer[2048];
    juce::String senderAddress;
    int senderPort = 0;
    int bytes = 0;
    ASSERT_TRUE (MessagePump::runUntil (
        [&] {
            // A timeout of 0 only polls, so the message loop keeps running between the attempts
            // and the processor can get its packet out.
            if (listener.waitUntilReady (true, 0) <= 0)
                return false;
            bytes = listener.read (buffer, (int) sizeof (buffer), false, senderAddress, senderPort);
            return bytes > 0;
        },
        timeoutMs));

    EXPECT_EQ (senderAddress, "127.0.0.1");
    EXPECT_EQ (localAddressOfUdpPort (senderPort), "0100007F");
}
} // namespace

namespace
{
TEST_F (OscLinkStatusTest, AFirstRestoreMovesAListeningReceiverToItsPort)
{
    // The receiver must already be connected to another port, so that the restored port has to
    // replace a live socket.
    startReceiving();
    const auto restoredPort = OscTestPeer::pickFreePort();
    PluginStateHelpers::restoreStateXml (*processor, *PluginStateHelpers::makeStateXml (23, {}, { { "oscReceiveEnabled", true },
                                                                                                 { "oscReceivePort", restoredPort } }));

    tick();
    expectStatus (processor->getOscReceiveStatus(), true, true, {});
    EXPECT_EQ (processor->getOscReceiveStatus().port, restoredPort);
    // The reported port only repeats the setting, so a message is needed to show that the new
    // socket really listens there.
    expectReceived (860);
}
} // namespace
