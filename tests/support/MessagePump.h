#pragma once

#include <functional>

// Runs the JUCE message loop on the calling thread, which becomes the message thread, so that
// timers and message-loop OSC deliveries happen inside a test.
namespace MessagePump
{
// Dispatches messages until `done` returns true or `timeoutMs` has passed; returns `done()`.
bool runUntil (const std::function<bool()>& done, int timeoutMs);

// Dispatches messages for `durationMs`.
void runFor (int durationMs);
} // namespace MessagePump
