#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Undo or Redo button: a text button whose text is a hooked arrow (U+21A9 or U+21AA), drawn as a
// path because none of the embedded faces carries those glyphs. The background is the
// look-and-feel's; the arrow takes the button's text colour. Message thread only.
class HistoryArrowButton : public juce::TextButton
{
public:
    // True for the arrow that turns back to the left (undo), false for its mirror image.
    explicit HistoryArrowButton (bool pointsLeft);

    // The arrow inside a square of side `size` at the origin.
    static juce::Path createArrow (bool pointsLeft, float size);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const bool pointsLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryArrowButton)
};
