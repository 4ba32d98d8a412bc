#include "tools/host/EditorSnapshot.h"

#include "tools/host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Last: the X headers define macros (None, KeyPress, Status ...) that collide with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr int maximumWaitForPaintMs = 5000;
constexpr int paintPollMs = 50;

bool isOneColour (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

// Without a window manager some of the atoms the windowing code asks for do not exist; the
// errors that gives are harmless. The plug-in's own copy of the windowing code swaps the
// process's handler while it starts, and may leave Xlib's default one, which ends the process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// The channel of a pixel under an X colour mask, as 0..255.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255u / maximum);
}

// What the X server shows in the window, its child windows (the plug-in's view) included.
std::optional<juce::Image> readWindow (::Window window, int width, int height, juce::String& error)
{
    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
    {
        error = "no X display (run it under xvfb-run)";
        return {};
    }

    XSync (display.get(), False);
    std::unique_ptr<XImage, ImageDestroyer> pixels (
        XGetImage (display.get(), window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap));
    if (pixels == nullptr)
    {
        error = "cannot read the editor window's pixels";
        return {};
    }

    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (pixels.get(), x, y);
            bitmap.setPixelColour (x, y,
                                   juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask),
                                                 channel (pixel, pixels->blue_mask), (juce::uint8) 255));
        }

    return image;
}
} // namespace

std::optional<juce::Image> EditorSnapshot::capture (HostedPlugin& plugin, const Settings& settings, juce::String& error)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        error = "no display (run it under xvfb-run)";
        return {};
    }

    auto& instance = plugin.getInstance();
    if (! instance.hasEditor())
    {
        error = "the plug-in has no editor";
        return {};
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in made no editor";
        return {};
    }

    // A window of its own at the screen's corner: nothing covers it, and showing it attaches the
    // plug-in's view.
    XSetErrorHandler (ignoreXError);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    PluginHost::dispatchMessages (50);

    if (settings.whileOpen)
        settings.whileOpen();

    PluginHost::dispatchMessages (settings.settleMs);

    const auto width = editor->getWidth();
    const auto height = editor->getHeight();
    if (width <= 0 || height <= 0)
    {
        error = "the editor has no size";
        return {};
    }

    // A busy machine may take longer to show the first paint: a window of one colour has not been
    // drawn yet.
    const auto window = (::Window) (juce::pointer_sized_uint) editor->getWindowHandle();
    auto image = readWindow (window, width, height, error);
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) maximumWaitForPaintMs;
    while (image.has_value() && isOneColour (*image) && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        PluginHost::dispatchMessages (paintPollMs);
        image = readWindow (window, width, height, error);
    }

    editor.reset();
    PluginHost::dispatchMessages (20);
    return image;
}

bool EditorSnapshot::writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
