#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool ...) clash with gtest's names.
#include <X11/Xlib.h>

namespace
{
// JUCE 7 looks up these window-manager atoms "only if they exist" and then sets window
// properties with them unchecked; under a bare Xvfb, where no window manager has created them,
// that is an X protocol error that ends the process as soon as a component goes on the desktop
// (a popup menu, a window). Creating them on the test display first gives windows what a desktop
// session would. The connection stays open for the whole run: an X server that loses its last
// client resets and forgets its atoms.
class WindowManagerAtoms : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const names[] {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
            "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
            "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
            "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
        };

        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const auto* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
        display = nullptr;
    }

private:
    Display* display = nullptr;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowManagerAtoms);
} // namespace
