#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rounded toggle with a status dot and a caption; dot and caption take the accent colour while
// it is on. The owner decides whether a click toggles it. Message thread only.
class IndicatorToggle : public juce::Button
{
public:
    // A null typeface draws the caption in JUCE's default font.
    IndicatorToggle (const juce::String& caption, juce::Colour colour, juce::Typeface::Ptr typeface);

    // On, but what it switches on is not up (a port that could not be bound): drawn in the
    // failure colour with a hollow dot, so that it never passes for working.
    void setUnavailable (bool isUnavailable);
    bool isUnavailable() const { return unavailable; }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::String caption;
    juce::Colour accentColour;
    juce::Typeface::Ptr typeface;
    bool unavailable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndicatorToggle)
};

// The width the editor gives a toggle with this caption: the caption's width in the toggle's font,
// rounded, plus room for the dot and the margins.
int indicatorToggleWidth (const juce::Typeface::Ptr& typeface, const juce::String& caption);
