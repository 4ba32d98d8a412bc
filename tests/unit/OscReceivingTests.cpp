/*
 * Sends OSC messages through a real socket to a running processor and checks their effect on
 * parameters, holds and the connection. expectSets() compares all parameters before and after a
 * message, so a change to an unnamed parameter fails as well, and expectIgnored() does the same
 * for packets that must have no effect. The later tests cover the hold, which a position message
 * places on an object that the trajectory engine is not moving, and the switching and rebinding of
 * the receiver. Objects count from 1 in addresses and parameter names, but from 0 in the
 * processor's arrays.
 */
#include "support/OscProcessorFixture.h"

#include <cmath>
#include <limits>

namespace
{
using Arg = OscTestArgument;

// The value is in the parameter's own units, after clamping and rounding, so it can differ from
// what the message carried.
struct Expectation
{
    const char* parameterId;
    float value;
};

// The expected list has to name each parameter that the message changes, because expectSets()
// takes a change to one outside the list as an error.
struct SetCase
{
    const char* address;
    OscTestArguments arguments;
    std::vector<Expectation> expected;
};

bool near (float actual, float expected)
{
    // The tolerance is a thousandth of the expected value, but at least 0.001: for 0.25 it is
    // 0.001, for 54.7 about 0.055.
    return std::abs (actual - expected) <= 1e-3f * std::max (1.0f, std::abs (expected));
}

class OscReceivingTest : public OscProcessorFixture
{
protected:
    void SetUp() override
    {
        // Setting up the base comes first, as startReceiving() needs its processor.
        OscProcessorFixture::SetUp();
        startReceiving();
    }

    // Sends the message, waits until every expected value is there and checks that no other
    // parameter moved.
    void expectSets (const SetCase& c)
    {
        SCOPED_TRACE (c.address);
        // The snapshot must be taken before sending, otherwise the message could already have
        // changed it.
        const auto before = allValues();
        peer.send (processor->oscReceivePort, c.address, c.arguments);

        // Delivery is asynchronous, so the message loop runs until all expected values are there
        // together. A message such as "/aed" sets three parameters, and one of them alone does not
        // end the wait.
        const bool arrived = MessagePump::runUntil (
            [&] {
                for (const auto& e : c.expected)
                    if (! near (value (e.parameterId), e.value))
                        return false;
                return true;
            },
            timeoutMs);

        // Reported before the assertion below ends the helper, so that a timeout shows which value
        // was wrong and what it was.
        for (const auto& e : c.expected)
            EXPECT_TRUE (near (value (e.parameterId), e.value)) << e.parameterId << " = " << value (e.parameterId)
                                                               << ", expected " << e.value;
        ASSERT_TRUE (arrived);

        // The expected parameters are put back to their old values in the copy, after which the
        // two snapshots must be equal.
        auto after = allValues();
        for (const auto& e : c.expected)
            after[e.parameterId] = before.at (e.parameterId);
        EXPECT_EQ (after, before);
    }

