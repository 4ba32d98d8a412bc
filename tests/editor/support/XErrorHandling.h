#pragma once

// Without a window manager some atoms that JUCE's windowing code asks for do not exist. A JUCE
// application ignores the errors that gives; a test program is no JUCE application and keeps
// Xlib's own handler, which ends the process. Call before a window goes on the desktop.
namespace XErrorHandling
{
void ignoreErrors();
} // namespace XErrorHandling
