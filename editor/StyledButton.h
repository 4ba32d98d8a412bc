#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rounded button tinted by its accent colour while lit (toggled on, or always), with a caption
// and an optional vector icon drawn beside it or alone. The owner decides whether a click toggles
// it. Message thread only.
class StyledButton : public juce::Button
{
public:
    // A null typeface draws the caption in JUCE's default font.
    StyledButton (const juce::String& caption, juce::Colour colour, juce::Typeface::Ptr typeface);

    void setCaption (const juce::String& newCaption);
    void setButtonColour (juce::Colour newColour);
    void setAlwaysLit();
    // The icon is drawn only while iconScale is above 0, iconHeight pixels high (the button's height
    // less 6 when 0 or less), centred together with the caption.
    void setIcon (const juce::Path& path, float iconScale, float iconHeight);

    // Caption height in points (10 when 0 or less); set by the editor.
    float fontSize = 0.0f;
    // Height the editor's layout gives the button (0: its default).
    int preferredHeight = 0;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::String caption;
    juce::Colour colour;
    juce::Typeface::Ptr typeface;
    bool alwaysLit = false;
    juce::Path icon;
    float iconScale = 0.0f;
    float iconHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledButton)
};
