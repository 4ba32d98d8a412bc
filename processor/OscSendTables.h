/*
 * Ties each OSC name to the OscSendCache member that holds the value last sent under it, so that
 * sending can loop over tables. An object row leads to an array with one float per object, a
 * global row to a single float plus the parameter to read. The cache columns are pointers to
 * members: they hold no values and need an OscSendCache to be applied to.
 */
#pragma once

#include "processor/MorvaneProcessor.h"
#include "processor/OscSendCache.h"

// What the processor timer sends, in sending order. Names follow "/mvn/obj/N/" or
// "/mvn/global/"; values are read through the processor's parameter-pointer cache.

// Per-object values; the timer pairs each row with the object's cached pointer in the same order.
struct OscSentObjectValue
{
    const char* name;
    // Applied as (cache.*row.cache)[objectIndex], with an index from 0 to numObjects - 1.
    OscSendCache::PerObject OscSendCache::*cache;
};

// A row moved, added or removed here needs the same change in the cached pointers, or a value goes
// out under another name. Azimuth, elevation and distance have cache members but no row.
inline constexpr OscSentObjectValue oscSentObjectValues[] = {
    { "enabled", &OscSendCache::enabled },
    { "doppler", &OscSendCache::dopplerAmount },
    { "pitch", &OscSendCache::pitchShift },
    { "input", &OscSendCache::inputChannel },
    { "trajectory", &OscSendCache::trajectoryShape },
    { "speed", &OscSendCache::trajectorySpeed },
    { "direction", &OscSendCache::trajectoryDirection },
};

// Each row names its own parameter, so row order sets only the sending order, not the pairing.
struct OscSentGlobal
{
    const char* name;
    MorvaneProcessor::GlobalParameter parameter;
    // Every candidate is a plain float, so a wrong member still compiles and two parameters would
    // then share one last value.
    float OscSendCache::*cache;
};

// Sent before "syncmode" and "outputformat".
inline constexpr OscSentGlobal oscSentGlobals[] = {
    { "delaytime", MorvaneProcessor::delayTimeParameter, &OscSendCache::delayTime },
    { "temposync", MorvaneProcessor::tempoSyncParameter, &OscSendCache::tempoSync },
    { "notedivision", MorvaneProcessor::noteDivisionParameter, &OscSendCache::noteDivision },
    { "feedback", MorvaneProcessor::feedbackParameter, &OscSendCache::feedback },
    { "filterlp", MorvaneProcessor::filterLPParameter, &OscSendCache::filterLP },
    { "filterhp", MorvaneProcessor::filterHPParameter, &OscSendCache::filterHP },
    { "filterlpq", MorvaneProcessor::filterLPQParameter, &OscSendCache::filterLPQ },
    { "filterhpq", MorvaneProcessor::filterHPQParameter, &OscSendCache::filterHPQ },
    { "filterenabled", MorvaneProcessor::filterEnabledParameter, &OscSendCache::filterEnabled },
    { "drywet", MorvaneProcessor::dryWetParameter, &OscSendCache::dryWet },
    { "inputgain", MorvaneProcessor::inputGainParameter, &OscSendCache::inputGain },
    { "outputgain", MorvaneProcessor::outputGainParameter, &OscSendCache::outputGain },
    { "air", MorvaneProcessor::airAbsorptionParameter, &OscSendCache::airAbsorption },
    { "wobble", MorvaneProcessor::wobbleEnabledParameter, &OscSendCache::wobbleEnabled },
    { "wobbleamount", MorvaneProcessor::wobbleAmountParameter, &OscSendCache::wobbleAmount },
    { "wobblemorph", MorvaneProcessor::wobbleMorphParameter, &OscSendCache::wobbleMorph },
};

// Sent last, after "outputformat".
inline constexpr OscSentGlobal oscSentGlobalTaps[] = {
    { "tapazimuth", MorvaneProcessor::globalTapAzimuthParameter, &OscSendCache::globalTapAzimuth },
    { "tapelevation", MorvaneProcessor::globalTapElevationParameter, &OscSendCache::globalTapElevation },
    { "tapdistance", MorvaneProcessor::globalTapDistanceParameter, &OscSendCache::globalTapDistance },
    { "tappitch", MorvaneProcessor::globalTapPitchParameter, &OscSendCache::globalTapPitch },
    { "tapdoppler", MorvaneProcessor::globalTapDopplerParameter, &OscSendCache::globalTapDoppler },
    { "tapspeed", MorvaneProcessor::globalTapSpeedParameter, &OscSendCache::globalTapSpeed },
};
