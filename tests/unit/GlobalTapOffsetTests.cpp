/*
 * Exercises the global tap offsets, which shift one field of the enabled objects together. An
 * offset set by OSC is applied at the next timer tick as the difference from the value last
 * applied, or left pending while an editor is open; one set by host automation only updates that
 * record. A drawer turn passes its own delta along with the new offset. The tests snapshot the
 * parameters, act, and compare the full set, so an unwanted change elsewhere also fails.
 */
#include "support/OscProcessorFixture.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
using Arg = OscTestArgument;

// Leaves room for the float rounding of values that pass through the normalised 0..1 form and
// back.
constexpr float tolerance = 1.0e-4f;

// Counts what the host hears of change gestures, per parameter index.
struct GestureCounter : juce::AudioProcessorListener
{
    std::map<int, int> begun, ended;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
};

using Values = std::map<juce::String, float>;

void expectValuesNear (const Values& actual, const Values& expected)
{
    // With equal sizes and each expected id looked up by at(), which throws for a missing one,
    // neither side can hold a parameter the other lacks.
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, tolerance) << id;
}

// Objects 1 and 6 on, every other one off: the offsets must move only the first two.
constexpr int firstEnabled = 0;
// Zero-based, so index 5 is object 6.
constexpr int secondEnabled = 5;

