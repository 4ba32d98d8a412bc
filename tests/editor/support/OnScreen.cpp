/*
 * Shows a component as a top-level window and waits for it to become active, asking for focus
 * again on each check that finds it missing. The outcome of the wait is dropped, so a caller has
 * to test ready itself. The component is borrowed and must outlive this object.
 */
#include "editor/support/OnScreen.h"

#include "support/MessagePump.h"

namespace
{
constexpr int settleTimeoutMs = 2000;
}

OnScreen::OnScreen (juce::Component& c) : component (c)
{
    component.addToDesktop (0);
    component.setVisible (true);
    component.setWantsKeyboardFocus (true);

    // Without a window manager the focus only arrives once the window is mapped.
    MessagePump::runUntil ([this]
                           {
                               if (component.isShowing() && ! component.hasKeyboardFocus (true))
                                   component.grabKeyboardFocus();
                               return ready();
                           },
                           settleTimeoutMs);
}

OnScreen::~OnScreen()
{
    component.removeFromDesktop();
}

bool OnScreen::ready() const
{
    return component.isShowing() && juce::Process::isForegroundProcess();
}
