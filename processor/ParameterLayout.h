#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's host parameters: 23 globals, then ten fields for each of the twelve objects, in
// the order the host lists them. Built once by the processor's constructor.
namespace ParameterLayout
{
constexpr int numObjects = 12;
constexpr int numObjectFields = 10;
constexpr int numGlobalParameters = 23;
constexpr int numParameters = numGlobalParameters + numObjects * numObjectFields;

// Identifier of an object's field: object number 1..12 without a leading zero.
juce::String objectParameterId (int objectIndex, const juce::String& fieldIdentifier);

extern const juce::StringArray trajectoryShapeChoices;
} // namespace ParameterLayout

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool isAbletonLive);
