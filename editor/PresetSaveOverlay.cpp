/*
 * Runs the preset-name panel as a desktop window of its own. show fills the field, borrows the
 * parent's look-and-feel, opens the window and only then moves the keyboard focus into the field.
 * Return and Save meet in submit, which closes the panel only when onSave reports success; the
 * routes that give up, and the destructor, meet in hide. failureMessage links the two halves:
 * submit sets it, paint draws it, and typing, show or hide clears it.
 */
#include "editor/PresetSaveOverlay.h"

#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/WidgetStyling.h"

namespace
{
constexpr juce::uint32 cancelFace = 0xff120508;
constexpr juce::uint32 cancelText = 0xffed5e5e;
constexpr juce::uint8 selectionAlpha = 89;
constexpr float cornerSize = 6.0f;
constexpr float titleHeight = 13.0f;
constexpr int titleTop = 10;
constexpr int titleBandHeight = 28;
constexpr float messageHeight = 11.0f;
constexpr float fieldFontHeight = 14.0f; // JUCE's own text editor height, in DM Sans
// The field ends at 42 + 26 = 68 and the buttons start at 130 - 40 = 90, so the message band of 70
// to 88 fits between them.
constexpr int messageTop = 70;
constexpr int messageBandHeight = 18;

constexpr int fieldInset = 24;
constexpr int fieldTop = 42;
constexpr int fieldHeight = 26;
constexpr int buttonWidth = 76;
constexpr int buttonHeight = 26;
constexpr int buttonGap = 10;
// Measured from the panel's bottom edge to the top of the buttons, so 14 pixels stay free below
// their 26.
constexpr int buttonsBottomInset = 40;

const char* const saveFailedText = "Could not save this preset.";
} // namespace

PresetSaveOverlay::PresetSaveOverlay()
{
    // Lets keyPressed see Escape when the focus is on the panel itself and not in the field.
    setWantsKeyboardFocus (true);

    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::panel));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (Palette::frame));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (Palette::accent));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::accent).withAlpha (selectionAlpha));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setTextToShowWhenEmpty ("Enter preset name...", juce::Colour (Palette::mutedText));
    nameEditor.onReturnKey = [this] { submit(); };
    // The field would otherwise take Escape for itself.
    nameEditor.onEscapeKey = [this] { hide(); };
    nameEditor.onTextChange = [this]
    {
        if (failureMessage.isNotEmpty())
        {
            failureMessage.clear();
            repaint();
        }
    };
    addAndMakeVisible (nameEditor);

    saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::accent));
    saveButton.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::editorPanel));
    saveButton.onClick = [this] { submit(); };
    addAndMakeVisible (saveButton);

    cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (cancelFace));
    cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colour (cancelText));
    cancelButton.onClick = [this] { hide(); };
    addAndMakeVisible (cancelButton);

    setSize (panelWidth, panelHeight);
}

PresetSaveOverlay::~PresetSaveOverlay()
{
    // Ends the modal state and removes the desktop window while the field and buttons still exist.
    hide();
}

void PresetSaveOverlay::show (const juce::String& initialName, juce::Component* parent)
{
    // Set without a notification, so onTextChange does not run and the old failure message has to
    // be cleared here.
    nameEditor.setText (initialName, false);
    failureMessage.clear();

    if (parent != nullptr)
    {
        auto& parentLookAndFeel = parent->getLookAndFeel();
        if (&getLookAndFeel() != &parentLookAndFeel)
            setLookAndFeel (&parentLookAndFeel);
    }

    setSize (panelWidth, panelHeight);

    if (parent != nullptr)
    {
        // A desktop window is placed in screen coordinates. For an 820 x 580 parent at (100, 50)
        // the panel goes to x = 100 + 560 / 2 = 380 and y = 50 + 450 / 2 = 275.
        const auto area = parent->getScreenBounds();
        setTopLeftPosition (area.getX() + (area.getWidth() - panelWidth) / 2,
                            area.getY() + (area.getHeight() - panelHeight) / 2);
    }

    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
    // No callback, and no deletion on dismissal: the panel is a member of its owner and is opened
    // again later.
    enterModalState (true, nullptr, false);

    // Entering the modal state gives the focus to the panel, so the field takes it afterwards.
    // With the text selected, the first key typed replaces the suggested name.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

// Also runs on a panel that is not open, as from the destructor: the two window steps are
// conditional and the rest only clears text.
void PresetSaveOverlay::hide()
{
    if (isCurrentlyModal (true))
        exitModalState (0);

    if (isOnDesktop())
        removeFromDesktop();

    nameEditor.clear();
    failureMessage.clear();
    repaint();
}

// A blank name, or no onSave, leaves the panel open without a message. When onSave returns false
// the typed name stays in the field for another try.
void PresetSaveOverlay::submit()
{
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty() || ! onSave)
        return;

    if (onSave (name))
    {
        hide();
        return;
    }

    failureMessage = saveFailedText;
    repaint();
}