    // Takes raw bytes instead of an address and arguments, so that bundles can be passed as well.
    void expectIgnored (const std::vector<uint8_t>& packet, const char* what)
    {
        SCOPED_TRACE (what);
        auto before = allValues();
        peer.sendBytes (processor->oscReceivePort, packet.data(), packet.size());
        // An ignored packet gives nothing to wait for, so a fence is sent behind it and the
        // comparison waits for that.
        sendFenceAndWait();

        auto after = allValues();
        // The fence may alter the feedback, so this one parameter is taken out of the comparison.
        after["feedback"] = before["feedback"];
        EXPECT_EQ (after, before);
    }
};

TEST_F (OscReceivingTest, EveryGlobalNameSetsItsParameter)
{
    // The processor's timer moves the enabled objects by the tap offsets; with none enabled, each
    // message sets its own parameter only.
    for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
        processor->setParameterFromOsc (ParameterLayout::objectParameterId (index, "enabled"), 0.0f);

    // The rows run in order on one processor, so each starts from the values the rows before it
    // left. Some show rounding: -12.34 dB is expected as -12.3, and the tolerance of about 0.012
    // would not let the unrounded value pass.
    const SetCase cases[] = {
        { "/mvn/global/delaytime", { Arg::intArg (250) }, { { "delayTime", 250 } } },
        { "/mvn/global/temposync", { Arg::intArg (1) }, { { "tempoSync", 1 } } },
        { "/mvn/global/notedivision", { Arg::floatArg (8) }, { { "noteDivision", 8 } } },
        { "/mvn/global/syncmode", { Arg::intArg (2) }, { { "syncMode", 2 } } },
        { "/mvn/global/feedback", { Arg::floatArg (0.55f) }, { { "feedback", 0.55f } } },
        { "/mvn/global/filterlp", { Arg::floatArg (1234.4f) }, { { "filterLP", 1234 } } },
        { "/mvn/global/filterhp", { Arg::intArg (321) }, { { "filterHP", 321 } } },
        { "/mvn/global/filterlpq", { Arg::floatArg (2.5f) }, { { "filterLPQ", 2.5f } } },
        { "/mvn/global/filterhpq", { Arg::floatArg (1.25f) }, { { "filterHPQ", 1.25f } } },
        { "/mvn/global/filterenabled", { Arg::intArg (1) }, { { "filterEnabled", 1 } } },
        { "/mvn/global/drywet", { Arg::floatArg (0.25f) }, { { "dryWet", 0.25f } } },
        { "/mvn/global/inputgain", { Arg::floatArg (-12.34f) }, { { "inputGain", -12.3f } } },
        { "/mvn/global/outputgain", { Arg::intArg (6) }, { { "outputGain", 6 } } },
        { "/mvn/global/air", { Arg::intArg (1) }, { { "airAbsorption", 1 } } },
        { "/mvn/global/wobble", { Arg::floatArg (0.6f) }, { { "wobbleEnabled", 1 } } },
        { "/mvn/global/wobbleamount", { Arg::floatArg (42.5f) }, { { "wobbleAmount", 42.5f } } },
        { "/mvn/global/wobblemorph", { Arg::floatArg (77.7f) }, { { "wobbleMorph", 77.7f } } },
        { "/mvn/global/tapazimuth", { Arg::floatArg (30) }, { { "globalTapAzimuth", 30 } } },
        { "/mvn/global/tapelevation", { Arg::intArg (-20) }, { { "globalTapElevation", -20 } } },
        { "/mvn/global/tapdistance", { Arg::floatArg (0.25f) }, { { "globalTapDistance", 0.25f } } },
        { "/mvn/global/tappitch", { Arg::floatArg (3) }, { { "globalTapPitch", 3 } } },
        { "/mvn/global/tapdoppler", { Arg::floatArg (50) }, { { "globalTapDoppler", 50 } } },
        { "/mvn/global/tapspeed", { Arg::floatArg (-1.5f) }, { { "globalTapSpeed", -1.5f } } },
    };
    // The same count as the table of global names has in the decoder tests, so that no name is
    // left without a row.
    static_assert (std::size (cases) == 23);

    for (const auto& c : cases)
        expectSets (c);

    // The six tap offsets are recorded and, with no editor open, taken in by the timer.
    processor->runTimerTick();
    // Listed in the order of the names' tap indices, from azimuth at 0 to speed at 5, and with the
    // values sent above.
    const std::array<float, 6> taps { 30, -20, 0.25f, 3, 50, -1.5f };
    for (size_t i = 0; i < taps.size(); ++i)
    {
        // The first array holds what the messages brought and the second what the timer has taken
        // over, so both agree only after the tick.
        EXPECT_NEAR (processor->lastGlobalTapValues[i], taps[i], 1e-4) << i;
        EXPECT_NEAR (processor->appliedGlobalTapValues[i], taps[i], 1e-4) << i;
    }
    // The tick has to clear the flag, or the same offsets would count as new again on the next
    // one.
    EXPECT_FALSE (processor->globalTapsChangedByOsc.load());

    // Switches count as on from 0.5; a value of another type reads as 0, which the range raises.
    expectSets ({ "/mvn/global/wobble", { Arg::floatArg (0.4f) }, { { "wobbleEnabled", 0 } } });
    // Text reads as 0, which is below the shortest delay, so the parameter ends at 1.
    expectSets ({ "/mvn/global/delaytime", { Arg::stringArg ("abc") }, { { "delayTime", 1 } } });
    // Integers are converted before the clamp, so 5 becomes 5.0 and then the range's upper end, 1.
    expectSets ({ "/mvn/global/drywet", { Arg::intArg (5) }, { { "dryWet", 1 } } });
    // Globals that are not tap offsets must leave the flag alone.
    EXPECT_FALSE (processor->globalTapsChangedByOsc.load());
}

TEST_F (OscReceivingTest, EveryObjectFieldSetsItsParameters)
{
    // Several rows go past a range to show that values are clamped and not wrapped: an azimuth of
    // 190 becomes 180, not -170, a pitch of 30 becomes 12 and an input of 7 becomes 2. The three
    // values of "/aed" are clamped one by one, so -200, -95 and 1.5 give -180, -90 and 1.
    const SetCase cases[] = {
        { "/adm/obj/03/azim", { Arg::floatArg (30) }, { { "object3_azimuth", 30 } } },
        { "/mvn/obj/5/azim", { Arg::floatArg (190) }, { { "object5_azimuth", 180 } } },
        { "/adm/obj/1/elev", { Arg::floatArg (45.5f) }, { { "object1_elevation", 45.5f } } },
        { "/mvn/obj/2/dist", { Arg::floatArg (0.25f) }, { { "object2_distance", 0.25f } } },
        { "/adm/obj/4/aed",
          { Arg::floatArg (-60), Arg::floatArg (10), Arg::floatArg (0.8f) },
          { { "object4_azimuth", -60 }, { "object4_elevation", 10 }, { "object4_distance", 0.8f } } },
        { "/mvn/obj/6/aed",
          { Arg::floatArg (-200), Arg::floatArg (-95), Arg::floatArg (1.5f) },
          { { "object6_azimuth", -180 }, { "object6_elevation", -90 }, { "object6_distance", 1 } } },
        { "/adm/obj/7/xyz",
          { Arg::floatArg (-1), Arg::floatArg (0), Arg::floatArg (0) },
          { { "object7_azimuth", 90 }, { "object7_elevation", 0 }, { "object7_distance", 1 } } },
        { "/mvn/obj/8/xyz",
          { Arg::floatArg (0), Arg::floatArg (0), Arg::floatArg (2) },
          { { "object8_azimuth", 0 }, { "object8_elevation", 90 }, { "object8_distance", 1 } } },
        { "/mvn/obj/12/enabled", { Arg::intArg (1) }, { { "object12_enabled", 1 } } },
        { "/adm/obj/1/enabled", { Arg::floatArg (0.4f) }, { { "object1_enabled", 0 } } },
        { "/adm/obj/6/doppler", { Arg::floatArg (0.4f) }, { { "object6_dopplerAmount", 0.4f } } },
        { "/mvn/obj/7/pitch", { Arg::floatArg (-5) }, { { "object7_pitchShift", -5 } } },
        { "/mvn/obj/4/pitch", { Arg::floatArg (30) }, { { "object4_pitchShift", 12 } } },
        { "/adm/obj/8/trajectory", { Arg::intArg (3) }, { { "object8_trajectoryShape", 3 } } },
        { "/mvn/obj/9/speed", { Arg::floatArg (2.5f) }, { { "object9_trajectorySpeed", 2.5f } } },
        { "/adm/obj/10/direction", { Arg::intArg (1) }, { { "object10_trajectoryDirection", 1 } } },
        { "/mvn/obj/11/input", { Arg::intArg (2) }, { { "object11_inputChannel", 2 } } },
        { "/mvn/obj/10/input", { Arg::intArg (7) }, { { "object10_inputChannel", 2 } } },
    };

    for (const auto& c : cases)
        expectSets (c);
}

// "/x", "/y" and "/z" each replace one stored coordinate and compute the position anew from all
// three. The stored ones start at 0 and not at the object's position: "/y" 0.5 gives azimuth 0,
// although the object stood at 45. The distance stays at 0.5 and so is not listed. The steps build
// on each other and have to stay in this order.
TEST_F (OscReceivingTest, SingleAxisFieldsKeepTheirOwnCoordinates)
{
    // Object 2 starts at azimuth 45, distance 0.5.
    expectSets ({ "/adm/obj/2/y", { Arg::floatArg (0.5f) }, { { "object2_azimuth", 0 } } });
    // With y still 0.5, the point lies at (0.5, 0.5, 0): 45 degrees to the right at distance sqrt
    // (0.5) = 0.7071, which the parameter rounds to 0.71.
    expectSets ({ "/adm/obj/2/x",
                  { Arg::floatArg (0.5f) },
                  { { "object2_azimuth", -45 }, { "object2_distance", 0.71f } } });
    // sqrt (0.5) above a horizontal 0.7071: 54.7 degrees up, distance clamped.
    expectSets ({ "/mvn/obj/2/z",
                  { Arg::floatArg (1) },
                  { { "object2_elevation", 54.7f }, { "object2_distance", 1 } } });

    // "/xyz" leaves the stored coordinates alone: "/z" afterwards still starts from x = y = 0.
    expectSets ({ "/adm/obj/9/xyz",
                  { Arg::floatArg (1), Arg::floatArg (0), Arg::floatArg (0) },
                  { { "object9_azimuth", -90 }, { "object9_distance", 1 } } });
    // Had "/xyz" stored its x = 1, the point would be (1, 0, 0.5), with azimuth -90, an elevation
    // of about 26.6 and a distance clamped to 1.
    expectSets ({ "/adm/obj/9/z",
                  { Arg::floatArg (0.5f) },
                  { { "object9_azimuth", 0 }, { "object9_elevation", 90 }, { "object9_distance", 0.5f } } });
}

TEST_F (OscReceivingTest, MalformedMessagesChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    struct IgnoredCase
    {
        const char* address;
        OscTestArguments arguments;
    };

    // The groups are object numbers outside 1 to 12, arguments of the wrong type or number,
    // addresses with wrong case or unknown names, and values that are not finite. Some are stopped
    // by the packet parser, such as doubles and trailing slashes, others by the decoder, such as
    // an integer for "/azim". From here the two look the same.
    const IgnoredCase cases[] = {
        { "/adm/obj/0/azim", { Arg::floatArg (30) } },
        { "/adm/obj/13/azim", { Arg::floatArg (30) } },
        { "/adm/obj/-3/azim", { Arg::floatArg (30) } },
        { "/adm/obj/99999999999999999999/azim", { Arg::floatArg (30) } },
        { "/adm/obj/3", { Arg::floatArg (30) } },
        { "/adm/obj/3/azim", { Arg::intArg (30) } },
        { "/adm/obj/3/azim", { Arg::stringArg ("30") } },
        { "/adm/obj/3/azim", { Arg::doubleArg (30) } },
        { "/adm/obj/3/azim", { Arg::blobArg ("abcd") } },
        { "/adm/obj/3/azim", {} },
        { "/adm/obj/3/aed", { Arg::floatArg (30), Arg::floatArg (10) } },
        { "/adm/obj/3/aed", { Arg::floatArg (30), Arg::intArg (10), Arg::floatArg (0.5f) } },
        { "/mvn/obj/3/doppler", { Arg::intArg (1) } },
        { "/mvn/obj/3/speed", { Arg::stringArg ("fast") } },
        { "/mvn/obj/3/enabled", {} },
        { "/ADM/obj/3/azim", { Arg::floatArg (30) } },
        { "/adm/obj/3/AZIM", { Arg::floatArg (30) } },
        { "/adm/obj/3/azimuth", { Arg::floatArg (30) } },
        { "/adm/obj/3/azim/", { Arg::floatArg (30) } },
        { "/mvn/obj/3/unknown", { Arg::floatArg (30) } },
        { "/MVN/global/delaytime", { Arg::intArg (250) } },
        { "/mvn/global/DelayTime", { Arg::intArg (250) } },
        { "/mvn/global/delaytime/", { Arg::intArg (250) } },
        { "/mvn/global/outputformat", { Arg::intArg (3) } },
        { "/mvn/global/unknown", { Arg::intArg (3) } },
        { "/mvn/global/delaytime", {} },
        { "/other/delaytime", { Arg::intArg (250) } },
        // Non-finite values would otherwise slip through the clamps into the audio thread.
        { "/adm/obj/3/azim", { Arg::floatArg (nan) } },
        { "/adm/obj/3/aed", { Arg::floatArg (0), Arg::floatArg (0), Arg::floatArg (nan) } },
        { "/adm/obj/3/xyz", { Arg::floatArg (-infinity), Arg::floatArg (0), Arg::floatArg (0) } },
        { "/adm/obj/3/x", { Arg::floatArg (infinity) } },
        { "/mvn/obj/3/pitch", { Arg::floatArg (nan) } },
        { "/mvn/global/delaytime", { Arg::floatArg (nan) } },
        { "/mvn/global/feedback", { Arg::floatArg (infinity) } },
    };

    for (const auto& c : cases)
        expectIgnored (OscTestPeer::encode (c.address, c.arguments), c.address);

    // Bundles are not looked into.
    expectIgnored (OscTestPeer::encodeBundle ("/adm/obj/3/azim", { Arg::floatArg (30) }), "bundle");
    expectIgnored (OscTestPeer::encodeBundle ("/mvn/global/delaytime", { Arg::intArg (250) }), "bundle");

    // Addresses past the length bound are not parsed, however the object number reads.
    const auto padded = "/adm/obj/" + std::string (70, '0') + "3/azim";
    // The address has 85 characters, and the limit is 64. Its number would read as object 3 if the
    // length were not checked.
    expectIgnored (OscTestPeer::encode (padded, { Arg::floatArg (30) }), "overlong address");

    // Nothing of the above took a hold either.
    for (const auto& held : processor->oscHoldFlags)
        EXPECT_FALSE (held.load());
}

TEST_F (OscReceivingTest, StillObjectIsHeldUntil500MsAfterItsLastPositionMessage)
{
    peer.send (processor->oscReceivePort, "/adm/obj/5/azim", { Arg::floatArg (10) });
    // Object 5 has index 4. The flag is set when the message is handled, not when it is sent, so
    // it has to be waited for.
    ASSERT_TRUE (MessagePump::runUntil ([this] { return processor->oscHoldFlags[4].load(); }, timeoutMs));
    const double firstMs = processor->oscHoldTimes[4];

    // 250 ms is half of the hold time, so the flag must still be set.
    MessagePump::runFor (250);
    EXPECT_TRUE (processor->oscHoldFlags[4].load());

    // A second message renews the hold.
    peer.send (processor->oscReceivePort, "/adm/obj/5/aed", { Arg::floatArg (20), Arg::floatArg (0), Arg::floatArg (0.5f) });
    // The flag is set already and cannot show the arrival of the second message, but the later
    // time stamp can.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return processor->oscHoldTimes[4] > firstMs; }, timeoutMs));
    const double lastMs = processor->oscHoldTimes[4];

    double releasedMs = 0;
    ASSERT_TRUE (MessagePump::runUntil (
        [&] {
            // Read anew on each poll, so that the value left at the end belongs to the poll that
            // found the flag cleared. It is the same clock as the hold times use, as the two are
            // subtracted below.
            releasedMs = juce::Time::getMillisecondCounterHiRes();
            return ! processor->oscHoldFlags[4].load();
        },
        timeoutMs));

    // Measured from the second message: a hold that still counted from the first would end at
    // least 250 ms too early and fail here.
    EXPECT_GE (releasedMs - lastMs, MorvaneProcessor::oscHoldMs);
    // The extra 250 ms leaves room for the release and the polling to come round.
    EXPECT_LT (releasedMs - lastMs, MorvaneProcessor::oscHoldMs + 250);

    // Only object 5 was ever held.
    for (size_t i = 0; i < processor->oscHoldFlags.size(); ++i)
        if (i != 4)
            EXPECT_FALSE (processor->oscHoldFlags[i].load()) << i;
}

TEST_F (OscReceivingTest, OnlyObjectsTheTrajectoryEngineMovesTakeNoHold)
{
    // Objects 6 and 7 move once a block has advanced them, at speed 0 too (at the start of the
    // shape); object 8 gets its shape after that block, object 9 has none.
    processor->setParameterFromOsc ("object6_trajectoryShape", 2);
    // Speed 0 leaves object 7 where it is, yet the engine still has control of it. Whether a hold
    // is taken depends on that control and not on visible motion.
    processor->setParameterFromOsc ("object7_trajectoryShape", 2);
    processor->setParameterFromOsc ("object7_trajectorySpeed", 0);
    // The order matters: the block makes the engine take up the shapes of objects 6 and 7, while a
    // shape set afterwards does not count until another block is rendered.
    renderBlock();
    processor->setParameterFromOsc ("object8_trajectoryShape", 2);

    const std::pair<int, bool> objects[] = { { 6, false }, { 7, false }, { 8, true }, { 9, true } };
    for (const auto& [number, held] : objects)
    {
        const auto n = std::to_string (number);
        // The strings built here are temporaries whose characters the case only points to. They
        // live until the end of the whole statement, so until expectSets() has returned. A SetCase
        // kept in a variable would be left with dangling pointers.
        expectSets ({ ("/adm/obj/" + n + "/azim").c_str(), { Arg::floatArg (20) }, { { ("object" + n + "_azimuth").c_str(), 20 } } });
        EXPECT_EQ (processor->oscHoldFlags[(size_t) number - 1].load(), held) << number;
        // The two must be opposites: an object that the engine moves takes no hold, and one that
        // it does not move takes one.
        EXPECT_EQ (processor->trajectoryEngine.isMoving (number - 1), ! held) << number;
    }
}

TEST_F (OscReceivingTest, SwitchingReceivingOffReleasesEveryHoldAndStopsListening)
{
    expectSets ({ "/adm/obj/1/azim", { Arg::floatArg (10) }, { { "object1_azimuth", 10 } } });
    expectSets ({ "/adm/obj/2/azim", { Arg::floatArg (10) }, { { "object2_azimuth", 10 } } });
    // Both holds have to be in place before the switch goes off, otherwise the checks for their
    // release would prove nothing.
    ASSERT_TRUE (processor->oscHoldFlags[0].load() && processor->oscHoldFlags[1].load());

    const int port = processor->oscReceivePort;
    processor->setOscReceiveEnabled (false);
    // The disconnection need not be complete when the setter returns, so the message loop runs
    // until it shows.
    ASSERT_TRUE (MessagePump::runUntil ([this] { return ! processor->oscReceiverConnected; }, timeoutMs));
    EXPECT_FALSE (processor->oscHoldFlags[0].load());
    EXPECT_FALSE (processor->oscHoldFlags[1].load());

    peer.send (port, "/mvn/global/delaytime", { Arg::intArg (777) });
    // With the receiver down, a fence would never arrive, so a fixed time is given in which a
    // message that still got through would show up.
    MessagePump::runFor (100);
    EXPECT_NE (value ("delayTime"), 777.0f);
}

TEST_F (OscReceivingTest, PortChangeWhileConnectedRebindsAtOnce)
{
    const int newPort = OscTestPeer::pickFreePort();
    processor->setOscReceivePort (newPort);
    // Neither a tick nor the message loop runs before this check, so the setter itself has to
    // rebind.
    EXPECT_TRUE (processor->oscReceiverConnected);
    // The new port is a setting to be saved, which the dirty flag marks.
    EXPECT_TRUE (processor->settingsDirty.load());

    // The helper reads the port from the processor when it sends, so this message already goes to
    // the new one.
    expectSets ({ "/mvn/global/delaytime", { Arg::intArg (640) }, { { "delayTime", 640 } } });
}

TEST_F (OscReceivingTest, PortTakenByAnotherInstanceIsReportedNotConnected)
{
    MorvaneProcessor other (false);
    // Both instances have to bind the same address and port for the second bind to collide with
    // the first.
    other.oscReceiveBindAddress = "127.0.0.1";
    other.oscReceivePort = processor->oscReceivePort;
    // The attempt is made directly, so its result comes back as the return value without a timer
    // tick.
    EXPECT_FALSE (other.connectOscReceiver());

    // The first instance still gets the messages.
    expectSets ({ "/mvn/global/delaytime", { Arg::intArg (420) }, { { "delayTime", 420 } } });
}
} // namespace
