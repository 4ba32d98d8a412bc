/*
 * Gives the tests an OSC sender and receiver that goes through liblo for encoding and decoding and
 * through one JUCE datagram socket for transport. Outgoing arguments become a liblo message, then
 * a byte vector, then a datagram to loopback. Incoming datagrams wait in the socket until
 * takeReceived drains them, so a test lets the sender run first and collects afterwards. Objects
 * from liblo are freed in the function that obtains them, except the message makeMessage hands to
 * its caller.
 */
#include "OscTestPeer.h"

#include <lo/lo.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
constexpr const char* loopback = "127.0.0.1";
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is not cut short on
// reading.
constexpr int maxPacketBytes = 65536;

lo_message makeMessage (const OscTestArguments& arguments)
{
    auto* message = lo_message_new();

    for (const auto& argument : arguments)
    {
        switch (argument.type)
        {
            case 'f': lo_message_add_float (message, argument.f); break;
            case 'i': lo_message_add_int32 (message, argument.i); break;
            case 's': lo_message_add_string (message, argument.s.c_str()); break;
            case 'd': lo_message_add_double (message, argument.d); break;
            case 'b':
            {
                // liblo copies the bytes into the blob and again into the message, so the blob can
                // be freed at once.
                auto* blob = lo_blob_new ((int32_t) argument.s.size(), argument.s.data());
                lo_message_add_blob (message, blob);
                lo_blob_free (blob);
                break;
            }
            default: throw std::invalid_argument ("unknown OSC test argument type");
        }
    }

    return message;
}

// Takes ownership of `data`, which liblo allocated with malloc, hence free rather than delete.
std::vector<uint8_t> takeBytes (void* data, size_t size)
{
    std::vector<uint8_t> bytes ((const uint8_t*) data, (const uint8_t*) data + size);
    std::free (data);
    return bytes;
}
} // namespace

OscTestPeer::OscTestPeer()
{
    if (! socket.bindToPort (0, loopback))
        throw std::runtime_error ("cannot bind a loopback UDP socket");
}

int OscTestPeer::port() const
{
    return socket.getBoundPort();
}

std::vector<uint8_t> OscTestPeer::encode (const std::string& path, const OscTestArguments& arguments)
{
    auto* message = makeMessage (arguments);
    size_t size = 0;
    auto* data = lo_message_serialise (message, path.c_str(), nullptr, &size);
    lo_message_free (message);
    return takeBytes (data, size);
}

std::vector<uint8_t> OscTestPeer::encodeBundle (const std::string& path, const OscTestArguments& arguments)
{
    // The OSC time tag 0, 1 means "process on arrival".
    const lo_timetag immediately { 0U, 1U };
    auto* bundle = lo_bundle_new (immediately);
    lo_bundle_add_message (bundle, path.c_str(), makeMessage (arguments));
    size_t size = 0;
    auto* data = lo_bundle_serialise (bundle, nullptr, &size);
    // The recursive form also frees the message inside the bundle, which has no other owner here.
    lo_bundle_free_recursive (bundle);
    return takeBytes (data, size);
}

void OscTestPeer::send (int targetPort, const std::string& path, const OscTestArguments& arguments)
{
    const auto bytes = encode (path, arguments);
    sendBytes (targetPort, bytes.data(), bytes.size());
}

void OscTestPeer::sendBytes (int targetPort, const void* data, size_t size)
{
    socket.write (loopback, targetPort, data, (int) size);
}

std::vector<OscTestMessage> OscTestPeer::takeReceived()
{
    std::vector<OscTestMessage> received;
    std::vector<char> buffer (maxPacketBytes);

    // A time-out of 0 polls, so an empty queue ends the loop at once.
    while (socket.waitUntilReady (true, 0) > 0)
    {
        const int size = socket.read (buffer.data(), (int) buffer.size(), false);
        if (size <= 0)
            break;

        int result = 0;
        auto* message = lo_message_deserialise (buffer.data(), (size_t) size, &result);
        if (message == nullptr)
            continue;

        OscTestMessage decoded;
        decoded.path = buffer.data(); // a deserialised message starts with its terminated path
        // The type string comes without its leading comma, so types[i] describes argv[i]: "fsf"
        // yields the floats of arguments 0 and 2.
        decoded.types = lo_message_get_types (message);
        auto** argv = lo_message_get_argv (message);

        // liblo points each argument into the packet, where it is only 4-byte aligned: its bytes
        // are copied rather than read through the 8-byte-aligned union.
        for (size_t i = 0; i < decoded.types.size(); ++i)
        {
            if (decoded.types[i] != 'f')
                continue;

            float value;
            std::memcpy (&value, static_cast<const void*> (argv[i]), sizeof (value));
            decoded.floats.push_back (value);
        }

        // argv points into the message, so it is freed after the floats are copied.
        lo_message_free (message);
        received.push_back (std::move (decoded));
    }

    return received;
}

int OscTestPeer::pickFreePort()
{
    // The probe closes on return, which releases the port for the receiver under test.
    juce::DatagramSocket probe (false);
    if (! probe.bindToPort (0, loopback))
        throw std::runtime_error ("cannot bind a loopback UDP socket");

    return probe.getBoundPort();
}