juce::String PresetSaveOverlay::initialNameFor (const juce::Array<PresetListEntry>& entries, const juce::StringArray& names,
                                                int currentPresetIndex)
{
    // currentPresetIndex is matched against presetIndex, not against the position in entries. A
    // factory preset, or an index that no entry carries, falls through to the empty name.
    for (const auto& entry : entries)
        if (entry.presetIndex == currentPresetIndex && ! entry.factory)
            return names[currentPresetIndex];

    return {};
}

void PresetSaveOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Fills the corners outside the rounded shape too, so that the whole window is painted.
    g.fillAll (juce::Colour (Palette::editorPanel));
    g.setColour (juce::Colour (Palette::editorPanel));
    g.fillRoundedRectangle (bounds, cornerSize);

    // Inset by half a pixel so that the one-pixel stroke falls inside the bounds.
    g.setColour (juce::Colour (Palette::line));
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                              std::max (0.0f, bounds.getHeight() - 1.0f) },
                            cornerSize, 1.0f);

    // JUCE asks the look-and-feel for a typeface only on the process-wide default one, which the
    // plug-in leaves alone: name the faces explicitly.
    const auto* lookAndFeel = findMVNLookAndFeel (*this);
    g.setColour (juce::Colour (Palette::mutedText));
    g.setFont (lookAndFeel != nullptr ? makeFont (lookAndFeel->boldTypeface, titleHeight, 0.0f)
                                      : juce::Font (titleHeight, juce::Font::bold));
    g.drawText ("SAVE PRESET", juce::Rectangle<int> (0, titleTop, getWidth(), titleBandHeight),
                juce::Justification::centred, true);

    if (failureMessage.isNotEmpty())
    {
        g.setColour (juce::Colour (cancelText));
        g.setFont (lookAndFeel != nullptr ? makeFont (lookAndFeel->regularTypeface, messageHeight, 0.0f)
                                          : juce::Font (messageHeight));
        g.drawText (failureMessage, juce::Rectangle<int> (0, messageTop, getWidth(), messageBandHeight),
                    juce::Justification::centred, true);
    }
}

bool PresetSaveOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Escape with Shift, Ctrl or Alt held is passed on unhandled.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
        && ! modifiers.isAltDown())
    {
        hide();
        return true;
    }

    return false;
}

void PresetSaveOverlay::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Centres the pair: (260 - 162) / 2 = 49, so Save spans 49 to 125 and Cancel 135 to 211.
    const auto buttonsLeft = (width - (2 * buttonWidth + buttonGap)) / 2;

    nameEditor.setBounds (fieldInset, fieldTop, width - 2 * fieldInset, fieldHeight);
    saveButton.setBounds (buttonsLeft, height - buttonsBottomInset, buttonWidth, buttonHeight);
    cancelButton.setBounds (buttonsLeft + buttonWidth + buttonGap, height - buttonsBottomInset, buttonWidth, buttonHeight);
}

void PresetSaveOverlay::inputAttemptWhenModal()
{
    hide();
}

void PresetSaveOverlay::lookAndFeelChanged()
{
    // The panel gets the editor's look-and-feel only when it is shown; the name is typed in DM Sans
    // from then on.
    if (const auto* lookAndFeel = findMVNLookAndFeel (*this))
    {
        nameEditor.setFont (makeFont (lookAndFeel->regularTypeface, fieldFontHeight, 0.0f));
        // setFont affects only text entered later, and show fills in the name before it sets the
        // look-and-feel, so the existing text is converted as well.
        nameEditor.applyFontToAllText (nameEditor.getFont());
    }
}
