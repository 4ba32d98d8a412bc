#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MVNLookAndFeel;

// The functions that give every knob, caption and text of the editor the same look, and the
// button background that StyledButton and IndicatorToggle share. Message thread only.

// A font of the given typeface, height and extra kerning. A null typeface (its data was missing
// or not a font) gives the default font at that height and kerning. The style is never changed
// afterwards: JUCE would then drop the typeface and look the font up by name.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerningFactor);

// Knob look: look-and-feel (set only when it differs), style, an editable value box below the
// knob, keyboard focus on click, and no mouse wheel.
void styleKnob (juce::Slider& slider, juce::LookAndFeel* lookAndFeel, juce::Slider::SliderStyle style);

// Caption look: centred muted text in JetBrains Mono Medium, or the default font when there is no
// look-and-feel.
void styleCaptionLabel (juce::Label& label, const juce::String& text, const MVNLookAndFeel* lookAndFeel);

// The rounded panel behind a styled button: tinted by the accent colour when lit, its outline
// brighter while the mouse is over it.
void drawStyledButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour,
                                 bool lit, bool highlighted);

// Half-way values round away from zero (std::lround); JUCE's own rounding sends them to even.
int roundHalfAway (float value);
juce::Rectangle<int> roundHalfAway (juce::Rectangle<float> area);
