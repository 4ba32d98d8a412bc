#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

//==================================================================================================
// Definitions: header-only, so that a test executable compiles them only when it uses them.

// The framework's binary XML wrapping: this magic number, the text's length, the text, a zero byte.
inline constexpr juce::uint32 binaryXmlMagic = 0x21324356;

inline bool Settings::operator== (const Settings& other) const
{
    return algorithm == other.algorithm && hrtfProfile == other.hrtfProfile && outputFormat == other.outputFormat
        && inputFormat == other.inputFormat;
}

inline bool Settings::operator!= (const Settings& other) const
{
    return ! (*this == other);
}

inline void PrintTo (const Settings& settings, std::ostream* stream)
{
    *stream << "{ algorithm " << settings.algorithm << ", HRTF profile " << settings.hrtfProfile << ", output format "
            << settings.outputFormat << ", input format " << settings.inputFormat << " }";
}

inline Settings settingsOf (const juce::XmlElement& state)
{
    return { state.getIntAttribute ("configAlgorithm"), state.getIntAttribute ("configHrtfProfile"),
             state.getIntAttribute ("configOutputFormat"), state.getIntAttribute ("configInputFormat") };
}

inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> saveStateXml (juce::AudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

inline void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

inline void restoreStateXml (juce::AudioProcessor& processor, const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    restoreState (processor, block);
}

inline juce::MemoryBlock wrapXmlText (const juce::String& xmlText)
{
    return wrapXmlBytes (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

inline juce::MemoryBlock wrapXmlBytes (const void* text, size_t numBytes)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (static_cast<int> (binaryXmlMagic));
    stream.writeInt (static_cast<int> (numBytes));
    stream.write (text, numBytes);
    stream.writeByte (0);
    return stream.getMemoryBlock();
}

inline std::unique_ptr<juce::XmlElement> makeStateXml (int version,
                                                const std::vector<ParameterValue>& values,
                                                const std::vector<std::pair<const char*, juce::var>>& properties)
{
    auto state = std::make_unique<juce::XmlElement> ("Parameters");

    if (version >= 0)
        state->setAttribute ("pluginStateVersion", version);

    for (const auto& [name, value] : properties)
        state->setAttribute (name, value.toString());

    for (const auto& entry : values)
    {
        auto* child = state->createNewChildElement ("PARAM");
        child->setAttribute ("id", entry.id);
        child->setAttribute ("value", entry.value);
    }

    return state;
}

inline std::map<juce::String, double> parameterValuesOf (const juce::XmlElement& state)
{
    std::map<juce::String, double> values;

    for (const auto* child : state.getChildWithTagNameIterator ("PARAM"))
        values.emplace (child->getStringAttribute ("id"), child->getDoubleAttribute ("value"));

    return values;
}

inline juce::StringArray childIdsOf (const juce::XmlElement& state)
{
    juce::StringArray ids;

    for (const auto* child : state.getChildIterator())
        ids.add (child->getStringAttribute ("id"));

    return ids;
}

inline ::testing::AssertionResult parametersFiniteAndInRange (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (64) << " has normalised value " << normalised;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const auto value = ranged->convertFrom0to1 (normalised);

            if (! std::isfinite (value) || value < range.start || value > range.end)
                return ::testing::AssertionFailure() << ranged->paramID << " has value " << value;
        }
    }

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult rawValuesFiniteAndInRange (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto* raw = parameters.getRawParameterValue (ranged->paramID);
        if (raw == nullptr)
            continue;

        const auto value = raw->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            return ::testing::AssertionFailure() << ranged->paramID << " has raw value " << value;
    }

    return ::testing::AssertionSuccess();
}

inline std::map<juce::String, float> parameterValuesOf (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.emplace (ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));

    return values;
}
inline void changeEveryParameter (juce::AudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

inline const std::vector<std::pair<juce::String, juce::String>>& freshStateProperties()
{
    static const std::vector<std::pair<juce::String, juce::String>> properties {
        { "pluginStateVersion", "23" }, { "configAlgorithm", "1" },    { "configHrtfProfile", "0" },
        { "configOutputFormat", "0" },  { "configInputFormat", "1" },  { "oscReceiveEnabled", "0" },
        { "oscReceivePort", "4002" },   { "globalDrawerOpen", "0" },   { "currentPresetIndex", "0" },
        { "oscSendEnabled", "0" },      { "oscSendPort", "4003" },     { "oscSendIP", "127.0.0.1" },
    };
    return properties;
}

inline std::vector<std::pair<juce::String, juce::String>> attributesOf (const juce::XmlElement& element)
{
    std::vector<std::pair<juce::String, juce::String>> attributes;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        attributes.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));

    return attributes;
}
} // namespace PluginStateHelpers
