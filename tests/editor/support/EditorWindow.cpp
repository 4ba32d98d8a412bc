/*
 * Opens the editor in a desktop window and feeds it input at the level of its native peer. All
 * mouse gestures are built from send, which converts the position, sets the button state and
 * stamps the time. Those stamps run on a clock of their own, lastEventTime, which decides whether
 * two presses count as one double-click. Closing destroys only the editor, so the processor keeps
 * its state and open can be called again.
 */
#include "editor/support/EditorWindow.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
constexpr int dragSteps = 4;
// Events further apart than the double-click time are single clicks.
constexpr juce::int64 separateClicksMs = 1000;
} // namespace

void EditorWindow::open()
{
    window = std::make_unique<MorvaneEditor> (*processor);
    window->addToDesktop (0);
    window->setVisible (true);
}

void EditorWindow::close()
{
    window.reset();
}

juce::RangedAudioParameter& EditorWindow::parameter (const juce::String& parameterId) const
{
    auto* found = processor->parameters.getParameter (parameterId);
    if (found == nullptr)
        throw std::runtime_error ("no parameter " + parameterId.toStdString());
    return *found;
}

float EditorWindow::value (const juce::String& parameterId) const
{
    return processor->parameters.getRawParameterValue (parameterId)->load();
}

int EditorWindow::indexOf (const juce::String& parameterId) const
{
    return parameter (parameterId).getParameterIndex();
}

juce::String EditorWindow::currentEntryName() const
{
    const auto& history = processor->configHistory;
    // The index is negative while there is no entry, and getSnapshot must not be asked for one
    // then.
    if (history.getIndex() < 0)
        return {};
    return history.getSnapshot (history.getIndex()).getProperty (ConfigSnapshotProperties::transactionName).toString();
}

void EditorWindow::send (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons)
{
    auto* peer = window->getPeer();
    // A failed assertion leaves only this function; the gesture that called it carries on with its
    // next event.
    ASSERT_NE (peer, nullptr);
    // Code that asks JUCE for the current modifiers, rather than reading the event, must see the
    // same buttons.
    juce::ModifierKeys::currentModifiers = buttons;
    // Stamps strictly increase even when several events fall in one millisecond, and may run ahead
    // of the real clock after a release.
    lastEventTime = juce::jmax (lastEventTime + 1, juce::Time::currentTimeMillis());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&target, position),
                            buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            lastEventTime);
}

void EditorWindow::press (juce::Component& target, juce::Point<float> position)
{
    // A move without buttons comes first, so that JUCE has the pointer over the target before the
    // button goes down.
    send (target, position, {});
    send (target, position, juce::ModifierKeys::leftButtonModifier);
}

void EditorWindow::moveTo (juce::Component& target, juce::Point<float> position)
{
    send (target, position, juce::ModifierKeys::leftButtonModifier);
}

void EditorWindow::release (juce::Component& target, juce::Point<float> position)
{
    send (target, position, {});
    // The next press must not count as the second click of a double-click.
    lastEventTime += separateClicksMs;
}

void EditorWindow::drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int holdMs)
{
    press (target, from);
    // The moves land at 1/4, 1/2, 3/4 and the whole of the way, so the pointer is already at the
    // end before the hold.
    for (int step = 1; step <= dragSteps; ++step)
        moveTo (target, from + (to - from) * ((float) step / (float) dragSteps));
    // This blocks the calling thread, so no messages are dispatched during the hold.
    juce::Thread::sleep (holdMs);
    release (target, to);
}

void EditorWindow::click (juce::Component& target)
{
    const auto centre = target.getLocalBounds().toFloat().getCentre();
    press (target, centre);
    release (target, centre);
}

void EditorWindow::doubleClick (juce::Component& target)
{
    const auto centre = target.getLocalBounds().toFloat().getCentre();
    press (target, centre);
    // The button goes up through send, not release, whose added second would turn the next press
    // into a separate click.
    send (target, centre, {});
    press (target, centre);
    release (target, centre);
}

bool EditorWindow::pressKey (juce::Component& target, const juce::KeyPress& key)
{
    target.grabKeyboardFocus();
    // Focus can arrive asynchronously from the window system, so messages are pumped for up to 500
    // ms before it is checked.
    MessagePump::runUntil ([&target] { return target.hasKeyboardFocus (false); }, 500);
    if (! target.hasKeyboardFocus (false))
        return false;

    window->getPeer()->handleKeyPress (key);
    // True means that the key was delivered, not that a component used it.
    return true;
}
