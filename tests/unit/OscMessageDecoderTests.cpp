/*
 * Tests the step between a parsed OSC message and a parameter change: which addresses name an
 * object field or a global, which arguments each of them accepts, and how x, y, z become azimuth,
 * elevation and distance. The address parsers are tested directly, and decode() then adds the
 * rules on arguments, finite values and address length. Most tests run over tables, with
 * SCOPED_TRACE or a streamed address to tell which row failed. The coordinate conversion is also
 * compared with a second implementation, aedOracle().
 */
#include "processor/OscMessageDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::OSCMessage message (const char* address)
{
    return juce::OSCMessage (juce::OSCAddressPattern (address));
}

// The C++ type of each argument decides its OSC type, so a test passes 30.0f for a float and a
// juce::int32 for an integer.
template <typename... Args>
juce::OSCMessage message (const char* address, Args... args)
{
    return juce::OSCMessage (juce::OSCAddressPattern (address), args...);
}

// Addresses count objects from 1 and the decoder from 0, so "/adm/obj/3/azim" is expected to give
// index 2. The field is null in the rows that must be refused.
struct ObjectAddressCase
{
    const char* address;
    int expectedIndex; // -1: not an object address
    const char* expectedField;
};

// Numbers 0 and 13 lie just outside the 12 objects. The very long number would overflow an int and
// must be refused rather than wrap to some valid object.
const ObjectAddressCase objectAddressCases[] = {
    { "/adm/obj/3/azim", 2, "/azim" },
    { "/adm/obj/03/azim", 2, "/azim" },
    { "/mvn/obj/12/input", 11, "/input" },
    { "/mvn/obj/1/xyz", 0, "/xyz" },
    { "/adm/obj/+4/dist", 3, "/dist" },
    { "/adm/obj/5x/elev", 4, "/elev" }, // read like atoi: digits up to the first other character
    { "/adm/obj/ 6/aed", 5, "/aed" },   // atoi skips leading blanks
    { "/mvn/obj/7/trajectory", 6, "/trajectory" },
    { "/adm/obj/0/azim", -1, nullptr },
    { "/adm/obj/13/azim", -1, nullptr },
    { "/adm/obj/-3/azim", -1, nullptr },
    { "/adm/obj/x/azim", -1, nullptr },
    { "/adm/obj//azim", -1, nullptr },
    { "/adm/obj/99999999999999999999999/azim", -1, nullptr },
    { "/adm/obj/3", -1, nullptr },
    { "/adm/obj/3/", -1, nullptr },
    { "/adm/obj/3/azim/", -1, nullptr },
    { "/adm/obj/3/AZIM", -1, nullptr },
    { "/adm/obj/3/azimuth", -1, nullptr },
    { "/ADM/obj/3/azim", -1, nullptr },
    { "/adm/object/3/azim", -1, nullptr },
    { "/mvn/global/delaytime", -1, nullptr },
};

TEST (OscMessageDecoder, ObjectAddresses)
{
    for (const auto& c : objectAddressCases)
    {
        SCOPED_TRACE (c.address);
        const auto parsed = OscMessageDecoder::parseObjectAddress (c.address);

        if (c.expectedIndex < 0)
        {
            // A refused address yields no value at all, so there is no field to look at and the
            // row ends here.
            EXPECT_FALSE (parsed.has_value());
            continue;
        }

        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->objectIndex, c.expectedIndex);
        EXPECT_STREQ (parsed->field->name, c.expectedField);
    }
}

TEST (OscMessageDecoder, EveryObjectFieldUnderBothPrefixes)
{
    for (const auto* prefix : { "/adm/obj/", "/mvn/obj/" })
        for (const auto& field : oscObjectFieldSpecs)
        {
            const juce::String address = juce::String (prefix) + "9" + field.name;
            SCOPED_TRACE (address);
            const auto parsed = OscMessageDecoder::parseObjectAddress (address);
            ASSERT_TRUE (parsed.has_value());
            EXPECT_EQ (parsed->objectIndex, 8);
            // Compares pointers, not names: the parser has to return the table's own entry,
            // through which later code reaches the field's other properties.
            EXPECT_EQ (parsed->field, &field);
        }
}

