/*
 * Floods the processor's OSC receive port with datagrams from a seeded random generator and then
 * checks the state it was left in. seedPackets() builds well-formed messages from the address
 * tables, mutate() damages copies of them, and about a quarter of the traffic is plain noise
 * instead. The packets travel through a real socket, so the message loop is pumped now and then
 * while sending. A fence message ends the run, and the parameters are judged after it, since
 * earlier packets could still be waiting to be handled.
 */
#include "support/OscProcessorFixture.h"

#include "processor/OscAddressTables.h"

#include <cmath>
#include <cstring>

namespace
{
using Arg = OscTestArgument;

class OscFuzzTest : public OscProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because startReceiving() works on the processor
        // that the tests share through it.
        OscProcessorFixture::SetUp();
        startReceiving();
    }

    // Valid messages for every field and global name, the starting points of the mutations.
    static std::vector<std::vector<uint8_t>> seedPackets()
    {
        std::vector<std::vector<uint8_t>> seeds;
        for (const auto& field : oscObjectFieldSpecs)
        {
            // The argument list has to suit the field, or the unmutated seed would already be
            // refused: a three-float field such as "/aed" gets three floats, the others one.
            const auto three = field.arguments == OscArgumentKind::threeFloats;
            const OscTestArguments arguments = three ? OscTestArguments { Arg::floatArg (0.5f), Arg::floatArg (-0.25f), Arg::floatArg (0.75f) }
                                                     : OscTestArguments { Arg::floatArg (0.5f) };
            seeds.push_back (OscTestPeer::encode (std::string ("/adm/obj/4") + field.name, arguments));
            seeds.push_back (OscTestPeer::encode (std::string ("/mvn/obj/11") + field.name, arguments));
        }

        for (const auto& global : oscGlobalNameSpecs)
        {
            // Globals accept both floats and integers, so each name is seeded with both to reach
            // the two conversions.
            seeds.push_back (OscTestPeer::encode (std::string ("/mvn/global") + global.name, { Arg::floatArg (0.5f) }));
            seeds.push_back (OscTestPeer::encode (std::string ("/mvn/global") + global.name, { Arg::intArg (3) }));
        }

        seeds.push_back (OscTestPeer::encodeBundle ("/adm/obj/2/aed", { Arg::floatArg (1), Arg::floatArg (2), Arg::floatArg (0.5f) }));
        return seeds;
    }

    // Applies one of five kinds of damage in place. The test may call it up to three times on the
    // same packet, so each kind has to cope with a packet that an earlier call has emptied.
    static void mutate (std::vector<uint8_t>& packet, juce::Random& random)
    {
        // Bit patterns of NaN, infinities, the largest floats and a denormal, big-endian.
        static const uint32_t specialFloats[] = { 0x7fc00000u, 0xffc00001u, 0x7f800000u, 0xff800000u,
                                                  0x7f7fffffu, 0xff7fffffu, 0x00000001u };

        switch (random.nextInt (5))
        {
            case 0: // flip a few bytes
                for (int n = 1 + random.nextInt (4); --n >= 0 && ! packet.empty();)
                    packet[(size_t) random.nextInt ((int) packet.size())] = (uint8_t) random.nextInt (256);
                break;

            case 1: // cut short
                // The new size runs from 0 to the full size, both included. The + 1 also keeps the
                // bound at 1 for an empty packet, as nextInt needs a positive limit.
                packet.resize ((size_t) random.nextInt ((int) packet.size() + 1));
                break;

            case 2: // run on with noise
                for (int n = random.nextInt (64); --n >= 0;)
                    packet.push_back ((uint8_t) random.nextInt (256));
                break;

            case 3: // an argument word becomes a special float
                // Picks one of the last three whole words. An "/adm/obj/4/aed" message has 36
                // bytes, so 9 words, and the choice falls on byte 24, 28 or 32, which are its
                // three floats. With a single argument, the type tags or the end of the address
                // can be hit instead.
                if (const int words = (int) packet.size() / 4; words > 0)
                {
                    const auto word = specialFloats[random.nextInt ((int) std::size (specialFloats))];
                    const auto at = (size_t) (words - 1 - random.nextInt (std::min (3, words))) * 4;
                    for (size_t b = 0; b < 4; ++b)
                        packet[at + b] = (uint8_t) (word >> (24 - 8 * b));
                }
                break;

            default: // a type tag changes
                for (size_t i = 0; i < packet.size(); ++i)
                    if (packet[i] == ',' && i + 1 < packet.size())
                    {
                        const char tags[] = "fisbdhtTFNIc[]";
                        // Hits the first or second byte after the first comma that has a byte
                        // behind it. The distance to the packet's end limits the choice, so the
                        // write stays inside.
                        const auto at = i + 1 + (size_t) random.nextInt (std::min (2, (int) (packet.size() - i - 1)));
                        packet[at] = (uint8_t) tags[random.nextInt ((int) std::strlen (tags))];
                        break;
                    }
                break;
        }
    }

    void expectEveryParameterFiniteAndInRange()
    {
        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const float plain = value (ranged->getParameterID());
            const auto& range = ranged->getNormalisableRange();
            // Finiteness comes first because a NaN has no place in a range. ASSERT leaves this
            // helper at the first such parameter, while the range checks go on to the next one.
            ASSERT_TRUE (std::isfinite (plain)) << ranged->getParameterID();
            EXPECT_GE (plain, range.start) << ranged->getParameterID();
            EXPECT_LE (plain, range.end) << ranged->getParameterID();
        }

        for (const auto time : processor->oscHoldTimes)
            EXPECT_TRUE (std::isfinite (time));
    }
};

TEST_F (OscFuzzTest, MalformedPacketsNeverCrashOrLeaveNonFiniteValues)
{
    constexpr int packets = 6000;
    constexpr int packetsBetweenPumps = 40;
    constexpr int maxRandomPacketBytes = 512;

    const auto seeds = seedPackets();
    // The fixed seed gives the same packets on each run, so a failure can be repeated.
    juce::Random random (20240611);
    std::vector<uint8_t> packet;

    for (int i = 0; i < packets; ++i)
    {
        if (random.nextInt (4) == 0)
        {
            // Sizes run from 0 to 511 bytes, so empty datagrams are sent too.
            packet.resize ((size_t) random.nextInt (maxRandomPacketBytes));
            for (auto& byte : packet)
                byte = (uint8_t) random.nextInt (256);

            // Give some of the noise a plausible start, so that it gets past the first checks.
            if (packet.size() > 9 && random.nextBool())
                std::memcpy (packet.data(), "/adm/obj/", 9);
        }
        else
        {
            packet = seeds[(size_t) random.nextInt ((int) seeds.size())];
            for (int n = 1 + random.nextInt (3); --n >= 0;)
                mutate (packet, random);
        }

        peer.sendBytes (processor->oscReceivePort, packet.data(), packet.size());

        // Pumping after each 40th packet, 150 times in all, lets the receiver work while more
        // packets come in, without making 6000 sends slow.
        if (i % packetsBetweenPumps == 0)
            MessagePump::runFor (1);
    }

    // Still listening, and whatever got through left only finite values in range.
    sendFenceAndWait();
    EXPECT_TRUE (processor->oscReceiverConnected);
    expectEveryParameterFiniteAndInRange();
}
} // namespace
