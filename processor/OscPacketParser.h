#pragma once

#include <juce_osc/juce_osc.h>

#include <optional>

// Reads one UDP datagram as an OSC message, strictly and within the datagram's bounds, before any
// of it reaches the framework's OSC and string classes (which mis-handle some malformed input).
// Only what the plug-in can use passes: a message, not a bundle; an address of printable ASCII
// that starts with "/", does not end with "/" and is at most OscMessageDecoder::maxAddressLength
// characters; a type tag string; at most `maxArguments` arguments of the types int32 ('i'),
// float32 ('f'), string ('s'), blob ('b') and colour ('r'); zero padding; nothing left over.
// String and blob contents are not kept: the plug-in reads only their types.
// Pure function, callable from any thread.
class OscPacketParser
{
public:
    // No address of the plug-in takes more than three arguments.
    static constexpr int maxArguments = 16;

    static std::optional<juce::OSCMessage> parse (const void* data, size_t size);
};
