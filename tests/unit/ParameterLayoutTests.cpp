/*
 * Builds the processor and checks the parameters it presents to a host: order, ids, names, version
 * hints, defaults, text conversion and which ones can be automated. ParameterSet owns one
 * processor for each case and looks parameters up by id, with a constructor flag that tells it
 * whether the host is Ableton Live. Values cross between two scales throughout: the normalised 0
 * to 1 range that hosts use, and the real value that convertFrom0to1 returns.
 */
#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

namespace
{
// References returned by get belong to the processor inside, so they are valid only while this
// object lives.
struct ParameterSet
{
    explicit ParameterSet (bool isAbletonLive) : processor (isAbletonLive) {}

    juce::RangedAudioParameter& get (const juce::String& id)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Throwing makes a wrong id fail the running test with the id in its message, instead of
        // going on with a null pointer.
        if (parameter == nullptr)
            throw std::runtime_error (("missing parameter " + id).toStdString());
        return *parameter;
    }

    MorvaneProcessor processor;
};

struct LayoutCase
{
    const char* id;
    const char* name;
    int versionHint;
    // On the host's scale of 0 to 1, not in the parameter's own unit.
    float defaultNormalised;
    const char* defaultText; // UTF-8
};

// A sample of the globals and of the taps' fields. The hints of the taps follow a pattern: 100 for
// Tap 01, 20 more for each further tap, plus the field's offset. Tap 03 Azimuth is 100 + 2 x 20 +
// 1 = 141, and Tap 12 Input Channel is 100 + 11 x 20 + 9 = 329.
const LayoutCase layoutCases[] = {
    { "delayTime", "Delay Time", 1, 0.6595f, "500 ms" },
    { "tempoSync", "Delay Sync", 2, 0.0f, "Off" },
    { "noteDivision", "Delay Division", 3, (4.0f - 0.5f) / 31.5f, "1/4" },
    { "syncMode", "Sync Mode", 4, 0.0f, "Straight" },
    { "feedback", "Feedback", 5, 0.3f, "30%" },
    { "filterEnabled", "Filter On", 6, 0.0f, "0" },
    { "filterHP", "High-Pass Frequency", 7, 0.1422f, "50 Hz" },
    // The framework snaps a default onto the interval: 0.707 is held as 0.71.
    { "filterHPQ", "High-Pass Resonance", 8, 0.3590f, "0.71" },
    { "filterLP", "Low-Pass Frequency", 9, 0.6592f, "5.0 kHz" },
    { "filterLPQ", "Low-Pass Resonance", 10, 0.3590f, "0.71" },
    { "dryWet", "Dry/Wet", 11, 0.5f, "50%" },
    { "inputGain", "Input Gain", 12, 0.3644f, "0.0 dB" },
    { "outputGain", "Output Gain", 13, 0.7118f, "0.0 dB" },
    { "wobbleAmount", "Wobble Amount", 16, 0.0f, "0.0%" },
    { "globalTapAzimuth", "Global Tap Azimuth", 19, 0.5f, "0.0\xc2\xb0" },
    { "globalTapDistance", "Global Tap Distance", 21, 0.5f, "0.00" },
    { "globalTapPitch", "Global Tap Pitch", 22, 0.5f, "0 st" },
    { "globalTapSpeed", "Global Tap Speed", 24, 0.5f, "0.00 Hz" },
    { "object1_enabled", "Tap 01 On", 100, 1.0f, "On" },
    { "object3_azimuth", "Tap 03 Azimuth", 141, 0.5f, "0.0\xc2\xb0" },
    { "object5_enabled", "Tap 05 On", 180, 0.0f, "Off" },
    { "object7_distance", "Tap 07 Distance", 223, 0.5f, "0.50" },
    { "object2_dopplerAmount", "Tap 02 Doppler Amount", 124, 0.0f, "0%" },
    { "object9_trajectoryShape", "Tap 09 Trajectory Shape", 266, 0.0f, "None" },
    { "object10_trajectorySpeed", "Tap 10 Trajectory Speed", 287, 0.06f, "0.30 Hz" },
    { "object11_trajectoryDirection", "Tap 11 Trajectory Direction", 308, 0.0f, "Forward" },
    { "object12_inputChannel", "Tap 12 Input Channel", 329, 0.0f, "L+R" },
};
} // namespace

TEST (ParameterLayout, HoldsEveryParameterInHostOrder)
{
    ParameterSet set (false);
    const auto& all = set.processor.getParameters();
    // Stops the test when the count is wrong, as the fixed indices below could otherwise run past
    // the end.
    ASSERT_EQ (all.size(), ParameterLayout::numParameters);

    const auto idAt = [&] (int index) {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (all[index])->paramID;
    };
    // Samples the borders of the order: the globals end at index 22 and the taps start at 23. With
    // ten parameters for each of twelve taps, the last index is 23 + 120 - 1 = 142.
    EXPECT_EQ (idAt (0), "delayTime");
    EXPECT_EQ (idAt (22), "globalTapSpeed");
    EXPECT_EQ (idAt (23), "object1_enabled");
    EXPECT_EQ (idAt (142), "object12_inputChannel");
}

