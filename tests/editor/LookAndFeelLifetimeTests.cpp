#include "editor/IndicatorToggle.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/StyledButton.h"
#include "editor/WidgetStyling.h"
#include "editor/support/EditorTest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// What an editor holds of the look-and-feel: the shared instance, declared first so that it goes
// last, and components that draw with it (a knob with its value box, a caption, a combo box with a
// popup list, styled buttons).
struct EditorWorthOfComponents
{
    EditorWorthOfComponents()
    {
        content.setLookAndFeel (lookAndFeel.get());
        content.setSize (400, 200);

        styleKnob (knob, lookAndFeel.get(), juce::Slider::RotaryVerticalDrag);
        styleCaptionLabel (caption, "DELAY", lookAndFeel.get());
        choice.addItemList ({ "Binaural", "Stereo", "Quad" }, 1);
        choice.setSelectedId (2, juce::dontSendNotification);

        for (auto* component : std::initializer_list<juce::Component*> { &knob, &caption, &choice, &button, &toggle })
            content.addAndMakeVisible (component);

        knob.setBounds (0, 0, 60, 70);
        caption.setBounds (0, 70, 60, 12);
        choice.setBounds (70, 0, 120, 24);
        button.setBounds (200, 0, 60, 20);
        toggle.setBounds (270, 0, 60, 20);

        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        juce::Graphics g (image);
        content.paintEntireComponent (g, true);
    }

    ~EditorWorthOfComponents()
    {
        content.setLookAndFeel (nullptr);
    }

    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
    juce::Component content;
    juce::Slider knob;
    juce::Label caption;
    juce::ComboBox choice;
    StyledButton button { "UNDO", juce::Colour (0xff80d8ff), lookAndFeel->monoMediumTypeface };
    IndicatorToggle toggle { "SYNC", juce::Colour (0xffe1c34b), lookAndFeel->monoMediumTypeface };
};
} // namespace

using LookAndFeelLifetime = EditorTest;

TEST_F (LookAndFeelLifetime, OpenEditorsShareOneInstanceAndALaterEditorGetsAFreshOne)
{
    std::weak_ptr<MVNLookAndFeel> first;
    {
        auto editorA = std::make_unique<EditorWorthOfComponents>();
        auto editorB = std::make_unique<EditorWorthOfComponents>();
        EXPECT_EQ (editorA->lookAndFeel, editorB->lookAndFeel);
        first = editorA->lookAndFeel;

        editorA.reset();
        EXPECT_FALSE (first.expired()) << "the second editor still draws with it";
    }
    EXPECT_TRUE (first.expired()) << "the last editor to close frees the fonts";

    const auto again = std::make_unique<EditorWorthOfComponents>();
    EXPECT_NE (again->lookAndFeel->regularTypeface, nullptr);
    EXPECT_TRUE (first.expired());
}

// The recorder sees assertions raised inside JUCE's own modules: deleting a look-and-feel that a
// component still uses is caught there, not in our code.
TEST (AssertionRecorderTest, RecordsAssertionsRaisedInsideJuce)
{
    AssertionRecorder recorder;
    {
        auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
        juce::Label label;
        label.setLookAndFeel (lookAndFeel.get());
        lookAndFeel.reset();
    }

    const auto failures = recorder.failures();
    ASSERT_EQ (failures.size(), 1u);
    EXPECT_NE (failures.front().find ("juce_LookAndFeel.cpp"), std::string::npos) << failures.front();
}
