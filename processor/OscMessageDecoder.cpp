/*
 * Turns an OSC message into a checked command, or into nothing when it is to be ignored. The
 * address is tried as an object field first and as a global name second; the table entry found for
 * an object field decides which arguments are required, while global names take a number. The
 * values are not clamped to parameter ranges here. A separate helper converts Cartesian positions
 * to angles and distance.
 */
#include "processor/OscMessageDecoder.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* admObjectPrefix = "/adm/obj/";
constexpr const char* mvnObjectPrefix = "/mvn/obj/";
// Both object prefixes have this length, so one offset serves either.
constexpr int objectPrefixLength = 9;
constexpr const char* globalPrefix = "/mvn/global/";
// The global name starts at the prefix's closing "/".
constexpr int globalNameStart = 11;

constexpr double degreesPerRadian = 57.29578;

// Object numbers are only ever compared with 1..12; larger ones stop growing here.
constexpr int objectNumberCeiling = 1000;

bool isAtoiBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (isAtoiBlank (*p))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    int value = 0;
    // Clamping at every digit keeps long numbers from overflowing: "99999" runs 9, 99, 999, 1000,
    // 1000. Text without digits gives 0, which the caller rejects as out of range.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (int) (*p - '0'), objectNumberCeiling);

    return negative ? -value : value;
}

bool readArguments (const juce::OSCMessage& message, OscArgumentKind kind, std::array<float, 3>& values)
{
    // Surplus arguments are ignored; only the needed ones are checked and copied.
    const int needed = kind == OscArgumentKind::threeFloats ? 3 : 1;
    if (message.size() < needed)
        return false;

    for (int i = 0; i < needed; ++i)
    {
        const auto& argument = message[i];
        // For the number kind, an argument that is neither float nor integer keeps this 0 and is
        // accepted.
        float value = 0.0f;

        if (argument.isFloat32())
            value = argument.getFloat32();
        else if (kind != OscArgumentKind::number)
            return false;
        else if (argument.isInt32())
            value = (float) argument.getInt32();

        // A NaN would pass every clamp into the parameters that the audio thread reads.
        if (! std::isfinite (value))
            return false;

        values[(size_t) i] = value;
    }

    return true;
}
} // namespace

std::optional<OscMessageDecoder::ObjectAddress> OscMessageDecoder::parseObjectAddress (const juce::String& address)
{
    if (! (address.startsWith (admObjectPrefix) || address.startsWith (mvnObjectPrefix)))
        return {};

    const auto rest = address.substring (objectPrefixLength);
    const int slash = rest.indexOfChar ('/');
    if (slash < 0)
        return {};

    // In "/adm/obj/12abc/azim" the part before the slash is "12abc", which reads as 12 and becomes
    // index 11. The field "/azim" keeps its slash, as the table names do.
    const int objectNumber = readLeadingInteger (rest.substring (0, slash));
    if (objectNumber < 1 || objectNumber > numObjects)
        return {};

    const auto field = rest.substring (slash);
    for (const auto& spec : oscObjectFieldSpecs)
        if (field == spec.name)
            return ObjectAddress { objectNumber - 1, &spec };

    return {};
}

const OscGlobalNameSpec* OscMessageDecoder::parseGlobalAddress (const juce::String& address)
{
    if (! address.startsWith (globalPrefix))
        return nullptr;

    const auto name = address.substring (globalNameStart);
    for (const auto& spec : oscGlobalNameSpecs)
        if (name == spec.name)
            return &spec;

    return nullptr;
}

std::optional<OscCommand> OscMessageDecoder::decode (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();
    // Checked before any prefix or table comparison, in bytes rather than characters.
    if (address.getNumBytesAsUTF8() > (size_t) maxAddressLength)
        return {};

    OscCommand command;
    OscArgumentKind kind = OscArgumentKind::number;

    if (const auto object = parseObjectAddress (address))
    {
        command.objectField = object->field;
        command.objectIndex = object->objectIndex;
        kind = object->field->arguments;
    }
    else if ((command.globalName = parseGlobalAddress (address)) == nullptr)
    {
        return {};
    }

    if (! readArguments (message, kind, command.values))
        return {};

    return command;
}

AedPosition OscMessageDecoder::xyzToAed (float x, float y, float z)
{
    // Doubles, so that squares of large finite floats do not overflow.
    const double dx = x, dy = y, dz = z;
    const double horizontal = std::sqrt (dx * dx + dy * dy);

    AedPosition position;
    // Negating x makes left positive: x = -1, y = 0 gives 90 degrees, while x = 1, y = 1, z = 0
    // gives -45 degrees and a distance of 1.414, clamped to 1. At the origin atan2 yields zero
    // angles, so no division by zero arises.
    position.azimuth = (float) (std::atan2 (-dx, dy) * degreesPerRadian);
    position.elevation = (float) (std::atan2 (dz, horizontal) * degreesPerRadian);
    position.distance = (float) std::clamp (std::sqrt (dx * dx + dy * dy + dz * dz), 0.0, 1.0);
    return position;
}
