#pragma once

#include "tools/host/HostedPlugin.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

// Opens a hosted plug-in's editor through its VST3 view in a window of its own and reads back
// what the plug-in drew, the way a screenshot would: the view paints into a native child window
// that the host cannot draw itself. Needs an X display (xvfb-run will do). Message thread.
class EditorSnapshot
{
public:
    struct Settings
    {
        // Message loop time after the window appears, for the editor's first paints and ticks.
        int settleMs = 500;
        // Runs while the editor is open, before the settle time: a render, say, so that levels
        // and moving objects show. The message loop must be run by it.
        std::function<void()> whileOpen;
    };

    // The editor's pixels at its own size; nothing, with the reason in `error`, when the plug-in
    // has no editor or no display is available.
    static std::optional<juce::Image> capture (HostedPlugin& plugin, const Settings& settings, juce::String& error);

    static bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);
};