TEST (ParameterLayout, NamesHintsAndDefaultsMatchTheTable)
{
    ParameterSet set (false);

    for (const auto& c : layoutCases)
    {
        auto& parameter = set.get (c.id);
        EXPECT_EQ (parameter.getName (100), c.name) << c.id;
        EXPECT_EQ (parameter.getVersionHint(), c.versionHint) << c.id;
        // The table gives its rounded defaults to four decimals, which the tolerance allows for.
        EXPECT_NEAR (parameter.getDefaultValue(), c.defaultNormalised, 1.0e-4f) << c.id;
        // Formats the normalised default, so this covers the conversion to the real value as well
        // as the text. The expected string is read as UTF-8 because of the degree sign.
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 100), juce::String (juce::CharPointer_UTF8 (c.defaultText)))
            << c.id;
    }
}

TEST (ParameterLayout, ObjectsOneToFourStartEnabledAndEveryAzimuthDefaultsToZero)
{
    ParameterSet set (false);

    for (int index = 0; index < ParameterLayout::numObjects; ++index)
    {
        auto& enabled = set.get (ParameterLayout::objectParameterId (index, "enabled"));
        auto& azimuth = set.get (ParameterLayout::objectParameterId (index, "azimuth"));
        // The index counts from zero, so these are object1 to object4.
        EXPECT_EQ (enabled.getDefaultValue(), index < 4 ? 1.0f : 0.0f) << index;
        // The stored default is normalised, 0.5 for an azimuth, and has to be converted back
        // before it can be compared with 0 degrees.
        EXPECT_FLOAT_EQ (azimuth.convertFrom0to1 (azimuth.getDefaultValue()), 0.0f) << index;
    }
}

TEST (ParameterLayout, AbletonLiveFixesExactlyTheListedParameters)
{
    const char* liveFixedGlobals[] = { "tempoSync", "syncMode", "filterEnabled", "airAbsorption",
                                       "wobbleEnabled", "globalTapDoppler", "globalTapSpeed" };
    const char* liveFixedFields[] = { "enabled", "dopplerAmount", "trajectoryShape", "trajectorySpeed",
                                      "trajectoryDirection", "inputChannel" };

    // Comparing string arrays also compares their order. The globals therefore come first and then
    // the fields tap by tap, and both lists above must keep the order in which the processor holds
    // its parameters.
    juce::StringArray expected;
    for (auto* id : liveFixedGlobals)
        expected.add (id);
    for (int index = 0; index < ParameterLayout::numObjects; ++index)
        for (auto* field : liveFixedFields)
            expected.add (ParameterLayout::objectParameterId (index, field));

    for (const bool isAbletonLive : { false, true })
    {
        // The flag is taken by the constructor, so each host case needs a new processor.
        ParameterSet set (isAbletonLive);
        juce::StringArray notAutomatable;
        for (auto* parameter : set.processor.getParameters())
            if (! parameter->isAutomatable())
                notAutomatable.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);

        if (isAbletonLive)
            EXPECT_EQ (notAutomatable, expected);
        else
            EXPECT_TRUE (notAutomatable.isEmpty());
    }
}

TEST (ParameterLayout, LabelsAndSnapping)
{
    ParameterSet set (false);
    EXPECT_EQ (set.get ("feedback").getLabel(), "%");
    EXPECT_EQ (set.get ("globalTapSpeed").getLabel(), "Hz");
    EXPECT_EQ (set.get ("object1_trajectorySpeed").getLabel(), "Hz");
    EXPECT_EQ (set.get ("delayTime").getLabel(), "");

    auto& filterEnabled = set.get ("filterEnabled");
    // A switch has only two values: 0.4 snaps down to 0 and 0.6 up to 1, so a host that sends a
    // value in between still gets a clear state.
    EXPECT_EQ (filterEnabled.convertFrom0to1 (0.4f), 0.0f);
    EXPECT_EQ (filterEnabled.convertFrom0to1 (0.6f), 1.0f);
}

TEST (ParameterLayout, TextEntryGoesThroughTheConverters)
{
    ParameterSet set (false);
    auto& delay = set.get ("delayTime");
    // getValueForText returns a normalised value, so it is converted back to milliseconds: 1.5 s
    // becomes 1500. The tolerance allows for rounding on that way there and back.
    EXPECT_NEAR (delay.convertFrom0to1 (delay.getValueForText ("1.5 s")), 1500.0f, 0.05f);

    auto& division = set.get ("noteDivision");
    EXPECT_FLOAT_EQ (division.convertFrom0to1 (division.getValueForText ("1/4")), 1.0f);

    auto& gain = set.get ("outputGain");
    // Minus infinity has no place on a finite range, so the text stands for -100, which can be
    // stored and converted like any other gain.
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValueForText ("-inf")), -100.0f);

    auto& lowPass = set.get ("filterLP");
    EXPECT_FLOAT_EQ (lowPass.convertFrom0to1 (lowPass.getValueForText ("2k")), 20.0f);
}
