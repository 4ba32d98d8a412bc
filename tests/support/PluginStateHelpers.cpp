/*
 * Turns a processor's saved state into XML and back, builds state documents by hand, and reads
 * settings, ids and values out of them for comparison. Saving runs from the processor to a binary
 * block to XML, and restoring runs the other way, so crafted documents enter through the same
 * setStateInformation call as a host's data. The range checks and parameter snapshots look at the
 * live processor instead. Apart from one constant table, nothing is kept between calls.
 */
#include "PluginStateHelpers.h"

#include <cmath>

namespace PluginStateHelpers
{
namespace
{
// The framework's binary XML wrapping: this magic number, the text's length, the text, a zero byte.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
} // namespace

// A field added to Settings must be compared here too, or tests will miss a difference in it.
bool Settings::operator== (const Settings& other) const
{
    return algorithm == other.algorithm && hrtfProfile == other.hrtfProfile && outputFormat == other.outputFormat
        && inputFormat == other.inputFormat;
}

bool Settings::operator!= (const Settings& other) const
{
    return ! (*this == other);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Settings.
void PrintTo (const Settings& settings, std::ostream* stream)
{
    *stream << "{ algorithm " << settings.algorithm << ", HRTF profile " << settings.hrtfProfile << ", output format "
            << settings.outputFormat << ", input format " << settings.inputFormat << " }";
}

Settings settingsOf (const juce::XmlElement& state)
{
    // The order follows the fields of Settings. A missing attribute reads as 0, not as the field's
    // default: without "configAlgorithm" the result is 0, not 1.
    return { state.getIntAttribute ("configAlgorithm"), state.getIntAttribute ("configHrtfProfile"),
             state.getIntAttribute ("configOutputFormat"), state.getIntAttribute ("configInputFormat") };
}

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> saveStateXml (juce::AudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

void restoreStateXml (juce::AudioProcessor& processor, const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    restoreState (processor, block);
}

juce::MemoryBlock wrapXmlText (const juce::String& xmlText)
{
    // The byte count leaves out the terminator and can exceed the character count: "é" counts as
    // 2.
    return wrapXmlBytes (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

juce::MemoryBlock wrapXmlBytes (const void* text, size_t numBytes)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (static_cast<int> (binaryXmlMagic));
    // The length leaves out the closing zero byte: "<a/>" stores 4 and makes a block of 4 + 4 + 4
    // + 1 = 13 bytes. Both integers are written little-endian on any machine.
    stream.writeInt (static_cast<int> (numBytes));
    stream.write (text, numBytes);
    stream.writeByte (0);
    return stream.getMemoryBlock();
}

std::unique_ptr<juce::XmlElement> makeStateXml (int version,
                                                const std::vector<ParameterValue>& values,
                                                const std::vector<std::pair<const char*, juce::var>>& properties)
{
    auto state = std::make_unique<juce::XmlElement> ("Parameters");

    // Version 0 is still written; a negative one gives a document with no version attribute.
    if (version >= 0)
        state->setAttribute ("pluginStateVersion", version);

    // Values are stored as text, so a bool true becomes "1". Repeating a name replaces the earlier
    // text but keeps its position.
    for (const auto& [name, value] : properties)
        state->setAttribute (name, value.toString());

    for (const auto& entry : values)
    {
        // The parent owns the new child. Ids are not checked for duplicates, so a test can craft a
        // document that repeats one.
        auto* child = state->createNewChildElement ("PARAM");
        child->setAttribute ("id", entry.id);
        child->setAttribute ("value", entry.value);
    }

    return state;
}

std::map<juce::String, double> parameterValuesOf (const juce::XmlElement& state)
{
    std::map<juce::String, double> values;

    // emplace leaves an existing key alone: children with values 0.2 and 0.7 under one id give
    // 0.2. A missing value reads as 0.
    for (const auto* child : state.getChildWithTagNameIterator ("PARAM"))
        values.emplace (child->getStringAttribute ("id"), child->getDoubleAttribute ("value"));

    return values;
}

juce::StringArray childIdsOf (const juce::XmlElement& state)
{
    juce::StringArray ids;

    // Children of any tag count, and one without an id adds an empty string, so the result has as
    // many entries as the element has children.
    for (const auto* child : state.getChildIterator())
        ids.add (child->getStringAttribute ("id"));

    return ids;
}

::testing::AssertionResult parametersFiniteAndInRange (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();

        // NaN fails neither comparison, so it needs the isfinite test. The first bad parameter
        // ends the check and is the one reported.
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (64) << " has normalised value " << normalised;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            // Tests the conversion as well as the stored position: on a linear range of 20 to 220,
            // 0.5 must come out as 120, inside the limits.
            const auto value = ranged->convertFrom0to1 (normalised);

            if (! std::isfinite (value) || value < range.start || value > range.end)
                return ::testing::AssertionFailure() << ranged->paramID << " has value " << value;
        }
    }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult rawValuesFiniteAndInRange (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto* raw = parameters.getRawParameterValue (ranged->paramID);
        // A parameter the value tree does not manage has no raw value and is skipped, not failed.
        if (raw == nullptr)
            continue;

        // Loaded once, so the value tested is also the one reported if another thread writes
        // meanwhile. It is already in the parameter's own units and needs no conversion.
        const auto value = raw->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            return ::testing::AssertionFailure() << ranged->paramID << " has raw value " << value;
    }

    return ::testing::AssertionSuccess();
}

std::map<juce::String, float> parameterValuesOf (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.emplace (ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));

    return values;
}
void changeEveryParameter (juce::AudioProcessor& processor, juce::Random& random)
{
    // nextFloat gives 0 up to but not including 1, which is the normalised scale expected here.
    // The same seed and parameter order repeat the same values.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

const std::vector<std::pair<juce::String, juce::String>>& freshStateProperties()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Order and exact text both matter when this is compared with attributesOf. The four
    // config entries match the defaults of Settings and must change with them.
    static const std::vector<std::pair<juce::String, juce::String>> properties {
        { "pluginStateVersion", "23" }, { "configAlgorithm", "1" },    { "configHrtfProfile", "0" },
        { "configOutputFormat", "0" },  { "configInputFormat", "1" },  { "oscReceiveEnabled", "0" },
        { "oscReceivePort", "4002" },   { "globalDrawerOpen", "0" },   { "currentPresetIndex", "0" },
        { "oscSendEnabled", "0" },      { "oscSendPort", "4003" },     { "oscSendIP", "127.0.0.1" },
    };
    return properties;
}

std::vector<std::pair<juce::String, juce::String>> attributesOf (const juce::XmlElement& element)
{
    // Same type as freshStateProperties, so the two can be compared directly with ==.
    std::vector<std::pair<juce::String, juce::String>> attributes;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        attributes.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));

    return attributes;
}
} // namespace PluginStateHelpers
