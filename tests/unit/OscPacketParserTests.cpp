/*
 * Feeds raw datagrams to the OSC packet parser and checks which become messages and which are
 * dropped. Valid packets come from the test peer's encoder, and the tests then cut, extend or
 * overwrite single bytes, so that each refusal has one known cause. The byte positions used here
 * follow from OSC's layout of four-byte words: a padded address, a padded type tag string starting
 * with a comma, then the arguments. No socket or processor takes part, which makes large numbers
 * of random packets cheap.
 */
#include "processor/OscPacketParser.h"

#include "support/OscTestPeer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Arg = OscTestArgument;

std::optional<juce::OSCMessage> parse (const std::vector<uint8_t>& packet)
{
    return OscPacketParser::parse (packet.data(), packet.size());
}

TEST (OscPacketParser, ReadsWhatLibloWrites)
{
    // The final float sits behind a string and a five-byte blob that is padded to eight. It only
    // reads as 0.25 if the parser has stepped over both by their padded lengths.
    const auto packet = OscTestPeer::encode ("/adm/obj/3/aed", { Arg::floatArg (-12.5f), Arg::intArg (-7), Arg::stringArg ("abc"),
                                                                 Arg::blobArg ("12345"), Arg::floatArg (0.25f) });
    const auto message = parse (packet);
    ASSERT_TRUE (message);
    EXPECT_EQ (message->getAddressPattern().toString(), "/adm/obj/3/aed");
    ASSERT_EQ (message->size(), 5);
    EXPECT_TRUE ((*message)[0].isFloat32());
    EXPECT_EQ ((*message)[0].getFloat32(), -12.5f);
    EXPECT_TRUE ((*message)[1].isInt32());
    EXPECT_EQ ((*message)[1].getInt32(), -7);
    EXPECT_TRUE ((*message)[2].isString());
    EXPECT_TRUE ((*message)[3].isBlob());
    EXPECT_EQ ((*message)[4].getFloat32(), 0.25f);

    // Every string length against its padding.
    for (const auto* text : { "", "a", "ab", "abc", "abcd", "abcde" })
    {
        // A terminator always follows the text, so "abc" fills one word but "abcd" needs two. The
        // float behind the string shows whether the next argument was found in the right place.
        const auto padded = parse (OscTestPeer::encode ("/x", { Arg::stringArg (text), Arg::floatArg (1) }));
        ASSERT_TRUE (padded) << text;
        EXPECT_EQ ((*padded)[1].getFloat32(), 1.0f);
    }

    // A message without arguments still has its type tag string.
    EXPECT_TRUE (parse (OscTestPeer::encode ("/mvn/global/delaytime", {})));
}

TEST (OscPacketParser, DropsWhatThePluginCannotUse)
{
    EXPECT_FALSE (parse (OscTestPeer::encodeBundle ("/adm/obj/3/azim", { Arg::floatArg (1) })));
    EXPECT_FALSE (parse (OscTestPeer::encode ("/adm/obj/3/azim", { Arg::doubleArg (1) })));
    EXPECT_FALSE (parse (OscTestPeer::encode ("/adm/obj/3/azim/", { Arg::floatArg (1) })));
    EXPECT_FALSE (parse (OscTestPeer::encode ("adm/obj/3/azim", { Arg::floatArg (1) })));
    EXPECT_FALSE (parse (OscTestPeer::encode ("/adm/obj/3/a#zim", { Arg::floatArg (1) })));
    // 64 letters and the slash make 65 characters, one more than is accepted, while the next
    // line's 64 characters pass.
    EXPECT_FALSE (parse (OscTestPeer::encode ("/" + std::string (64, 'a'), { Arg::floatArg (1) })));
    EXPECT_TRUE (parse (OscTestPeer::encode ("/" + std::string (63, 'a'), { Arg::floatArg (1) })));

    OscTestArguments many (OscPacketParser::maxArguments, Arg::floatArg (1));
    // The limit itself is allowed, and one argument more refuses the whole message instead of
    // dropping the surplus.
    EXPECT_TRUE (parse (OscTestPeer::encode ("/x", many)));
    many.push_back (Arg::floatArg (1));
    EXPECT_FALSE (parse (OscTestPeer::encode ("/x", many)));

    const auto valid = OscTestPeer::encode ("/adm/obj/3/azim", { Arg::floatArg (1) });
    ASSERT_TRUE (parse (valid));

    // Every cut of a valid message, and trailing bytes, are malformed.
    for (size_t size = 0; size < valid.size(); ++size)
        EXPECT_FALSE (OscPacketParser::parse (valid.data(), size)) << size;

    auto longer = valid;
    // Four bytes keep the size a multiple of four, so it is the unused rest that must cause the
    // refusal, not the alignment.
    longer.insert (longer.end(), 4, 0);
    EXPECT_FALSE (parse (longer));

    // Padding must be zeros: "/x" and ",f" each take one word, two characters, their terminator
    // and one zero.
    const auto shortValid = OscTestPeer::encode ("/x", { Arg::floatArg (1) });
    ASSERT_TRUE (parse (shortValid));
    // Bytes 0 to 3 hold "/x" and bytes 4 to 7 hold ",f", so 3 and 7 are the second zeros, after
    // the terminators.
    for (const size_t paddingAt : { (size_t) 3, (size_t) 7 })
    {
        auto badPadding = shortValid;
        badPadding[paddingAt] = 'x';
        EXPECT_FALSE (parse (badPadding)) << paddingAt;
    }

    // A blob may not claim more bytes than the datagram has.
    auto blob = OscTestPeer::encode ("/x", { Arg::blobArg ("abcd") });
    ASSERT_TRUE (parse (blob));
    // The blob's four data bytes need no padding, so its big-endian size field starts eight bytes
    // before the end, and this is its highest byte.
    const size_t sizeAt = blob.size() - 8;
    // The size turns from 4 into 0x7f000004. Adding that to an offset in 32 bits could overflow,
    // so the bound has to hold for huge values too.
    blob[sizeAt] = 0x7f;
    EXPECT_FALSE (parse (blob));
    blob[sizeAt] = 0xff; // negative
    EXPECT_FALSE (parse (blob));
}