TEST (OscMessageDecoder, GlobalAddresses)
{
    // The receiving tests hold one row per global name and assert the same count, so a new name
    // means a change in both places.
    EXPECT_EQ (std::size (oscGlobalNameSpecs), 23u);

    for (const auto& spec : oscGlobalNameSpecs)
        EXPECT_EQ (OscMessageDecoder::parseGlobalAddress (juce::String ("/mvn/global") + spec.name), &spec) << spec.name;

    // These differ from valid addresses by letter case, a trailing slash, an unlisted name, a
    // missing name, a missing slash or a doubled one. The match has to be exact.
    for (const auto* address : { "/MVN/global/delaytime", "/mvn/global/delaytime/", "/mvn/global/outputformat",
                                 "/mvn/global/DelayTime", "/mvn/global/", "/mvn/globaldelaytime", "/mvn/global//delaytime" })
        EXPECT_EQ (OscMessageDecoder::parseGlobalAddress (address), nullptr) << address;
}

TEST (OscMessageDecoder, ArgumentRules)
{
    const juce::String text ("x");

    // Float fields take a float only.
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/adm/obj/3/azim", 30.0f))->values[0], 30.0f);
    // There is no conversion from integer here, unlike for the number fields further down.
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/azim", (juce::int32) 30)));
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/azim", text)));
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/azim")));
    // Surplus arguments are ignored, whatever their type, as long as the needed ones come first.
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/adm/obj/3/speed", 2.0f, text))->values[0], 2.0f);

    // Three-float fields need three floats in front.
    const auto aed = OscMessageDecoder::decode (message ("/adm/obj/3/aed", 1.0f, 2.0f, 0.5f, text));
    ASSERT_TRUE (aed);
    EXPECT_EQ (aed->values, (std::array<float, 3> { 1.0f, 2.0f, 0.5f }));
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/aed", 1.0f, 2.0f)));
    // One argument of the wrong type refuses the whole message, even when the first and last would
    // do.
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/xyz", 1.0f, (juce::int32) 2, 3.0f)));

    // Number fields and globals: float as it is, integer converted, anything else 0.
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/mvn/obj/3/trajectory", (juce::int32) 4))->values[0], 4.0f);
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/mvn/obj/3/enabled", 0.6f))->values[0], 0.6f);
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/mvn/global/delaytime", (juce::int32) 250))->values[0], 250.0f);
    // Text counts as 0 for a number field or global, while a message without arguments is refused
    // instead of being read as 0.
    EXPECT_FLOAT_EQ (OscMessageDecoder::decode (message ("/mvn/global/delaytime", text))->values[0], 0.0f);
    EXPECT_FALSE (OscMessageDecoder::decode (message ("/mvn/global/delaytime")));

    const auto global = OscMessageDecoder::decode (message ("/mvn/global/tapspeed", 1.5f));
    ASSERT_TRUE (global);
    EXPECT_STREQ (global->globalName->parameterId, "globalTapSpeed");
    // Of the six tap values, azimuth to speed, the speed is the last and so has index 5. The
    // receiving tests rely on the same order.
    EXPECT_EQ (global->globalName->tapIndex, 5);
    // A decoded global leaves the object field null, so the two kinds of target can be told apart.
    EXPECT_EQ (global->objectField, nullptr);
}

TEST (OscMessageDecoder, NonFiniteArgumentsAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    for (const float bad : { nan, infinity, -infinity })
    {
        EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/azim", bad)));
        // One bad component is enough to refuse all three, so no object gets a partly updated
        // position.
        EXPECT_FALSE (OscMessageDecoder::decode (message ("/adm/obj/3/aed", 0.0f, bad, 0.5f)));
        EXPECT_FALSE (OscMessageDecoder::decode (message ("/mvn/obj/3/enabled", bad)));
        EXPECT_FALSE (OscMessageDecoder::decode (message ("/mvn/global/feedback", bad)));
    }
}

