#include "editor/Palette.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/EditorWindow.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Window = EditorWindow;

const char* const objectFields[] = { "enabled",         "azimuth",         "elevation",           "distance",
                                     "dopplerAmount",   "pitchShift",      "trajectoryShape",     "trajectorySpeed",
                                     "trajectoryDirection", "inputChannel" };

juce::String idOf (int objectIndex, const char* field)
{
    return "object" + juce::String (objectIndex + 1) + "_" + field;
}

std::map<juce::String, float> objectValues (Window& w, int objectIndex)
{
    std::map<juce::String, float> values;
    for (const auto* field : objectFields)
        values[field] = w.value (idOf (objectIndex, field));
    return values;
}

void setPlain (Window& w, const juce::String& parameterId, float value)
{
    auto& parameter = w.parameter (parameterId);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

class EditorSelection : public EditorTest
{
};
} // namespace

TEST_F (EditorSelection, ChoosingAnObjectRebindsEveryObjectControlToIt)
{
    for (const auto target : { 4, 11 })
    {
        SCOPED_TRACE (target + 1);
        Window w;
        auto& editor = w.editor();

        const std::map<const char*, float> shown { { "enabled", 1.0f },      { "azimuth", 33.0f },    { "elevation", 20.0f },
                                                   { "distance", 0.8f },     { "dopplerAmount", 0.4f }, { "pitchShift", 5.0f },
                                                   { "trajectoryShape", 3.0f }, { "trajectorySpeed", 2.0f },
                                                   { "trajectoryDirection", 1.0f }, { "inputChannel", 2.0f } };
        for (const auto& [field, value] : shown)
            setPlain (w, idOf (target, field), value);

        w.click (editor.tapButtons[(size_t) target]);
        ASSERT_EQ (editor.selectedObject, target);
        EXPECT_EQ (editor.spatialMap.selectedObject, target);
        for (int button = 0; button < MorvaneEditor::numObjects; ++button)
            EXPECT_EQ (editor.tapButtons[(size_t) button].getToggleState(), button == target) << button;

        EXPECT_NEAR (editor.azimuthKnob.getValue(), 33.0, 0.01);
        EXPECT_NEAR (editor.elevationKnob.getValue(), 20.0, 0.01);
        EXPECT_NEAR (editor.distanceKnob.getValue(), 0.8, 0.001);
        EXPECT_NEAR (editor.dopplerKnob.getValue(), 0.4, 0.001);
        EXPECT_NEAR (editor.pitchKnob.getValue(), 5.0, 0.01);
        EXPECT_NEAR (editor.speedKnob.getValue(), 2.0, 0.01);
        EXPECT_TRUE (editor.enabledToggle->getToggleState());
        EXPECT_EQ (editor.trajectoryBox.getSelectedId(), 4);
        EXPECT_EQ (editor.directionBox.getSelectedId(), 2);
        EXPECT_TRUE (editor.reverseButton->getToggleState());
        EXPECT_FALSE (editor.forwardButton->getToggleState());
        EXPECT_EQ (editor.inputChannelBox.getSelectedId(), 3);
        // The ON toggle's dot takes the object's colour.
        const auto toggle = ComponentImage::paint (*editor.enabledToggle);
        EXPECT_TRUE (ComponentImage::near (ComponentImage::pixel (toggle, 8, editor.enabledToggle->getHeight() / 2),
                                           juce::Colour (tapColours[(size_t) target]), 60))
            << ComponentImage::describe (ComponentImage::pixel (toggle, 8, editor.enabledToggle->getHeight() / 2));

        // Every control now writes the chosen object and leaves object 1 alone.
        const auto firstBefore = objectValues (w, 0);
        editor.azimuthKnob.setValue (-50.0, juce::sendNotificationSync);
        editor.elevationKnob.setValue (-10.0, juce::sendNotificationSync);
        editor.distanceKnob.setValue (0.3, juce::sendNotificationSync);
        editor.dopplerKnob.setValue (0.9, juce::sendNotificationSync);
        editor.pitchKnob.setValue (-7.0, juce::sendNotificationSync);
        editor.speedKnob.setValue (3.5, juce::sendNotificationSync);
        w.click (*editor.enabledToggle);
        w.click (*editor.inputChannelButton);
        editor.trajectoryBox.setSelectedId (6, juce::sendNotificationSync);
        w.click (*editor.forwardButton);

        const std::map<juce::String, float> written { { "enabled", 0.0f },      { "azimuth", -50.0f },     { "elevation", -10.0f },
                                                      { "distance", 0.3f },     { "dopplerAmount", 0.9f },  { "pitchShift", -7.0f },
                                                      { "trajectoryShape", 5.0f }, { "trajectorySpeed", 3.5f },
                                                      { "trajectoryDirection", 0.0f }, { "inputChannel", 0.0f } };
        const auto targetAfter = objectValues (w, target);
        for (const auto& [field, value] : written)
            EXPECT_NEAR (targetAfter.at (field), value, 0.011f) << field;
        EXPECT_EQ (objectValues (w, 0), firstBefore);
    }
}

TEST_F (EditorSelection, IndicesAreClampedAndMonoInputHidesTheChannelButton)
{
    Window w;
    auto& editor = w.editor();

    editor.selectObject (-3);
    EXPECT_EQ (editor.selectedObject, 0);
    editor.selectObject (20);
    EXPECT_EQ (editor.selectedObject, 11);

    // Selecting the selected object again rebinds it and changes nothing.
    w.host.reset();
    editor.selectObject (11);
    EXPECT_EQ (w.host.totalChanges(), 0);

    w.processor->configInputFormat = 0;
    for (const auto object : { 2, 7 })
    {
        editor.selectObject (object);
        EXPECT_FALSE (editor.inputChannelButton->isVisible()) << object;
    }

    w.processor->configInputFormat = 1;
    editor.selectObject (3);
    EXPECT_TRUE (editor.inputChannelButton->isVisible());
}

TEST_F (EditorSelection, AMapPressSelectsTheObjectUnderIt)
{
    Window w;
    auto& editor = w.editor();
    w.parameter (idOf (8, "enabled")).setValueNotifyingHost (1.0f);
    editor.refreshObjectPositions();

    const auto& object = editor.spatialMap.objects[8];
    const auto dot = editor.spatialMap.objectToScreen (object.azimuth, object.distance);
    w.press (editor.spatialMap, dot);
    w.release (editor.spatialMap, dot);
    EXPECT_EQ (editor.selectedObject, 8);
    EXPECT_EQ (editor.spatialMap.selectedObject, 8);
}
