#pragma once

#include "presets/PresetListEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small modal panel in which the user names a preset to save: a temporary, always-on-top
// desktop window with a drop shadow, centred over the editor while it is open. Return or Save
// hands the trimmed name to onSave; Cancel, Escape (also from the name field) or a click elsewhere
// closes it without saving. A save that fails keeps the panel open and says so. Message thread only.
class PresetSaveOverlay : public juce::Component
{
public:
    static constexpr int panelWidth = 260;
    static constexpr int panelHeight = 130;

    PresetSaveOverlay();
    ~PresetSaveOverlay() override;

    // Saves under the trimmed, non-empty name and returns whether the preset was written. The
    // editor sets it before every show.
    std::function<bool (const juce::String& name)> onSave;

    // Opens the panel with the field holding initialName, fully selected. With a parent, the panel
    // takes its look-and-feel and is centred over it on screen.
    void show (const juce::String& initialName, juce::Component* parent);
    // Closes the panel and empties the field.
    void hide();
    // Return in the field, or Save.
    void submit();

    // The name the panel opens with: the current preset's name when it is a user preset, else
    // empty (the field then shows its hint).
    static juce::String initialNameFor (const juce::Array<PresetListEntry>& entries, const juce::StringArray& names,
                                        int currentPresetIndex);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void lookAndFeelChanged() override;

private:
    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };
    // Shown below the field after a failed save, until the name changes or the panel closes.
    juce::String failureMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveOverlay)
};