TEST (OscMessageDecoder, OverlongAddressesAreIgnored)
{
    // atoi would read the object number 3 out of any run of leading zeros.
    const auto padded = "/adm/obj/" + juce::String::repeatedString ("0", 70) + "3/azim";
    EXPECT_TRUE (OscMessageDecoder::parseObjectAddress (padded).has_value());
    // The length limit belongs to decode(), not to the address parser: this address has 9 + 70 + 6
    // = 85 characters, which parseObjectAddress() still reads as object 3.
    EXPECT_FALSE (OscMessageDecoder::decode (juce::OSCMessage (juce::OSCAddressPattern (padded), 1.0f)));

    const auto longest = "/adm/obj/" + juce::String::repeatedString ("0", 49) + "3/azim";
    // 9 + 49 + 6 characters make 64, exactly the limit, which is still accepted.
    ASSERT_EQ (longest.length(), OscMessageDecoder::maxAddressLength);
    EXPECT_TRUE (OscMessageDecoder::decode (juce::OSCMessage (juce::OSCAddressPattern (longest), 1.0f)));
}

// Independent form of the conversion: the direction's unit vector in the plug-in's frame.
AedPosition aedOracle (double x, double y, double z)
{
    // Works in double, so that its own rounding stays far below the tolerances of the comparison.
    const double r = std::sqrt (x * x + y * y + z * z);
    const double degrees = 180.0 / 3.14159265358979323846;
    AedPosition p;
    // Zero is straight ahead along y and the left is positive, hence the minus: x = y = 0.5 gives
    // atan2 (-0.5, 0.5), which is -45 degrees.
    p.azimuth = (float) (std::atan2 (-x, y) * degrees);
    // At the origin z / r would be 0 / 0 and give NaN, so the elevation is set to 0 there.
    p.elevation = r > 0.0 ? (float) (std::asin (z / r) * degrees) : 0.0f;
    p.distance = (float) std::min (r, 1.0);
    return p;
}

TEST (OscMessageDecoder, XyzToAed)
{
    struct Case
    {
        float x, y, z;
        float azimuth, elevation, distance;
    };

    // The point behind is expected at -180, not 180: negating x = 0 gives a negative zero, and
    // atan2 of negative zero and a negative y is minus pi. The two angles mean the same direction,
    // but EXPECT_NEAR would not accept one for the other.
    const Case cases[] = {
        { -1, 0, 0, 90, 0, 1 },           // to the left
        { 1, 0, 0, -90, 0, 1 },           // to the right
        { 0, 1, 0, 0, 0, 1 },             // front
        { 0, -0.5f, 0, -180, 0, 0.5f },   // behind
        { 0, 0, 2, 0, 90, 1 },            // above, distance clamped
        { 0.5f, 0.5f, 0, -45, 0, 0.70710678f },
        { 0, 0, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto p = OscMessageDecoder::xyzToAed (c.x, c.y, c.z);
        EXPECT_NEAR (p.azimuth, c.azimuth, 1e-4) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR (p.elevation, c.elevation, 1e-4);
        EXPECT_NEAR (p.distance, c.distance, 1e-6);
    }

    juce::Random random (7);
    for (int i = 0; i < 200; ++i)
    {
        // Coordinates from -2 up to 2 give points inside and outside the unit sphere, so distances
        // are tested with and without the clamp.
        const float x = random.nextFloat() * 4 - 2, y = random.nextFloat() * 4 - 2, z = random.nextFloat() * 4 - 2;
        const auto p = OscMessageDecoder::xyzToAed (x, y, z);
        const auto o = aedOracle (x, y, z);
        EXPECT_NEAR (p.azimuth, o.azimuth, 1e-3);
        EXPECT_NEAR (p.elevation, o.elevation, 1e-3);
        EXPECT_NEAR (p.distance, o.distance, 1e-6);
    }

    // Squares of large floats stay finite.
    const auto far = OscMessageDecoder::xyzToAed (3e38f, 3e38f, 3e38f);
    // The square of 3e38 is 9e76, too large for a float but not for a double. With equal
    // coordinates the elevation is asin (1 / sqrt (3)), about 35.264 degrees.
    EXPECT_NEAR (far.azimuth, -45.0f, 1e-3);
    EXPECT_NEAR (far.elevation, 35.26439f, 1e-3);
    EXPECT_EQ (far.distance, 1.0f);
}
} // namespace
