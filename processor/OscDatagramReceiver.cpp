/*
 * Reads UDP datagrams on a thread of its own and delivers the parsed messages to listeners on the
 * message thread. The reader polls the socket, has each datagram parsed and posts the result;
 * pendingMessages, raised by the reader and lowered on delivery, links the two threads and bounds
 * the queue. The socket is in place before the thread starts and is released after it stops, so
 * the reader uses it without a lock.
 */
#include "processor/OscDatagramReceiver.h"

#include "processor/OscPacketParser.h"

namespace
{
constexpr int maxPort = 65535;
constexpr int maxDatagramBytes = 65535;
// How long a disconnect may wait for the reading thread to notice.
constexpr int pollIntervalMs = 20;
constexpr int stopTimeoutMs = 2000;

struct DeliveredMessage : public juce::Message
{
    explicit DeliveredMessage (juce::OSCMessage m) : content (std::move (m)) {}
    juce::OSCMessage content;
};
} // namespace

bool OscDatagramReceiver::isValidPort (int port)
{
    return port >= 1 && port <= maxPort;
}

OscDatagramReceiver::OscDatagramReceiver() : juce::Thread ("Morvane OSC receiver")
{
}

OscDatagramReceiver::~OscDatagramReceiver()
{
    // The reader uses the members, so it has to stop before they are destroyed.
    disconnect();
}

bool OscDatagramReceiver::connect (int port, const juce::String& bindAddress)
{
    disconnect();

    if (! isValidPort (port))
        return false;

    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
    newSocket->setEnablePortReuse (false);

    if (! newSocket->bindToPort (port, bindAddress))
        return false;

    socket = std::move (newSocket);
    return startThread();
}

void OscDatagramReceiver::disconnect()
{
    if (socket == nullptr)
        return;

    // The socket is closed only once its reader has stopped: closing it under a reader races
    // on some platforms.
    stopThread (stopTimeoutMs);
    socket.reset();
}

void OscDatagramReceiver::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void OscDatagramReceiver::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void OscDatagramReceiver::run()
{
    juce::HeapBlock<char> buffer (maxDatagramBytes);

    while (! threadShouldExit())
    {
        const int ready = socket->waitUntilReady (true, pollIntervalMs);
        if (ready < 0 || threadShouldExit())
            return;

        if (ready == 0)
            continue;

        const int bytesRead = socket->read (buffer.getData(), maxDatagramBytes, false);
        if (bytesRead <= 0)
            continue;

        // Checked after the read, so that a flood still drains from the socket instead of being
        // delivered late.
        if (pendingMessages.load() >= maxPendingMessages)
            continue;

        if (auto message = OscPacketParser::parse (buffer.getData(), (size_t) bytesRead))
        {
            // Counted before posting: the message thread may deliver at once, and its decrement
            // must not come first.
            ++pendingMessages;
            postMessage (new DeliveredMessage (std::move (*message)));
        }
    }
}

void OscDatagramReceiver::handleMessage (const juce::Message& message)
{
    --pendingMessages;

    const auto* delivered = dynamic_cast<const DeliveredMessage*> (&message);
    if (delivered == nullptr)
        return;

    // A listener may remove itself or another one from inside its callback.
    const auto current = listeners;
    // The loop walks a copy, so the live list is asked again before each call; a listener removed
    // by an earlier callback may already be gone.
    for (auto* listener : current)
        if (listeners.contains (listener))
            listener->oscMessageReceived (delivered->content);
}
