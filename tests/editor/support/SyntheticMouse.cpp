/*
 * Builds mouse events by hand and calls the component's handlers with them, so neither JUCE's
 * mouse dispatch nor registered mouse listeners take part.
 */
#include "editor/support/SyntheticMouse.h"

namespace SyntheticMouse
{
juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                     int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The position and time also serve as those of the mouse-down, so each event reports a drag
    // offset of zero; the last argument marks it as not dragged.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
             numberOfClicks, false };
}

void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
{
    component.mouseDown (at (component, from, juce::ModifierKeys::leftButtonModifier));
    auto last = from;
    for (const auto& point : through)
    {
        component.mouseDrag (at (component, point, juce::ModifierKeys::leftButtonModifier));
        last = point;
    }
    // The release carries no buttons and happens at the last point, or at the start when the list
    // is empty.
    component.mouseUp (at (component, last));
}
} // namespace SyntheticMouse
