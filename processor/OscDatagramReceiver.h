#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <memory>

// Receives OSC messages on a UDP port and hands them to its listeners on the message thread,
// like juce::OSCReceiver with message-loop delivery, but every datagram is checked by
// OscPacketParser before the framework sees any of it, and the messages waiting for the
// message thread are bounded. Bundles and malformed datagrams are dropped.
// connect, disconnect and the listener calls: message thread. A thread of its own reads the
// socket while connected.
class OscDatagramReceiver : private juce::Thread,
                            private juce::MessageListener
{
public:
    using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

    // Messages read but not yet delivered; beyond this a flood is dropped at the socket.
    static constexpr int maxPendingMessages = 1024;

    // UDP ports that can be bound or sent to: 1..65535.
    static bool isValidPort (int port);

    OscDatagramReceiver();
    ~OscDatagramReceiver() override;

    // Binds the port on `bindAddress` (empty: every interface) without address reuse,
    // so that a port another socket holds fails here instead of starving one of the two.
    bool connect (int port, const juce::String& bindAddress);
    // Waits for the reading thread, a few tens of milliseconds at most.
    void disconnect();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void run() override;
    void handleMessage (const juce::Message& message) override;

    std::unique_ptr<juce::DatagramSocket> socket;
    juce::Array<Listener*> listeners;
    std::atomic<int> pendingMessages { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDatagramReceiver)
};
