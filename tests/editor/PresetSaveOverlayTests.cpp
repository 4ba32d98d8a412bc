/*
 * Opens the preset-name panel over an on-screen component and checks its placement, the ways it
 * closes, and which names reach the processor. The fixture's type() and pressInField() act on the
 * text field and then run the message loop, because the panel reacts through posted messages. A
 * submitted name goes to the onSave callback, which logs it and passes it to the processor. The
 * result goes back to the panel, which closes after a successful save and stays open after a
 * failed one. Tests compare the log, the panel state and the files on disk.
 */
#include "editor/MVNLookAndFeel.h"
#include "editor/PresetSaveOverlay.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/OnScreen.h"
#include "processor/MorvaneProcessor.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// Returns the first direct child of the wanted type; for buttons the text has to match too, since
// the panel has more than one. Grandchildren are not searched.
template <typename ComponentType>
ComponentType& childOf (juce::Component& parent, const juce::String& text = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            if constexpr (std::is_base_of_v<juce::Button, ComponentType>)
            {
                // Chosen at compile time, because getButtonText() exists only on buttons and the
                // template is also used with juce::TextEditor.
                if (typed->getButtonText() == text)
                    return *typed;
            }
            else
                return *typed;

    // Throwing fails the test at once, and callers can use the returned reference without a null
    // check.
    throw std::runtime_error ("no such child");
}

// An editor stand-in on screen with the shared look-and-feel, the panel it owns, and a processor
// that keeps its presets in a folder of its own.
class PresetSaveOverlayTest : public EditorTest
{
protected:
    PresetSaveOverlayTest()
    {
        // Set on the editor only. The opening test expects the panel to take over the same object
        // from there.
        editor.setLookAndFeel (lookAndFeel.get());
        editor.setBounds (100, 80, 820, 580);
        window = std::make_unique<OnScreen> (editor);
        panel.onSave = [this] (const juce::String& name)
        {
            // Logged before the save is tried, so savedNames also holds names whose save failed.
            savedNames.add (name);
            return processor.saveUserPreset (name, "User");
        };
    }

    ~PresetSaveOverlayTest() override
    {
        // The panel is closed while the editor and its window still exist. Both components then
        // let go of the look-and-feel, which they do not own.
        panel.hide();
        panel.setLookAndFeel (nullptr);
        window.reset();
        editor.setLookAndFeel (nullptr);
    }

    // Worked out afresh from the processor's state at each call, so a save in between changes what
    // the next open() puts in the field.
    juce::String initialName() const
    {
        return PresetSaveOverlay::initialNameFor (processor.getPresetsByCategory(), processor.getPresetNames(),
                                                  processor.currentPresetIndex);
    }

    void open() { panel.show (initialName(), &editor); }

    // Needs both conditions: a desktop window, and being the foremost modal component (that is
    // what true asks for).
    bool isOpen() const { return panel.isOnDesktop() && panel.isCurrentlyModal (true); }

    juce::TextEditor& field() { return childOf<juce::TextEditor> (panel); }

    // Like typing: the field's change message is delivered.
    void type (const juce::String& text)
    {
        field().setText (text, true);
        // setText() only posts its change message, so without this wait the panel would not have
        // heard of the new text yet.
        MessagePump::runFor (30);
    }

    // The text editor hands Return and Escape on through a posted message.
    void pressInField (int keyCode)
    {
        field().keyPressed (juce::KeyPress (keyCode));
        MessagePump::runFor (30);
    }

    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
    // Has to stay declared before the processor, which takes its path during construction. Members
    // are destroyed in reverse order, so the folder also outlives the processor.
    TemporaryFolder profile;
    MorvaneProcessor processor { false, profile.get() };
    juce::Component editor;
    std::unique_ptr<OnScreen> window;
    PresetSaveOverlay panel;
    juce::StringArray savedNames;
};
} // namespace

TEST_F (PresetSaveOverlayTest, OpensCentredOverTheEditorAsATemporaryTopWindowWithTheFieldFocused)
{
    ASSERT_TRUE (window->ready());
    open();

    // Stops the test on failure, since getPeer() gives null for a component that is not on the
    // desktop and is dereferenced below.
    ASSERT_TRUE (isOpen());
    // The panel is 260 x 130. That leaves 280 pixels on the left and right and 225 above and
    // below, so its corner is at (380, 305) on the screen.
    EXPECT_EQ (panel.getScreenBounds(), juce::Rectangle<int> (100 + (820 - 260) / 2, 80 + (580 - 130) / 2, 260, 130));
    EXPECT_TRUE (panel.isAlwaysOnTop());
    const auto flags = panel.getPeer()->getStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasDropShadow, 0);
    EXPECT_EQ (&panel.getLookAndFeel(), lookAndFeel.get());
    EXPECT_EQ (field().getFont().getTypefacePtr(), lookAndFeel->regularTypeface);
    EXPECT_TRUE (field().hasKeyboardFocus (false));

    // Two buttons of 76 pixels with a gap of 10 take 162 of the 260 pixels, which leaves 49 on
    // either side.
    EXPECT_EQ (childOf<juce::TextButton> (panel, "Save").getBounds(), juce::Rectangle<int> (49, 90, 76, 26));
    EXPECT_EQ (childOf<juce::TextButton> (panel, "Cancel").getBounds(), juce::Rectangle<int> (135, 90, 76, 26));
    EXPECT_EQ (field().getBounds(), juce::Rectangle<int> (24, 42, 212, 26));
}

