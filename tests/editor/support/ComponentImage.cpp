/*
 * Renders a component into an ARGB image in software and then answers questions about its pixels.
 * Both paint functions end in paintOver, and the tolerance searches all go through near, so one
 * rule decides what counts as a match. The searches read every pixel in turn, which suits small
 * test images.
 */
#include "editor/support/ComponentImage.h"

#include <cstdlib>

namespace ComponentImage
{
juce::Image paint (juce::Component& component)
{
    return paintOver (component, juce::Colours::transparentBlack);
}

juce::Image paintOver (juce::Component& component, juce::Colour background)
{
    // JUCE images need at least one pixel each way, so a component without a size yet is painted
    // into a side of 1.
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // The flag makes JUCE ignore the component's own alpha level, so a faded component is painted
    // at full strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The limit is inclusive: with a tolerance of 3, 250 matches 253 but not 254.
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    return close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
           && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue());
}

int count (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // Clipping keeps the loops inside the image; an area wholly outside it counts 0.
    const auto clipped = area.getIntersection (image.getBounds());
    int matches = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++matches;
    return matches;
}

int countInk (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (image.getBounds());
    int inked = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++inked;
    return inked;
}

juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour, int tolerance)
{
    // The edges start inverted, so the first match sets all four.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }

    if (right < 0)
        return {};
    // right and bottom are the last matching pixels, hence the + 1: matches from x = 3 to x = 7
    // give a width of 5.
    return { left, top, right - left + 1, bottom - top + 1 };
}

std::string describe (juce::Colour colour)
{
    return colour.toDisplayString (true).toLowerCase().toStdString();
}
} // namespace ComponentImage
