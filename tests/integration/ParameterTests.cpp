/*
 * Checks the plug-in's parameters as a host sees them: their order, ids, default values, step
 * counts and text conversions. Most tests walk one of the tables below, look up each parameter by
 * its display name on a new instance and compare what the host reports with the table row. The
 * order tests use the parameter index instead, and the id test ties display names to the string
 * identifiers behind the ids.
 */
#include "MorvaneHostFixture.h"

#include <cmath>

using HostParameters = MorvaneHostFixture;

namespace
{
// The text must be marked as UTF-8 explicitly, because juce::String expects plain ASCII from a
// bare char pointer and would garble the degree and infinity signs.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The text is compared as a whole, so the unit, the spacing and the number of decimals are all
// part of what a row fixes.
struct DefaultText
{
    const char* name;
    const char* text; // UTF-8
};

// Each kind of parameter and each value-text conversion, at the default the host sees.
const DefaultText defaultTexts[] = {
    { "Delay Time", "500 ms" },
    { "Delay Sync", "Off" },
    { "Delay Division", "1/4" },
    { "Sync Mode", "Straight" },
    { "Feedback", "30%" },
    { "Filter On", "0" },
    { "High-Pass Frequency", "50 Hz" },
    { "High-Pass Resonance", "0.71" },
    { "Low-Pass Frequency", "5.0 kHz" },
    { "Low-Pass Resonance", "0.71" },
    { "Dry/Wet", "50%" },
    { "Input Gain", "0.0 dB" },
    { "Output Gain", "0.0 dB" },
    { "Air Absorption", "Off" },
    { "Wobble On", "Off" },
    { "Wobble Amount", "0.0%" },
    { "Wobble Morph", "0.0%" },
    { "Global Tap Azimuth", "0.0\xc2\xb0" },
    { "Global Tap Elevation", "0.0\xc2\xb0" },
    { "Global Tap Distance", "0.00" },
    { "Global Tap Pitch", "0 st" },
    { "Global Tap Doppler", "0.0%" },
    { "Global Tap Speed", "0.00 Hz" },
    { "Tap 01 On", "On" },
    { "Tap 04 On", "On" },
    { "Tap 05 On", "Off" },
    { "Tap 12 On", "Off" },
    { "Tap 03 Azimuth", "0.0\xc2\xb0" },
    { "Tap 03 Elevation", "0.0\xc2\xb0" },
    { "Tap 03 Distance", "0.50" },
    { "Tap 02 Doppler Amount", "0%" },
    { "Tap 04 Pitch Shift", "0 st" },
    { "Tap 06 Trajectory Shape", "None" },
    { "Tap 07 Trajectory Speed", "0.30 Hz" },
    { "Tap 08 Trajectory Direction", "Forward" },
    { "Tap 12 Input Channel", "L+R" },
};

// A parameter's range in real units. A value maps to the host's 0 to 1 scale as ((value - start) /
// (end - start)) to the power of skew, so a skew below 1 gives the low end more of the travel, and
// a skew of 1 is linear.
struct SkewedDefault
{
    const char* name;
    double start, end, interval, skew, defaultValue;
};

const SkewedDefault skewedDefaults[] = {
    { "Delay Time", 1, 2000, 0.1, 0.3, 500 },
    { "High-Pass Frequency", 20, 20000, 1, 0.3, 50 },
    { "Low-Pass Frequency", 20, 20000, 1, 0.3, 5000 },
    { "High-Pass Resonance", 0.1, 8, 0.01, 0.4, 0.707 },
    { "Low-Pass Resonance", 0.1, 8, 0.01, 0.4, 0.707 },
    { "Input Gain", -100, 40, 0.1, 3, 0 },
    { "Output Gain", -100, 12, 0.1, 3, 0 },
    { "Feedback", 0, 1, 0.01, 1, 0.3 },
    { "Tap 01 Distance", 0, 1, 0.01, 1, 0.5 },
};

// Steps are the distinct values a parameter can take, so a switch has 2.
struct StepCount
{
    const char* name;
    int steps;
};

const StepCount discreteParameters[] = {
    { "Delay Sync", 2 },       { "Sync Mode", 3 },        { "Air Absorption", 2 },
    { "Wobble On", 2 },        { "Tap 01 On", 2 },        { "Tap 01 Trajectory Shape", 14 },
    { "Tap 01 Trajectory Direction", 2 }, { "Tap 01 Input Channel", 3 },
};

// `typed` goes in and `shown` is what the parameter reads afterwards. The two differ where the
// plug-in reformats the text or the value meets the end of its range: "2k" is not taken as 2 kHz
// and ends at the range's minimum of 20 Hz, and "-inf" is shown with the infinity sign.
struct TypedText
{
    const char* name;
    const char* typed; // UTF-8
    const char* shown; // UTF-8
};

// Texts typed into the host go through the plug-in's own text-to-value conversion.
const TypedText typedTexts[] = {
    { "Delay Time", "1.5 s", "1.50 s" },
    { "Delay Time", "250ms", "250 ms" },
    { "Feedback", "45 %", "45%" },
    { "High-Pass Frequency", "2 kHz", "2.0 kHz" },
    { "Low-Pass Frequency", "2k", "20 Hz" },
    { "Input Gain", "-inf", "-\xe2\x88\x9e dB" },
    { "Output Gain", "-6 dB", "-6.0 dB" },
    { "Sync Mode", "Triplet", "Triplet" },
    { "Tap 12 Input Channel", "R", "R" },
    { "Tap 05 Trajectory Shape", "Figure-8", "Figure-8" },
};

// Object numbers count from 1 and are padded to two digits, as in "Tap 01 On". The string
// identifiers have no padding, as in "object1_enabled", so the two forms cannot be built from each
// other by swapping the prefix.
juce::String tapName (int objectNumber, const char* field)
{
    return "Tap " + juce::String (objectNumber).paddedLeft ('0', 2) + " " + field;
}
} // namespace

