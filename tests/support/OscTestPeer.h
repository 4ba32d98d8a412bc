#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// One argument of a test message, in OSC's own type letters: 'f' float, 'i' int32, 's' string,
// 'd' double, 'b' blob.
struct OscTestArgument
{
    char type = 'f';
    float f = 0.0f;
    int32_t i = 0;
    double d = 0.0;
    std::string s;

    static OscTestArgument floatArg (float value) { return { 'f', value, 0, 0.0, {} }; }
    static OscTestArgument intArg (int32_t value) { return { 'i', 0.0f, value, 0.0, {} }; }
    static OscTestArgument stringArg (std::string value) { return { 's', 0.0f, 0, 0.0, std::move (value) }; }
    static OscTestArgument doubleArg (double value) { return { 'd', 0.0f, 0, value, {} }; }
    static OscTestArgument blobArg (std::string bytes) { return { 'b', 0.0f, 0, 0.0, std::move (bytes) }; }
};

using OscTestArguments = std::vector<OscTestArgument>;

// A message as liblo decoded it from the wire. `floats` holds the float arguments in order.
struct OscTestMessage
{
    std::string path;
    std::string types;
    std::vector<float> floats;
};

// The other end of the plug-in's OSC in the tests: a UDP socket bound to 127.0.0.1 on a port
// the system picks, with every packet encoded and decoded by liblo, an OSC implementation that
// shares no code with the plug-in or its framework. Loopback only.
class OscTestPeer
{
public:
    OscTestPeer();

    int port() const;

    // liblo's wire form of a message, or of a bundle holding it.
    static std::vector<uint8_t> encode (const std::string& path, const OscTestArguments& arguments);
    static std::vector<uint8_t> encodeBundle (const std::string& path, const OscTestArguments& arguments);

    void send (int targetPort, const std::string& path, const OscTestArguments& arguments);
    void sendBytes (int targetPort, const void* data, size_t size);

    // Decodes whatever has arrived so far, without waiting; packets liblo rejects are dropped.
    std::vector<OscTestMessage> takeReceived();

    // A port on 127.0.0.1 that was free a moment ago.
    static int pickFreePort();

private:
    juce::DatagramSocket socket { false };
};
