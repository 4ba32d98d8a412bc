#include "editor/IndicatorToggle.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/StyledButton.h"
#include "editor/WidgetStyling.h"
#include "editor/support/EditorTest.h"
#include "editor/support/OnScreen.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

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

    // What an editor does as it closes: menus it opened go first, then its hold on the look-and-feel.
    ~EditorWorthOfComponents()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        content.setLookAndFeel (nullptr);
    }

    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
    juce::Component content;
    juce::Slider knob;
    juce::Label caption;
    juce::ComboBox choice;
    StyledButton button { "UNDO", juce::Colour (0xff80d8ff), lookAndFeel->monoMediumTypeface };
    IndicatorToggle toggle { "SYNC", juce::Colour (0xffe1c34b), lookAndFeel->monoMediumTypeface };
    std::unique_ptr<OnScreen> window;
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

// An editor closes with a menu open (its combo box's list, or a menu of its own such as the preset
// menu) while a second editor is open, then the second closes, and a new pair opens: the menus'
// windows draw with the shared instance too, and none may outlive it.
TEST_F (LookAndFeelLifetime, EditorsClosingWithOpenMenusLeaveNothingDrawingWithAFreedInstance)
{
    const auto numModal = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };

    struct Case
    {
        const char* menu;
        std::function<void (EditorWorthOfComponents&)> open;
    };
    const Case cases[] {
        { "combo box list", [] (EditorWorthOfComponents& editor) { editor.choice.showPopup(); } },
        { "own menu", [] (EditorWorthOfComponents& editor)
          {
              juce::PopupMenu menu;
              menu.addItem (1, "Save Preset...");
              menu.addItem (2, "Binaural", true, true);
              menu.setLookAndFeel (editor.lookAndFeel.get());
              menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor.button), [] (int) {});
          } },
    };

    for (const auto& c : cases)
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (std::string (c.menu) + ", round " + std::to_string (round));
            std::weak_ptr<MVNLookAndFeel> shared;
            {
                auto editorA = std::make_unique<EditorWorthOfComponents>();
                auto editorB = std::make_unique<EditorWorthOfComponents>();
                shared = editorA->lookAndFeel;
                for (auto* editor : { editorA.get(), editorB.get() })
                {
                    editor->window = std::make_unique<OnScreen> (editor->content);
                    ASSERT_TRUE (editor->window->ready());
                }

                c.open (*editorA);
                MessagePump::runFor (100);
                ASSERT_EQ (numModal(), 1) << "the menu is open";

                editorA.reset();
                EXPECT_FALSE (shared.expired());
                editorB.reset();
            }
            EXPECT_TRUE (shared.expired());
            EXPECT_TRUE (MessagePump::runUntil ([&] { return numModal() == 0; }, 1000));
        }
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