TEST_F (HostParameters, ThePluginsParametersComeFirstThenTheWrappersBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getInstance().getParameters();
    // 23 global parameters plus 12 objects with 10 fields each make 143, and the wrapper's bypass
    // is the 144th. The check is fatal because the lines below index up to the last one.
    ASSERT_EQ (parameters.size(), numPluginParameters + 1);
    EXPECT_EQ (parameters[0]->getName (100), "Delay Time");
    EXPECT_EQ (parameters[22]->getName (100), "Global Tap Speed");
    EXPECT_EQ (parameters[23]->getName (100), "Tap 01 On");
    EXPECT_EQ (parameters[numPluginParameters - 1]->getName (100), "Tap 12 Input Channel");

    auto* bypass = plugin->getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Comparing pointers shows that the host's bypass parameter is the very one at the end of the
    // list, not merely another with the same name.
    EXPECT_EQ (bypass, parameters[numPluginParameters]);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    for (int index = 0; index < numPluginParameters; ++index)
        EXPECT_TRUE (parameters[index]->isAutomatable()) << parameters[index]->getName (100);
}

TEST_F (HostParameters, EveryObjectHasItsTenFieldsInOrder)
{
    // The order matters as much as the names, since a field's position here is its offset within
    // the object's group of ten.
    static const char* const fields[] = { "On",          "Azimuth",          "Elevation",        "Distance",
                                          "Doppler Amount", "Pitch Shift",   "Trajectory Shape", "Trajectory Speed",
                                          "Trajectory Direction", "Input Channel" };

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getInstance().getParameters();
    ASSERT_GE (parameters.size(), numPluginParameters);

    constexpr int firstObjectParameter = 23;
    // The object number moves the index by 10 and the field by 1: object 12's last field is at 23
    // + 11 * 10 + 9 = 142, the last of the plug-in's own parameters.
    for (int object = 0; object < 12; ++object)
        for (int field = 0; field < (int) std::size (fields); ++field)
            EXPECT_EQ (parameters[firstObjectParameter + object * 10 + field]->getName (100), tapName (object + 1, fields[field]));
}

// Automation lanes in a DAW are keyed by these numbers: they derive from the string identifiers
// (JUCE's hash, kept positive), so renaming a parameter's display name never breaks a project.
TEST_F (HostParameters, VstParameterIdsDeriveFromTheStringIdentifiers)
{
    struct Identified
    {
        const char* name;
        const char* identifier;
    };

    const Identified identified[] = {
        { "Delay Time", "delayTime" },           { "Global Tap Speed", "globalTapSpeed" },
        { "Tap 01 On", "object1_enabled" },      { "Tap 03 Azimuth", "object3_azimuth" },
        { "Tap 12 Input Channel", "object12_inputChannel" },
    };

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto& entry : identified)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin->findParameter (entry.name));
        ASSERT_NE (hosted, nullptr) << entry.name;
        EXPECT_EQ (hosted->getParameterID(), vstParameterIdOf (entry.identifier)) << entry.name;
    }

    // The ids are hashes cut to 31 bits, so two different identifiers could end up with the same
    // number. All hosted parameters are collected, beyond the five in the table, and a collision
    // would shorten the list once duplicates are removed.
    juce::StringArray ids;
    for (auto* parameter : plugin->getInstance().getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            ids.add (hosted->getParameterID());

    const auto count = ids.size();
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), count);
}

