/*
 * Drives an editor window and its processor through the six global tap offsets and checks how a
 * new offset reaches the drawer's knobs and the objects' parameters. A new value goes into the
 * parameter first; setGlobalTapFromOsc then marks that offset as one that has to move the enabled
 * objects, which happens at the following timerCallback. Without that mark the tick just lets the
 * knob follow. The tests call the tick themselves, so the state before and after it can be
 * compared. Reset and preset change are covered too: both bring the offsets to zero.
 */
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"

#include <gtest/gtest.h>

namespace
{
using Window = EditorWindow;

// The position in this list is the offset index that the drawer, setGlobalTapFromOsc and
// lastGlobalTapValues take. objectFields has to keep the same order: index 3 pairs globalTapPitch
// with pitchShift.
const char* const offsetIds[] = { "globalTapAzimuth", "globalTapElevation", "globalTapDistance",
                                  "globalTapPitch",   "globalTapDoppler",   "globalTapSpeed" };
const char* const objectFields[] = { "azimuth", "elevation", "distance", "pitchShift", "dopplerAmount", "trajectorySpeed" };

// Takes the value in the parameter's own units, since setValueNotifyingHost expects the 0 to 1
// range. No gesture is opened around the change.
void setPlain (Window& w, const juce::String& parameterId, float value)
{
    auto& parameter = w.parameter (parameterId);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// Object indexes count from 0 but parameter names from 1, so fieldOf (0, 4) gives
// "object1_dopplerAmount".
juce::String fieldOf (int objectIndex, int offsetIndex)
{
    return "object" + juce::String (objectIndex + 1) + "_" + objectFields[offsetIndex];
}

// How a new offset value arrives while the editor is open.
enum class Source
{
    osc,  // the parameter is set and the processor told, as its OSC receiver does
    host, // the host automates the parameter
};

struct OffsetCase
{
    const char* name;
    Source source;
    int offset;
    // One tick settles the editor on "from" before "to" arrives, so a case tests the step between
    // them and not the absolute offset.
    float from, to;
    float objectStart;
    float objectExpected; // the enabled object after the next tick
};

// An OSC case expects the start plus the step, wrapped or clamped. Going from 170 to -170 degrees
// is a step of +20 over the seam, so 175 becomes 195, which is -165. Doppler offsets are percent:
// 100 adds 1.0 to 0.3 and stops at 1.0. The distance step of 1.0 takes 0.6 to 1.6, which also
// stops at 1.0.
const OffsetCase offsetCases[] = {
    { "OSC across the azimuth seam", Source::osc, 0, 170.0f, -170.0f, 175.0f, -165.0f },
    { "OSC pitch", Source::osc, 3, 0.0f, 1.0f, 2.0f, 3.0f },
    { "OSC Doppler percent, clamped", Source::osc, 4, 0.0f, 100.0f, 0.3f, 1.0f },
    { "OSC distance, clamped", Source::osc, 2, -0.5f, 0.5f, 0.6f, 1.0f },
    { "host elevation moves no object", Source::host, 1, 0.0f, 30.0f, 10.0f, 10.0f },
    { "host azimuth moves no object", Source::host, 0, 170.0f, -170.0f, 175.0f, 175.0f },
};

class EditorGlobalTaps : public EditorTest
{
};
} // namespace

TEST_F (EditorGlobalTaps, OscMovesTheEnabledObjectsAtTheNextTickAndHostAutomationOnlyTheKnob)
{
    for (const auto& c : offsetCases)
    {
        SCOPED_TRACE (c.name);
        Window w;
        auto& editor = w.editor();
        setPlain (w, "object1_enabled", 1.0f);
        setPlain (w, "object2_enabled", 0.0f);

        // The starting offset comes as automation: the knob follows, nothing moves.
        setPlain (w, offsetIds[c.offset], c.from);
        editor.timerCallback();
        ASSERT_NEAR (editor.globalTapDrawer.getOffset (c.offset), c.from, 1.0e-4f);
        setPlain (w, fieldOf (0, c.offset), c.objectStart);
        setPlain (w, fieldOf (1, c.offset), c.objectStart);
        // Read back instead of reusing objectStart: the trip through the 0 to 1 range may round,
        // and the later check asks for exact equality.
        const auto disabledBefore = w.value (fieldOf (1, c.offset));

        setPlain (w, offsetIds[c.offset], c.to);
        // The call carries just the index, so the parameter must already hold the new value.
        if (c.source == Source::osc)
            w.processor->setGlobalTapFromOsc (c.offset);
        EXPECT_NEAR (w.value (fieldOf (0, c.offset)), c.objectStart, 1.0e-4f) << "nothing moves before the tick";

        editor.timerCallback();
        EXPECT_NEAR (w.value (fieldOf (0, c.offset)), c.objectExpected, 1.0e-3f);
        EXPECT_EQ (w.value (fieldOf (1, c.offset)), disabledBefore) << "a disabled object keeps its value";
        EXPECT_NEAR (editor.globalTapDrawer.getOffset (c.offset), c.to, 1.0e-4f);

        // Later ticks move nothing further.
        editor.timerCallback();
        EXPECT_NEAR (w.value (fieldOf (0, c.offset)), c.objectExpected, 1.0e-3f);
    }
}

TEST_F (EditorGlobalTaps, AnEditorOpenedAfterOscStartsFromTheOffsetsTheObjectsCarry)
{
    Window w;
    setPlain (w, "object1_enabled", 1.0f);
    setPlain (w, "object1_azimuth", 10.0f);
    w.close();

    // With no editor the processor's timer applies what OSC sent.
    setPlain (w, "globalTapAzimuth", 30.0f);
    w.processor->setGlobalTapFromOsc (0);
    // Runs the processor's step directly instead of waiting for its timer: 10 + 30 = 40.
    w.processor->followGlobalTapOffsets();
    ASSERT_NEAR (w.value ("object1_azimuth"), 40.0f, 1.0e-3f);

    w.open();
    auto& editor = w.editor();
    EXPECT_NEAR (editor.globalTapDrawer.getOffset (0), 30.0f, 1.0e-4f);
    // If the 30 were applied a second time here, the object would stand at 70.
    editor.timerCallback();
    EXPECT_NEAR (w.value ("object1_azimuth"), 40.0f, 1.0e-3f) << "the first tick applies nothing twice";

    // A drawer turn from there moves the object by the turn alone.
    ASSERT_TRUE (editor.globalTapDrawer.onOffsetChanged != nullptr);
    editor.globalTapDrawer.setOffset (0, 35.0f);
    // The second argument is the change, 35 - 30 = 5, and not the new offset. The object goes from
    // 40 to 45 while the parameter ends at 35.
    editor.globalTapDrawer.onOffsetChanged (0, 5.0f);
    EXPECT_NEAR (w.value ("object1_azimuth"), 45.0f, 1.0e-3f);
    EXPECT_NEAR (w.value ("globalTapAzimuth"), 35.0f, 1.0e-3f);
}

TEST_F (EditorGlobalTaps, ResetSetsTheSixOffsetsToZeroInsideGesturesAndMovesNoObject)
{
    Window w;
    setPlain (w, "object1_enabled", 1.0f);
    for (int offset = 0; offset < 6; ++offset)
        setPlain (w, offsetIds[offset], offset == 2 ? 0.5f : 3.0f);
    w.editor().timerCallback();
    const auto azimuth = w.value ("object1_azimuth");
    // Clears what the setup left in the host's counters, so the gestures counted below belong to
    // the reset alone.
    w.host.reset();

    w.editor().resetGlobalTaps();
    for (int offset = 0; offset < 6; ++offset)
    {
        EXPECT_EQ (w.value (offsetIds[offset]), 0.0f) << offsetIds[offset];
        EXPECT_EQ (w.processor->lastGlobalTapValues[(size_t) offset], 0.0f);
        // One begin for each offset; together with the zero open gestures after the loop this
        // shows that each was ended as well.
        EXPECT_EQ (w.host.gestureBeginsOf (w.indexOf (offsetIds[offset])), 1);
    }
    EXPECT_EQ (w.host.openGestures(), 0);
    EXPECT_EQ (w.value ("object1_azimuth"), azimuth);
    w.editor().timerCallback();
    EXPECT_EQ (w.editor().globalTapDrawer.getOffset (0), 0.0f);
    EXPECT_EQ (w.value ("object1_azimuth"), azimuth);
}

TEST_F (EditorGlobalTaps, APresetLoadedFromTheEditorStartsWithTheSixOffsetsAtZero)
{
    Window w;
    for (int offset = 0; offset < 6; ++offset)
        setPlain (w, offsetIds[offset], offset == 2 ? 0.5f : 3.0f);
    w.editor().timerCallback();

    // Calls the button's handler without a mouse event. The tick after it gives the drawer the
    // chance to follow the new offsets.
    w.editor().nextPresetButton.onClick();
    w.editor().timerCallback();
    for (int offset = 0; offset < 6; ++offset)
    {
        EXPECT_EQ (w.value (offsetIds[offset]), 0.0f) << offsetIds[offset];
        EXPECT_EQ (w.processor->lastGlobalTapValues[(size_t) offset], 0.0f);
        EXPECT_EQ (w.editor().globalTapDrawer.getOffset (offset), 0.0f) << "the tick keeps the knob at 0";
    }
}
