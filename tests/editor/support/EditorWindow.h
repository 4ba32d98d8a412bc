#pragma once

#include "editor/MorvaneEditor.h"
#include "processor/MorvaneProcessor.h"
#include "support/HostListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A processor with a host listening to it and the plug-in's editor open in a window of its own
// (under Xvfb), driven as a user drives it: mouse events and keys enter through the window, so
// they take JUCE's whole way (mouse listeners, double-click detection, key listeners, focus).
// Message thread. Positions are in the target component's own coordinates.
class EditorWindow
{
public:
    EditorWindow() { open(); }
    ~EditorWindow() { close(); }

    void open();
    // Destroys the editor as a host closing the window does, whatever the mouse is doing.
    void close();

    MorvaneEditor& editor() { return *window; }
    bool isOpen() const { return window != nullptr; }

    juce::RangedAudioParameter& parameter (const juce::String& parameterId) const;
    // Denormalised value.
    float value (const juce::String& parameterId) const;
    int indexOf (const juce::String& parameterId) const;

    // The name of the history's current entry; empty while the history is empty.
    juce::String currentEntryName() const;

    void press (juce::Component& target, juce::Point<float> position);
    void moveTo (juce::Component& target, juce::Point<float> position);
    void release (juce::Component& target, juce::Point<float> position);
    // Press, move in steps to `to`, hold for `holdMs`, release.
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int holdMs = 40);
    void click (juce::Component& target);
    void doubleClick (juce::Component& target);
    // Gives `target` the keyboard focus and presses the key in the window; false when the focus
    // did not arrive.
    bool pressKey (juce::Component& target, const juce::KeyPress& key);

    std::unique_ptr<MorvaneProcessor> processor = std::make_unique<MorvaneProcessor> (false);
    HostListener host { *processor };

private:
    void send (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons);

    std::unique_ptr<MorvaneEditor> window;
    juce::int64 lastEventTime = 0;
};
