/*
 * Checks what a MorvaneProcessor presents to a host without rendering any audio: identity, bus
 * layouts, starting object positions, cached parameter pointers and latency. A fresh processor is
 * built for each case, so nothing one test sets can reach another. Values go in either through a
 * parameter in its own units or straight into a cached atomic, and come back through
 * getObjectPosition, which therefore has to read the live values and not a copy taken at
 * construction.
 */
#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Takes the value in the parameter's own units, such as degrees, and normalises it first because
// setValueNotifyingHost expects 0 to 1. The id has to exist: the pointer from getParameter is used
// without a null check.
void setRaw (MorvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (MorvaneProcessor, IdentityProgramsAndTail)
{
    MorvaneProcessor processor (false);
    EXPECT_EQ (processor.getName(), "Morvane v1.0.0");
    EXPECT_EQ (processor.getTailLengthSeconds(), 24.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
}

// With the bool constructor, false starts the output bus at 9.1.6 and true starts it at stereo.
TEST (MorvaneProcessor, OutputBusFollowsTheHost)
{
    MorvaneProcessor elsewhere (false);
    EXPECT_EQ (elsewhere.getTotalNumInputChannels(), 2);
    EXPECT_EQ (elsewhere.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::create9point1point6());

    MorvaneProcessor live (true);
    EXPECT_EQ (live.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// Ardour starts stereo like Live, but keeps every parameter automatable; in every host the VST3
// build still takes whatever layout the host proposes.
TEST (MorvaneProcessor, EachHostsDefaultBusAndAutomationWithEveryLayoutAccepted)
{
    using Host = MorvaneProcessor::Host;
    const struct
    {
        Host host;
        juce::AudioChannelSet defaultOutput;
        bool someParametersFixed;
    } cases[] = {
        { Host::other, juce::AudioChannelSet::create9point1point6(), false },
        { Host::abletonLive, juce::AudioChannelSet::stereo(), true },
        { Host::ardour, juce::AudioChannelSet::stereo(), false },
    };

    // 9.1.6, third-order ambisonics ((3 + 1) squared) and the discrete set all have 16 channels,
    // so a processor that told layouts apart by channel count alone would fail the read-back
    // below.
    const juce::AudioChannelSet proposals[] = {
        juce::AudioChannelSet::stereo(),        juce::AudioChannelSet::mono(),
        juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1point4(),
        juce::AudioChannelSet::create9point1point6(), juce::AudioChannelSet::ambisonic (3),
        juce::AudioChannelSet::discreteChannels (16),
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.host);
        // The AudioProcessor constructor picks up the wrapper type, so it has to be set before the
        // processor is built. It is put back straight afterwards, or processors built later on
        // this thread would also count as VST3.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        MorvaneProcessor processor (c.host);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), c.defaultOutput);
        EXPECT_EQ (processor.getTotalNumInputChannels(), 2);

        // Only the presence of a non-automatable parameter is compared, not how many there are, so
        // the number of fixed parameters can change without touching this test.
        const auto fixed = std::count_if (processor.getParameters().begin(), processor.getParameters().end(),
                                          [] (auto* parameter) { return ! parameter->isAutomatable(); });
        EXPECT_EQ (fixed > 0, c.someParametersFixed);

        for (const auto& output : proposals)
        {
            // The proposals are applied one after another to the same processor, so each change
            // starts from the previous layout. Reading the bus back shows that the layout was
            // really adopted, not just accepted.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.outputBuses.add (output);
            EXPECT_TRUE (processor.setBusesLayout (layout)) << output.getDescription();
            EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), output);
        }
    }
}

TEST (MorvaneProcessor, StartsWithTheTwelveAzimuthsAsValues)
{
    MorvaneProcessor processor (false);
    for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
    {
        // Objects 0 to 3 start enabled and the others disabled. The ADM strings count from one, so
        // index 0 carries object number 1 and index 11 carries 12.
        const auto position = processor.getObjectPosition (index);
        EXPECT_FLOAT_EQ (position.azimuth, MorvaneProcessor::startingAzimuths[(size_t) index]) << index;
        EXPECT_EQ (position.enabled, index < 4) << index;
        EXPECT_EQ (processor.admAedAddresses[(size_t) index], "/adm/obj/" + juce::String (index + 1) + "/aed");
    }
}

TEST (MorvaneProcessor, ObjectPositionOutsideTheTwelveIsTheDefault)
{
    MorvaneProcessor processor (false);
    // -1 and 12 lie just outside the valid range 0 to 11 on either side; 1000 is far beyond it.
    for (const int index : { -1, 12, 1000 })
    {
        const auto position = processor.getObjectPosition (index);
        EXPECT_EQ (position.azimuth, 0.0f);
        EXPECT_EQ (position.elevation, 0.0f);
        EXPECT_EQ (position.distance, 0.5f);
        EXPECT_FALSE (position.enabled);
    }

    // The other side of the bound: parameter ids count from one, so object12 is index 11 and must
    // still be read. Its azimuth is left alone and keeps the starting 60 degrees.
    setRaw (processor, "object12_elevation", 30.0f);
    setRaw (processor, "object12_distance", 0.8f);
    const auto last = processor.getObjectPosition (11);
    EXPECT_FLOAT_EQ (last.azimuth, 60.0f);
    EXPECT_FLOAT_EQ (last.elevation, 30.0f);
    EXPECT_FLOAT_EQ (last.distance, 0.8f);
}

TEST (MorvaneProcessor, EnabledMeansAboveOneHalf)
{
    MorvaneProcessor processor (false);
    auto* enabled = processor.objectParameterPointers[0].enabled;

    for (const auto& [raw, expected] : { std::pair { 0.5f, false }, { 0.51f, true }, { 1.0f, true }, { 0.0f, false } })
    {
        // Storing into the atomic skips the parameter's own conversion, so values between off and
        // on reach the comparison unchanged. It is strict: 0.5 is still off and 0.51 is on.
        enabled->store (raw);
        EXPECT_EQ (processor.getObjectPosition (0).enabled, expected) << raw;
    }
}

// A missing pointer would otherwise show only when something first reads through it.
TEST (MorvaneProcessor, PointerCacheCoversEveryObjectAndGlobal)
{
    MorvaneProcessor processor (false);
    for (const auto& object : processor.objectParameterPointers)
        for (auto* pointer : { object.enabled, object.azimuth, object.elevation, object.distance,
                               object.dopplerAmount, object.pitchShift, object.inputChannel })
            EXPECT_NE (pointer, nullptr);

    for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
    {
        EXPECT_NE (processor.trajectoryShapePointers[(size_t) index], nullptr);
        EXPECT_NE (processor.trajectorySpeedPointers[(size_t) index], nullptr);
        EXPECT_NE (processor.trajectoryDirectionPointers[(size_t) index], nullptr);
    }

    for (auto* pointer : processor.globalParameterPointers)
        EXPECT_NE (pointer, nullptr);

    // Non-null alone would not notice two entries in swapped places. The default values tie each
    // of these two indices to the right parameter.
    EXPECT_FLOAT_EQ (processor.globalParameterPointers[MorvaneProcessor::delayTimeParameter]->load(), 500.0f);
    EXPECT_FLOAT_EQ (processor.globalParameterPointers[MorvaneProcessor::filterLPParameter]->load(), 5000.0f);
}

TEST (MorvaneProcessor, LatencyIsReportedOncePrepared)
{
    MorvaneProcessor processor (false);
    // The latency is read after preparation, at four times the block size given here: 2048 samples
    // against 512.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 2048);
    processor.releaseResources();
}