TEST (OscPacketParser, KeepsUndecodedTextAwayFromTheFramework)
{
    // An address with bytes that are not printable ASCII; the framework's own parser corrupts
    // the heap while splitting it.
    std::vector<uint8_t> packet { '/', 'a', 'd', 'm', '/', 'o', 'b', 'j', '/', 0xce, 0x3d, 0xbd, 0x9e, 0xce, 0x02, 0x5a, 0xf8, 0x80, 0 };
    // Apart from the address, the packet is completed as a well-formed message with one float, so
    // the refusal can only come from the address bytes.
    while (packet.size() % 4 != 0)
        packet.push_back (0);
    for (const char c : { ',', 'f', '\0', '\0' })
        packet.push_back ((uint8_t) c);
    packet.insert (packet.end(), { 0x3f, 0x80, 0, 0 });
    EXPECT_FALSE (parse (packet));

    // A string argument's contents are never decoded.
    const auto text = parse (OscTestPeer::encode ("/x", { Arg::stringArg ("\xce\xbd\x9e\xf8\x80") }));
    ASSERT_TRUE (text);
    EXPECT_TRUE ((*text)[0].isString());
    // The argument keeps its place and its type, but its text comes out empty. The decoder needs
    // no more, as it treats text the same whatever it says.
    EXPECT_TRUE ((*text)[0].getString().isEmpty());
}

TEST (OscPacketParser, RandomAndMutatedDatagrams)
{
    const std::vector<std::vector<uint8_t>> seeds {
        OscTestPeer::encode ("/adm/obj/3/aed", { Arg::floatArg (1), Arg::floatArg (2), Arg::floatArg (0.5f) }),
        OscTestPeer::encode ("/mvn/global/delaytime", { Arg::intArg (250), Arg::stringArg ("abc"), Arg::blobArg ("xyz") }),
        OscTestPeer::encodeBundle ("/adm/obj/1/azim", { Arg::floatArg (1) }),
    };

    juce::Random random (99);
    int accepted = 0;

    for (int i = 0; i < 200000; ++i)
    {
        auto packet = seeds[(size_t) random.nextInt ((int) seeds.size())];
        // One packet in eight gets a random size from 0 to 95 bytes, which cuts it short or
        // extends it with zeros.
        if (random.nextInt (8) == 0)
            packet.resize ((size_t) random.nextInt (96));

        // Between none and three bytes are overwritten, so some seeds pass unchanged.
        for (int n = random.nextInt (4); --n >= 0 && ! packet.empty();)
            packet[(size_t) random.nextInt ((int) packet.size())] = (uint8_t) random.nextInt (256);

        if (const auto message = OscPacketParser::parse (packet.data(), packet.size()))
        {
            ++accepted;
            const auto address = message->getAddressPattern().toString();
            // Later code may rely on these two properties of an accepted message, however the
            // packet was damaged.
            ASSERT_TRUE (address.startsWithChar ('/'));
            ASSERT_LE (message->size(), OscPacketParser::maxArguments);
        }
    }

    // Unharmed seeds and harmless mutations still get through.
    EXPECT_GT (accepted, 1000);
}
} // namespace
