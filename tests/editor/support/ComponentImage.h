#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints components into images and probes their pixels. Compare geometry and colours, not glyph
// pixels: text rendering differs between JUCE versions.
namespace ComponentImage
{
// The component and its children painted at its current size, on a transparent ARGB image.
juce::Image paint (juce::Component& component);

// The image filled with `background` first, then the component painted over it, so that
// translucent paint can be compared with blended expectations.
juce::Image paintOver (juce::Component& component, juce::Colour background);

juce::Colour pixel (const juce::Image& image, int x, int y);

// True when every channel, alpha included, differs by at most `tolerance`.
bool near (juce::Colour actual, juce::Colour expected, int tolerance);

// The pixels in `area` within `tolerance` of `colour`.
int count (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

// The pixels in `area` with any paint on them (alpha above 0).
int countInk (const juce::Image& image, juce::Rectangle<int> area);

// The smallest rectangle holding every pixel within `tolerance` of `colour` (empty when none).
juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour, int tolerance);

// An ARGB text form ("ff7cc8f0") for failure messages.
std::string describe (juce::Colour colour);
} // namespace ComponentImage