TEST_F (HostParameters, DefaultsReadAsTheirValueTexts)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto& entry : defaultTexts)
    {
        auto* parameter = plugin->findParameter (entry.name);
        ASSERT_NE (parameter, nullptr) << entry.name;
        // The text is made from the default value, not the current one. That is why Tap 03 Azimuth
        // reads 0.0 degrees here although a new instance sets it to -135.
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), utf8 (entry.text)) << entry.name;
    }
}

// The framework snaps a default onto the interval before normalising it, so the resonances'
// 0.707 is announced as 0.71.
TEST_F (HostParameters, NormalisedDefaultsFollowTheSkewedRanges)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto& entry : skewedDefaults)
    {
        auto* parameter = plugin->findParameter (entry.name);
        ASSERT_NE (parameter, nullptr) << entry.name;
        // For a resonance, (0.707 - 0.1) / 0.01 is 60.7, which rounds to 61 steps and gives 0.71.
        // The normalised value is then about 0.3590 rather than 0.3583, a gap wider than the
        // tolerance below, so leaving out the snapping would fail.
        const auto snapped = entry.start + std::round ((entry.defaultValue - entry.start) / entry.interval) * entry.interval;
        // For Delay Time this is (499 / 1999) to the power of 0.3, about 0.66; for Input Gain it
        // is (100 / 140) cubed, about 0.364.
        const auto expected = std::pow ((snapped - entry.start) / (entry.end - entry.start), entry.skew);
        EXPECT_NEAR (parameter->getDefaultValue(), expected, 1.0e-4) << entry.name;
    }
}

TEST_F (HostParameters, ChoicesAndSwitchesAreDiscreteWithTheirStepCounts)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto& entry : discreteParameters)
    {
        auto* parameter = plugin->findParameter (entry.name);
        ASSERT_NE (parameter, nullptr) << entry.name;
        // Both checks are needed: a continuous parameter also reports a number of steps, so the
        // count alone would not show that the host treats it as discrete.
        EXPECT_TRUE (parameter->isDiscrete()) << entry.name;
        EXPECT_EQ (parameter->getNumSteps(), entry.steps) << entry.name;
    }
}

TEST_F (HostParameters, AFreshInstanceSpreadsTheTwelveAzimuths)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (int object = 0; object < 12; ++object)
    {
        auto* azimuth = plugin->findParameter (tapName (object + 1, "Azimuth"));
        ASSERT_NE (azimuth, nullptr) << object + 1;

        // One decimal is always written, so object 1 must read "-45.0" and object 5 "0.0", each
        // followed by the degree sign.
        const auto expected = juce::String (startingAzimuths[object], 1) + utf8 ("\xc2\xb0");
        EXPECT_EQ (azimuth->getCurrentValueAsText(), expected) << tapName (object + 1, "Azimuth");
        // The default is the same 0.5 for all twelve objects, whatever azimuth each one starts at.
        EXPECT_FLOAT_EQ (azimuth->getDefaultValue(), 0.5f) << "the starting azimuths are values, not defaults";
    }
}

TEST_F (HostParameters, TypedTextsGoThroughThePluginsConversions)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    // All rows share one instance, and each sets its parameter before reading it, so the second
    // Delay Time row simply replaces the value left by the first.
    for (const auto& entry : typedTexts)
    {
        ASSERT_TRUE (plugin->setParameterText (entry.name, utf8 (entry.typed))) << entry.name;
        EXPECT_EQ (plugin->findParameter (entry.name)->getCurrentValueAsText(), utf8 (entry.shown))
            << entry.name << " after typing \"" << entry.typed << "\"";
    }
}

// "Filter On" is a float with an interval of 1, so the host sees a continuous parameter whose
// text shows the value it snaps to.
TEST_F (HostParameters, FilterOnSnapsToTheNearerOfItsTwoValues)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    auto* filterOn = plugin->findParameter ("Filter On");
    ASSERT_NE (filterOn, nullptr);

    // getText converts the number it is given without changing the parameter, so the three checks
    // do not depend on each other. On a range of 0 to 1 with an interval of 1, 0.4 rounds down and
    // 0.6 rounds up.
    EXPECT_EQ (filterOn->getText (0.4f, 1024), "0");
    EXPECT_EQ (filterOn->getText (0.6f, 1024), "1");
    EXPECT_EQ (filterOn->getText (1.0f, 1024), "1");
}