// The field starts empty (with its hint) while a factory preset is current, and with the name of
// a current user preset, fully selected so that typing replaces it.
TEST_F (PresetSaveOverlayTest, PrefillsOnlyTheNameOfACurrentUserPreset)
{
    open();
    EXPECT_EQ (field().getText(), juce::String()) << "Quad Ping-Pong is a factory preset";
    EXPECT_EQ (field().getTextToShowWhenEmpty(), "Enter preset name...");

    type ("Night Drive");
    pressInField (juce::KeyPress::returnKey);
    ASSERT_FALSE (isOpen());

    open();
    EXPECT_EQ (field().getText(), "Night Drive");
    // The name has 11 characters and the end of a range is exclusive, so 0 to 11 covers all of it.
    EXPECT_EQ (field().getHighlightedRegion(), juce::Range<int> (0, 11));
}

TEST_F (PresetSaveOverlayTest, ReturnSavesTheTrimmedNameAsTheCurrentUserPresetAndCloses)
{
    open();
    type ("  Night Drive \t");
    pressInField (juce::KeyPress::returnKey);

    EXPECT_EQ (savedNames, juce::StringArray ("Night Drive"));
    EXPECT_FALSE (isOpen());
    EXPECT_EQ (field().getText(), juce::String()) << "the field is cleared for the next opening";

    const auto file = processor.getUserPresetFolder().getChildFile ("User").getChildFile ("Night Drive.mvnpreset");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.getPresetNames()[processor.currentPresetIndex], "Night Drive");

    // Saving again under the current user preset's name replaces it.
    const auto count = processor.getPresetNames().size();
    open();
    ASSERT_EQ (field().getText(), "Night Drive");
    // Calls the handler directly, so the save has finished when it returns and no message loop is
    // needed.
    childOf<juce::TextButton> (panel, "Save").onClick();
    EXPECT_FALSE (isOpen());
    EXPECT_EQ (savedNames, juce::StringArray ("Night Drive", "Night Drive"));
    // An unchanged count shows that the entry was replaced and not added a second time.
    EXPECT_EQ (processor.getPresetNames().size(), count);
    EXPECT_EQ (processor.getPresetNames()[processor.currentPresetIndex], "Night Drive");
}

TEST_F (PresetSaveOverlayTest, BlankNamesAreNotSavedAndThePanelStaysOpen)
{
    open();
    // The panel is opened once for all names: each attempt has to leave it open for the next.
    for (const auto* name : { "", "   ", " \t " })
    {
        type (name);
        pressInField (juce::KeyPress::returnKey);
        panel.submit();
        EXPECT_TRUE (isOpen()) << "'" << name << "'";
    }
    EXPECT_TRUE (savedNames.isEmpty());
}

TEST_F (PresetSaveOverlayTest, CancelEscapeAndAClickElsewhereCloseWithoutSaving)
{
    struct Case
    {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] {
        { "Cancel", [this] { childOf<juce::TextButton> (panel, "Cancel").onClick(); } },
        { "Escape on the panel", [this] { panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape in the field", [this] { pressInField (juce::KeyPress::escapeKey); } },
        { "click elsewhere", [this] { panel.inputAttemptWhenModal(); } },
    };

    for (const auto& c : cases)
    {
        // Reopening in each round also shows that the previous way of closing left the panel
        // usable.
        open();
        type ("Unsaved");
        c.close();
        EXPECT_FALSE (isOpen()) << c.how;
        EXPECT_EQ (field().getText(), juce::String()) << c.how;
    }
    EXPECT_TRUE (savedNames.isEmpty());
    EXPECT_FALSE (processor.getUserPresetFolder().getChildFile ("User").getChildFile ("Unsaved.mvnpreset").exists());
}

TEST_F (PresetSaveOverlayTest, EscapeWithAModifierIsNotTheCloseKey)
{
    open();
    // A KeyPress with modifiers differs from the plain key. Returning false leaves the key
    // unconsumed, for others to handle.
    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
    EXPECT_TRUE (isOpen());
}

// The user folder cannot be made (a file stands where it belongs): the panel stays open with its
// name and says that the preset was not saved, until the name changes.
TEST_F (PresetSaveOverlayTest, AFailedSaveKeepsThePanelOpenAndSaysSo)
{
    const auto userFolder = processor.getUserPresetFolder().getChildFile ("User");
    // The parent folder is made first so that the blocking file can be written into it.
    ASSERT_TRUE (userFolder.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (userFolder.replaceWithText ("not a folder"));

    // Counts reddish pixels in the strip between the field, which ends at y 68, and the buttons,
    // which start at y 90.
    const auto messageInk = [this]
    {
        const auto image = ComponentImage::paint (panel);
        int reddish = 0;
        for (int y = 70; y < 88; ++y)
            for (int x = 0; x < 260; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Red must exceed 80 and twice the green: (200, 60, 60) counts, a grey of (90, 90,
                // 90) does not.
                reddish += pixel.getRed() > 80 && pixel.getRed() > 2 * pixel.getGreen() ? 1 : 0;
            }
        return reddish;
    };

    open();
    // With no reddish pixels beforehand, those counted later must come from the message.
    EXPECT_EQ (messageInk(), 0);
    type ("Night Drive");
    pressInField (juce::KeyPress::returnKey);

    EXPECT_EQ (savedNames, juce::StringArray ("Night Drive"));
    EXPECT_TRUE (isOpen());
    EXPECT_EQ (field().getText(), "Night Drive");
    EXPECT_GT (messageInk(), 10);

    type ("Night Drive 2");
    EXPECT_EQ (messageInk(), 0);
}
