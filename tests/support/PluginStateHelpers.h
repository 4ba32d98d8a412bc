#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <utility>
#include <vector>

// Saving, crafting and restoring plug-in states through the juce::AudioProcessor interface, so that
// the same checks serve the processor linked directly and a hosted instance of the plug-in. Nothing
// here depends on the plug-in's code library.
namespace PluginStateHelpers
{
// The four settings that are not host parameters, as the state carries them.
struct Settings
{
    int algorithm = 1;
    int hrtfProfile = 0;
    int outputFormat = 0;
    int inputFormat = 1;

    bool operator== (const Settings& other) const;
    bool operator!= (const Settings& other) const;
};

void PrintTo (const Settings& settings, std::ostream* stream);

// The "configAlgorithm", "configHrtfProfile", "configOutputFormat" and "configInputFormat"
// properties of a state document.
Settings settingsOf (const juce::XmlElement& state);

juce::MemoryBlock saveState (juce::AudioProcessor& processor);
// The saved state unwrapped; null when the blob holds no XML.
std::unique_ptr<juce::XmlElement> saveStateXml (juce::AudioProcessor& processor);
void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& state);
void restoreStateXml (juce::AudioProcessor& processor, const juce::XmlElement& state);

// The framework's binary wrapping of `xmlText` as it is, so that malformed text reaches the parser.
juce::MemoryBlock wrapXmlText (const juce::String& xmlText);
// The same for raw bytes, which need not be valid UTF-8.
juce::MemoryBlock wrapXmlBytes (const void* text, size_t numBytes);

struct ParameterValue
{
    juce::String id;
    double value;
};

// A state document: root "Parameters", "pluginStateVersion" first unless `version` is negative,
// then `properties` in their order, then one "PARAM" child per entry of `values`.
std::unique_ptr<juce::XmlElement> makeStateXml (int version,
                                                const std::vector<ParameterValue>& values,
                                                const std::vector<std::pair<const char*, juce::var>>& properties = {});

// "id" to "value" of the "PARAM" children of a state document; the first child of each id counts.
std::map<juce::String, double> parameterValuesOf (const juce::XmlElement& state);
// The ids of all children of a state document, in document order.
juce::StringArray childIdsOf (const juce::XmlElement& state);

// Every parameter's normalised value is finite and within 0..1, and a ranged parameter's value
// within its range.
::testing::AssertionResult parametersFiniteAndInRange (juce::AudioProcessor& processor);

// The raw values that the audio thread reads are finite and within their parameters' ranges.
::testing::AssertionResult rawValuesFiniteAndInRange (juce::AudioProcessorValueTreeState& parameters);

// Parameter identifier to its current value in its own units (ranged parameters only).
std::map<juce::String, float> parameterValuesOf (juce::AudioProcessor& processor);

// Moves every parameter to a random legal value through the host's side of the parameter.
void changeEveryParameter (juce::AudioProcessor& processor, juce::Random& random);

// The root properties, names and texts in document order, of the state a new instance saves.
const std::vector<std::pair<juce::String, juce::String>>& freshStateProperties();

// Name and text of each attribute of `element`, in document order.
std::vector<std::pair<juce::String, juce::String>> attributesOf (const juce::XmlElement& element);
} // namespace PluginStateHelpers
