#pragma once

#include <juce_osc/juce_osc.h>

#include "processor/OscAddressTables.h"
#include "processor/ParameterLayout.h"

#include <array>
#include <optional>

// A position in the plug-in's own terms: degrees (positive azimuth to the left), degrees,
// distance 0..1.
struct AedPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};

// One received OSC message, checked and reduced to what it asks for: either an object field
// (`objectField` set, `objectIndex` 0..11) or a global name (`globalName` set). `values` holds
// the argument (first entry) or the three arguments of a three-float field; all finite.
struct OscCommand
{
    const OscObjectFieldSpec* objectField = nullptr;
    int objectIndex = -1;
    const OscGlobalNameSpec* globalName = nullptr;
    std::array<float, 3> values {};
};

// Reads the OSC messages that the processor receives, without touching any plug-in state, so
// that every rule about addresses and arguments can be checked alone. Pure functions, callable
// from any thread.
class OscMessageDecoder
{
public:
    static constexpr int numObjects = ParameterLayout::numObjects;
    // No address the plug-in knows comes near this; longer ones are not looked at.
    static constexpr int maxAddressLength = 64;

    // The command the message asks for, or nothing when it is to be ignored: unknown address,
    // object number outside 1..12, too few arguments, a wrong type where floats are needed, or
    // a non-finite value.
    static std::optional<OscCommand> decode (const juce::OSCMessage& message);

    struct ObjectAddress
    {
        int objectIndex;
        const OscObjectFieldSpec* field;
    };

    // "/adm/obj/N/field" or "/mvn/obj/N/field" with N read like atoi (leading blanks and a sign,
    // digits up to the first other character).
    static std::optional<ObjectAddress> parseObjectAddress (const juce::String& address);

    // "/mvn/global/name"; null when the name is not one of the global names.
    static const OscGlobalNameSpec* parseGlobalAddress (const juce::String& address);

    // Cartesian x to the right, y to the front, z up, to azimuth (positive to the left),
    // elevation and distance clamped to 0..1.
    static AedPosition xyzToAed (float x, float y, float z);
};
