#pragma once

// The OSC addresses that the receiver understands. Names are the wire texts, matched exactly and
// case-sensitively; parameter identifiers are those of the parameter layout.

// What a field needs as its arguments.
enum class OscArgumentKind
{
    singleFloat, // at least one argument, the first a 32-bit float
    threeFloats, // at least three arguments, the first three 32-bit floats
    number       // at least one argument: a float as it is, an integer converted, anything else 0
};

// What an object field does: move the object, or set one of its parameters.
enum class OscObjectAction
{
    azimuth,
    elevation,
    distance,
    aed,
    xyz,
    x,
    y,
    z,
    parameter
};

struct OscObjectFieldSpec
{
    const char* name;           // after "/adm/obj/N" or "/mvn/obj/N"
    OscObjectAction action;
    OscArgumentKind arguments;
    const char* parameterField; // field identifier of object<N>_<field>, for `parameter` only
};

inline constexpr OscObjectFieldSpec oscObjectFieldSpecs[] = {
    { "/azim", OscObjectAction::azimuth, OscArgumentKind::singleFloat, nullptr },
    { "/elev", OscObjectAction::elevation, OscArgumentKind::singleFloat, nullptr },
    { "/dist", OscObjectAction::distance, OscArgumentKind::singleFloat, nullptr },
    { "/aed", OscObjectAction::aed, OscArgumentKind::threeFloats, nullptr },
    { "/xyz", OscObjectAction::xyz, OscArgumentKind::threeFloats, nullptr },
    { "/x", OscObjectAction::x, OscArgumentKind::singleFloat, nullptr },
    { "/y", OscObjectAction::y, OscArgumentKind::singleFloat, nullptr },
    { "/z", OscObjectAction::z, OscArgumentKind::singleFloat, nullptr },
    { "/enabled", OscObjectAction::parameter, OscArgumentKind::number, "enabled" },
    { "/doppler", OscObjectAction::parameter, OscArgumentKind::singleFloat, "dopplerAmount" },
    { "/pitch", OscObjectAction::parameter, OscArgumentKind::singleFloat, "pitchShift" },
    { "/trajectory", OscObjectAction::parameter, OscArgumentKind::number, "trajectoryShape" },
    { "/speed", OscObjectAction::parameter, OscArgumentKind::singleFloat, "trajectorySpeed" },
    { "/direction", OscObjectAction::parameter, OscArgumentKind::number, "trajectoryDirection" },
    { "/input", OscObjectAction::parameter, OscArgumentKind::number, "inputChannel" },
};

// Global names take a number. `tapIndex` 0..5 marks a global tap offset (the index of
// globalTapOffsetSpecs), which then moves the enabled objects; -1 for the others.
struct OscGlobalNameSpec
{
    const char* name; // after "/mvn/global"
    const char* parameterId;
    int tapIndex;
};

inline constexpr OscGlobalNameSpec oscGlobalNameSpecs[] = {
    { "/delaytime", "delayTime", -1 },
    { "/temposync", "tempoSync", -1 },
    { "/notedivision", "noteDivision", -1 },
    { "/syncmode", "syncMode", -1 },
    { "/feedback", "feedback", -1 },
    { "/filterlp", "filterLP", -1 },
    { "/filterhp", "filterHP", -1 },
    { "/filterlpq", "filterLPQ", -1 },
    { "/filterhpq", "filterHPQ", -1 },
    { "/filterenabled", "filterEnabled", -1 },
    { "/drywet", "dryWet", -1 },
    { "/inputgain", "inputGain", -1 },
    { "/outputgain", "outputGain", -1 },
    { "/air", "airAbsorption", -1 },
    { "/wobble", "wobbleEnabled", -1 },
    { "/wobbleamount", "wobbleAmount", -1 },
    { "/wobblemorph", "wobbleMorph", -1 },
    { "/tapazimuth", "globalTapAzimuth", 0 },
    { "/tapelevation", "globalTapElevation", 1 },
    { "/tapdistance", "globalTapDistance", 2 },
    { "/tappitch", "globalTapPitch", 3 },
    { "/tapdoppler", "globalTapDoppler", 4 },
    { "/tapspeed", "globalTapSpeed", 5 },
};
