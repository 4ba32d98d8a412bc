#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component on the test display as a top-level window for the scope, with the keyboard
// focus, so that the process counts as the active application: JUCE closes popup menus at once
// while it is not. Message thread only; the test thread is the message thread.
class OnScreen
{
public:
    explicit OnScreen (juce::Component& component);
    ~OnScreen();

    // True once the window shows and has the focus.
    bool ready() const;

private:
    juce::Component& component;
};