class GlobalTapOffsets : public OscProcessorFixture
{
protected:
    void SetUp() override
    {
        OscProcessorFixture::SetUp();
        for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
            setObject (index, "enabled", index == firstEnabled || index == secondEnabled ? 1.0f : 0.0f);
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The host-facing setter takes a normalised value, hence the conversion from plain units
        // such as degrees or semitones.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void setObject (int objectIndex, const char* field, float plainValue)
    {
        set (ParameterLayout::objectParameterId (objectIndex, field), plainValue);
    }

    void setEveryObject (const char* field, float plainValue)
    {
        for (int index = 0; index < MorvaneProcessor::numObjects; ++index)
            setObject (index, field, plainValue);
    }

    float objectValue (int objectIndex, const char* field) const
    {
        return value (ParameterLayout::objectParameterId (objectIndex, field));
    }

    // The enabled objects' field reads `expected`; every other parameter kept its value.
    void expectMoved (Values before, const char* field, float expected)
    {
        // The snapshot is passed by value, so it can be patched here without touching the caller's
        // copy.
        for (const auto index : { firstEnabled, secondEnabled })
            before[ParameterLayout::objectParameterId (index, field)] = expected;
        expectValuesNear (allValues(), before);
    }

    // What oscMessageReceived does for a tap offset, without the socket.
    void receiveOffset (int index, float plainValue)
    {
        // The value is stored before the offset is marked as received, so whoever acts on the mark
        // finds the new value.
        processor->setParameterFromOsc (globalTapOffsetSpecs[index].parameterId, plainValue);
        processor->setGlobalTapFromOsc (index);
    }
};

TEST_F (GlobalTapOffsets, DeltaMovesTheFieldOfEveryEnabledObjectAndNothingElse)
{
    struct Case
    {
        int offset;
        float delta;
        float start;
        float expected;
    };

    // Azimuth wraps around: 175 + 20 = 195 becomes -165. The other fields stop at their ends, as
    // 80 + 30 stops at 90, and distance is also rounded to its step, 0.623 to 0.62.
    const Case cases[] = {
        { 0, 20.0f, 175.0f, -165.0f },  // across the seam, not 195 and not -525
        { 0, -20.0f, -175.0f, 165.0f },
        { 0, 5.0f, 180.0f, -175.0f },
        { 0, -30.0f, 10.0f, -20.0f },
        { 1, 30.0f, 80.0f, 90.0f },     // clamped at the field's range
        { 1, -30.0f, -80.0f, -90.0f },
        { 2, 0.5f, 0.8f, 1.0f },
        { 2, -1.0f, 0.3f, 0.0f },
        { 2, 0.123f, 0.5f, 0.62f },     // rounded to the field's step
        { 3, 1.0f, 0.0f, 1.0f },        // one semitone
        { 3, 1.0f, 12.0f, 12.0f },
        { 4, 100.0f, 0.3f, 1.0f },      // percent onto a 0..1 amount
        { 4, -25.0f, 0.5f, 0.25f },
        { 5, 1.0f, 0.3f, 1.3f },
        { 5, -5.0f, 0.3f, 0.0f },
    };

    GestureCounter gestures;
    processor->addListener (&gestures);

    for (const auto& c : cases)
    {
        const auto* field = globalTapOffsetSpecs[c.offset].objectField;
        SCOPED_TRACE (juce::String (field) + " " + juce::String (c.start) + " + " + juce::String (c.delta));

        // Disabled objects get the same start value, so one that moved by mistake would differ
        // from the snapshot taken next.
        setEveryObject (field, c.start);
        const auto before = allValues();
        processor->applyGlobalTapDelta (c.offset, c.delta);
        expectMoved (before, field, c.expected);
    }

    // OSC and the timer move objects without opening gestures; a drawer drag opens its own.
    EXPECT_TRUE (gestures.begun.empty());
    processor->removeListener (&gestures);
}

TEST_F (GlobalTapOffsets, IndicesOutsideTheTableAndNonFiniteDeltasChangeNothing)
{
    const auto before = allValues();

    // Just below the table, just past its end and far beyond it. The parameter list must come back
    // empty for these as well.
    for (const auto index : { -1, numGlobalTapOffsets, 100 })
    {
        processor->applyGlobalTapDelta (index, 10.0f);
        processor->changeGlobalTapOffset (index, 10.0f, 10.0f);
        EXPECT_TRUE (processor->getGlobalTapParameters (index).isEmpty()) << index;
    }

    for (const auto delta : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        processor->applyGlobalTapDelta (0, delta);

    // The record of applied offsets must also stay at zero; a stray value there would skew the
    // next difference.
    expectValuesNear (allValues(), before);
    for (const auto& applied : processor->appliedGlobalTapValues)
        EXPECT_EQ (applied.load(), 0.0f);
}

TEST_F (GlobalTapOffsets, DragParametersAreTheEnabledObjectsFieldsThenTheOffset)
{
    // Offset 3 is pitch. The list holds the enabled objects in ascending order with the offset's
    // own parameter last.
    const auto moved = processor->getGlobalTapParameters (3);

    juce::StringArray ids;
    for (auto* parameter : moved)
        ids.add (parameter->getParameterID());

    EXPECT_EQ (ids, juce::StringArray ({ "object1_pitchShift", "object6_pitchShift", "globalTapPitch" }));
}

TEST_F (GlobalTapOffsets, EachOffsetReceivedWithNoEditorMovesTheEnabledObjectsOnceAtTheNextTick)
{
    struct Case
    {
        const char* address;
        float before; // the offset the objects already carry
        float received;
        float start;
        float expected;
    };

    // Indexed like the offsets.
    const Case cases[] = {
        { "/mvn/global/tapazimuth", 170.0f, -170.0f, 175.0f, -165.0f }, // +20 the short way round
        { "/mvn/global/tapelevation", 0.0f, 30.0f, 80.0f, 90.0f },
        { "/mvn/global/tapdistance", 0.5f, 0.25f, 0.5f, 0.25f },
        { "/mvn/global/tappitch", -2.0f, -1.0f, 0.0f, 1.0f },
        { "/mvn/global/tapdoppler", 0.0f, 100.0f, 0.3f, 1.0f },
        { "/mvn/global/tapspeed", 0.0f, 1.5f, 0.3f, 1.8f },
    };
    // The loop below indexes the cases by offset, so a newly added offset without a case has to
    // stop the build.
    static_assert (std::size (cases) == numGlobalTapOffsets);

    startReceiving();

    for (int offset = 0; offset < numGlobalTapOffsets; ++offset)
    {
        const auto& c = cases[offset];
        const auto& spec = globalTapOffsetSpecs[offset];
        SCOPED_TRACE (c.address);

        // Host automation moves the offset and no object.
        set (spec.parameterId, c.before);
        setEveryObject (spec.objectField, c.start);
        // This tick takes the automated value into the applied record. The OSC change that follows
        // is then measured from there: for azimuth, from 170 to -170 is -340, or +20 the short
        // way.
        processor->runTimerTick();
        EXPECT_NEAR (processor->appliedGlobalTapValues[(size_t) offset], c.before, tolerance);
        EXPECT_NEAR (objectValue (firstEnabled, spec.objectField), c.start, tolerance);

        const auto before = allValues();
        peer.send (processor->oscReceivePort, c.address, { Arg::floatArg (c.received) });
        // The message arrives asynchronously, so the message loop is pumped until the parameter
        // shows the value or the time limit passes; only then does a tick make sense.
        ASSERT_TRUE (MessagePump::runUntil ([&] { return std::abs (value (spec.parameterId) - c.received) < tolerance; },
                                            timeoutMs));
        processor->runTimerTick();

        // The offset's own parameter is expected to change too, so it is patched in before the
        // objects' field is.
        auto expectedBefore = before;
        expectedBefore[spec.parameterId] = c.received;
        expectMoved (expectedBefore, spec.objectField, c.expected);
        EXPECT_NEAR (processor->appliedGlobalTapValues[(size_t) offset], c.received, tolerance);

        // Further ticks, and the first tick of an editor opened now, apply nothing more.
        processor->runTimerTick();
        processor->followGlobalTapOffsets();
        expectMoved (expectedBefore, spec.objectField, c.expected);
    }
}

TEST_F (GlobalTapOffsets, DrawerTurnAfterOffsetsAppliedWithoutEditorMovesOnlyByTheTurn)
{
    setEveryObject ("azimuth", 10.0f);
    receiveOffset (0, 30.0f);
    processor->runTimerTick();
    ASSERT_NEAR (objectValue (firstEnabled, "azimuth"), 40.0f, tolerance);

    // A new editor's drawer starts from the offsets applied and reports its turn from there.
    const float start = processor->appliedGlobalTapValues[0];
    EXPECT_NEAR (start, 30.0f, tolerance);
    // The delta and the resulting offset are passed separately. Objects go from 40 to 45, not by
    // the full 35, while the offset and its record end at 35.
    processor->changeGlobalTapOffset (0, 5.0f, start + 5.0f);

    EXPECT_NEAR (objectValue (firstEnabled, "azimuth"), 45.0f, tolerance);
    EXPECT_NEAR (objectValue (secondEnabled, "azimuth"), 45.0f, tolerance);
    EXPECT_NEAR (value ("globalTapAzimuth"), 35.0f, tolerance);
    EXPECT_NEAR (processor->lastGlobalTapValues[0], 35.0f, tolerance);

    // The turn counts as already applied, so the next tick must not add it a second time.
    processor->runTimerTick();
    EXPECT_NEAR (objectValue (firstEnabled, "azimuth"), 45.0f, tolerance);
}

TEST_F (GlobalTapOffsets, TimerLeavesOffsetsToAnOpenEditor)
{
    setEveryObject ("pitchShift", 0.0f);
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditorIfNeeded());
    ASSERT_NE (processor->getActiveEditor(), nullptr);

    receiveOffset (3, 2.0f);
    processor->runTimerTick();
    EXPECT_NEAR (objectValue (firstEnabled, "pitchShift"), 0.0f, tolerance);
    // The mark has to remain set, since it is what lets the change be applied later.
    EXPECT_TRUE (processor->globalTapsChangedByOsc.load());

    // Closed before its timer took them (as a host closes it), the editor leaves them to the
    // processor's.
    processor->editorBeingDeleted (editor.get());
    // Destroyed only after the processor has let go of it, because JUCE's editor destructor
    // asserts that it is no longer the active editor.
    editor.reset();
    processor->runTimerTick();
    EXPECT_NEAR (objectValue (firstEnabled, "pitchShift"), 2.0f, tolerance);
    EXPECT_FALSE (processor->globalTapsChangedByOsc.load());
}

TEST_F (GlobalTapOffsets, ResetSetsOffsetsAndRecordToZeroInGesturesWithoutMovingObjects)
{
    for (int offset = 0; offset < numGlobalTapOffsets; ++offset)
        set (globalTapOffsetSpecs[offset].parameterId, 1.0f);
    // Brings the applied record to 1 for each offset, so the reset has something to clear in the
    // record as well as in the parameters.
    processor->runTimerTick();
    receiveOffset (0, 7.0f); // pending, and dropped by the reset

    auto before = allValues();
    GestureCounter gestures;
    processor->addListener (&gestures);
    // Resetting returns the offsets to zero but must not shift the objects back by the amounts
    // already applied.
    processor->resetGlobalTaps();
    processor->removeListener (&gestures);
    // If the pending azimuth offset had survived the reset, this tick would act on it and could
    // show up in the comparison below.
    processor->runTimerTick();

    std::map<int, int> once;
    for (int offset = 0; offset < numGlobalTapOffsets; ++offset)
    {
        const auto* id = globalTapOffsetSpecs[offset].parameterId;
        before[id] = 0.0f;
        // Keyed by parameter index, as the listener's callbacks are. Comparing whole maps also
        // fails on a gesture opened for any other parameter, or on one opened twice.
        once[processor->parameters.getParameter (id)->getParameterIndex()] = 1;
        EXPECT_EQ (processor->lastGlobalTapValues[(size_t) offset], 0.0f);
        EXPECT_EQ (processor->appliedGlobalTapValues[(size_t) offset], 0.0f);
    }

    expectValuesNear (allValues(), before);
    EXPECT_EQ (gestures.begun, once);
    EXPECT_EQ (gestures.ended, once);
}
} // namespace
