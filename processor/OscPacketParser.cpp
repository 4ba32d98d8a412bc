/*
 * Checks a raw datagram as a single OSC message and builds the framework's message object from it.
 * A bounds-checked reader moves through the address, the type tags and then one argument per tag,
 * in that order, because the tags alone tell how the remaining bytes are divided. Any failed step
 * drops the whole datagram. A bundle fails at the address, since it starts with "#" rather than
 * "/".
 */
#include "processor/OscPacketParser.h"

#include "processor/OscMessageDecoder.h"

#include <cstring>
#include <limits>

namespace
{
constexpr size_t wordBytes = 4;

// Walks the datagram; every read checks the bytes that are left first.
class PacketReader
{
public:
    PacketReader (const void* data, size_t numBytes) : bytes (static_cast<const uint8_t*> (data)), size (numBytes) {}

    bool atEnd() const { return position == size; }

    std::optional<uint32_t> readWord()
    {
        // Position never exceeds size, so this subtraction cannot wrap, whereas adding to position
        // could.
        if (size - position < wordBytes)
            return {};

        const auto* p = bytes + position;
        position += wordBytes;
        return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3];
    }

    // A null-terminated string of at most maxLength characters with its zero padding; returns
    // where it starts and its length.
    std::optional<std::pair<const char*, size_t>> readString (size_t maxLength)
    {
        const auto* start = bytes + position;
        const size_t available = size - position;
        // The search covers one byte more than maxLength to leave room for the terminator. With no
        // bytes left it finds nothing and the read fails.
        const auto* terminator = static_cast<const uint8_t*> (std::memchr (start, 0, std::min (available, maxLength + 1)));
        if (terminator == nullptr)
            return {};

        const auto length = (size_t) (terminator - start);
        if (! skipPadded (length + 1))
            return {};

        return std::make_pair (reinterpret_cast<const char*> (start), length);
    }

    // Skips `count` bytes and the zero bytes that pad them to a whole word.
    bool skipPadded (size_t count)
    {
        // Rounds up to a multiple of 4: "/x" with its terminator is 3 bytes and takes 4, while a
        // four-character string needs 5 and takes 8. A count close to the top of size_t wraps to a
        // small result, which the next check catches.
        const size_t padded = (count + wordBytes - 1) / wordBytes * wordBytes;
        if (padded < count || size - position < padded)
            return false;

        for (size_t i = count; i < padded; ++i)
            if (bytes[position + i] != 0)
                return false;

        position += padded;
        return true;
    }

private:
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};

bool isAddressCharacter (char c)
{
    // Printable ASCII without the blank and "#", which OSC addresses may not hold.
    return c > ' ' && c <= '~' && c != '#';
}

bool isValidAddress (const char* text, size_t length)
{
    // A lone "/" passes; a longer address may not end in one.
    if (length == 0 || text[0] != '/' || (length > 1 && text[length - 1] == '/'))
        return false;

    for (size_t i = 0; i < length; ++i)
        if (! isAddressCharacter (text[i]))
            return false;

    return true;
}
} // namespace

std::optional<juce::OSCMessage> OscPacketParser::parse (const void* data, size_t size)
{
    // A size of 0 passes here and fails at the address.
    if (data == nullptr || size % wordBytes != 0)
        return {};

    PacketReader reader (data, size);

    const auto address = reader.readString ((size_t) OscMessageDecoder::maxAddressLength);
    if (! address || ! isValidAddress (address->first, address->second))
        return {};

    // One character more than the argument limit, for the leading comma.
    const auto typeTags = reader.readString ((size_t) maxArguments + 1);
    if (! typeTags || typeTags->second == 0 || typeTags->first[0] != ',')
        return {};

    std::optional<juce::OSCMessage> message;

    // The pattern's constructor throws on text it does not accept, and an exception leaving the
    // reading thread would end the process.
    try
    {
        message.emplace (juce::OSCAddressPattern (juce::String (address->first, address->second)));
    }
    catch (const juce::OSCFormatError&)
    {
        return {};
    }

    for (size_t i = 1; i < typeTags->second; ++i)
    {
        switch (typeTags->first[i])
        {
            case 'i':
            case 'f':
            case 'r':
            {
                const auto word = reader.readWord();
                if (! word)
                    return {};

                if (typeTags->first[i] == 'i')
                {
                    message->addInt32 ((juce::int32) *word);
                }
                else if (typeTags->first[i] == 'f')
                {
                    float value;
                    // The word is already in host byte order, so copying its bits gives the float.
                    // NaN and infinity pass here; the decoder rejects them.
                    std::memcpy (&value, &*word, sizeof (value));
                    message->addFloat32 (value);
                }
                else
                {
                    message->addColour (juce::OSCColour::fromInt32 (*word));
                }
                break;
            }

            case 's':
                // The text must be well formed but is not kept. An empty string takes its place,
                // so that later arguments keep their index.
                if (! reader.readString (size))
                    return {};
                message->addString ({});
                break;

            case 'b':
            {
                const auto blobSize = reader.readWord();
                // The size is bounded before skipping, and the content is passed over along with
                // its padding.
                if (! blobSize || *blobSize > (uint32_t) std::numeric_limits<juce::int32>::max() || ! reader.skipPadded (*blobSize))
                    return {};
                message->addBlob ({});
                break;
            }

            default:
                // The width of an unknown type's data is not known, so nothing after it could be
                // located.
                return {};
        }
    }

    // Bytes beyond the tagged arguments reject the message. "/x" with one float fits exactly: 4
    // bytes of address, 4 of tags, 4 of value.
    if (! reader.atEnd())
        return {};

    return message;
}
