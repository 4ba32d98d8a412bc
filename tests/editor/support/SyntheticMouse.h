#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events for driving a component's handlers directly, without a window: positions are in
// the component's own coordinates.
namespace SyntheticMouse
{
juce::MouseEvent at (juce::Component& component, juce::Point<float> position,
                     juce::ModifierKeys modifiers = {}, int numberOfClicks = 1);

// A press, drags through the given points and a release, each sent to the component's handlers.
void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> through);
} // namespace SyntheticMouse
