#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose direction can be mirrored: while reversed, dragging, the drawn knob position and
// the value arc run the other way over the same value range. The wheel keeps the slider's own
// handling. Message thread only.
class ReverseSlider : public juce::Slider
{
public:
    ReverseSlider() = default;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    // Set by the owner.
    bool reversed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverseSlider)
};
