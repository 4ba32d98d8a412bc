#pragma once

#include <juce_core/juce_core.h>

// Conversions between a parameter's value (in its own units) and the text a host or the editor
// shows for it. Pure functions, callable from any thread. The maximum length a host passes is
// ignored on purpose: a shortened number would read as a different value.
namespace ParameterValueTexts
{
juce::String delayTimeToText (float milliseconds, int maximumLength);
float delayTimeFromText (const juce::String& text);

juce::String noteDivisionToText (float sixteenths, int maximumLength);

juce::String ratioToPercentText (float ratio, int maximumLength);
float percentTextToRatio (const juce::String& text);

juce::String frequencyToText (float hertz, int maximumLength);
float frequencyFromText (const juce::String& text);

juce::String resonanceToText (float q, int maximumLength);

juce::String gainToText (float decibels, int maximumLength);
float gainFromText (const juce::String& text);

juce::String percentToText (float percent, int maximumLength);
juce::String degreesToText (float degrees, int maximumLength);
juce::String semitonesToText (float semitones, int maximumLength);
juce::String rateToText (float hertz, int maximumLength);
} // namespace ParameterValueTexts
