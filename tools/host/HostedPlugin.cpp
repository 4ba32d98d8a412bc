/*
 * Drives one plug-in instance as a host does: set the main buses, prepare, process blocks,
 * release. The prepared flag ties the steps together: changing buses or preparing again releases
 * first, and processing expects a successful prepare. Preparing also compares the buses with the
 * speaker arrangements that the VST3 component reports. State moves as an opaque block, except
 * where one attribute of the plug-in's XML is rewritten inside the host's wrapper.
 */
#include "tools/host/HostedPlugin.h"

#include "tools/host/PluginHost.h"
#include "tools/host/Vst3ComponentProbe.h"

namespace
{
struct NamedLayout
{
    int numChannels;
    juce::AudioChannelSet (*create)();
};

// The speaker layouts a DAW offers for each width; other widths fall back to discrete channels.
const NamedLayout namedLayouts[] = {
    { 1, juce::AudioChannelSet::mono },
    { 2, juce::AudioChannelSet::stereo },
    { 3, juce::AudioChannelSet::createLCR },
    { 4, juce::AudioChannelSet::quadraphonic },
    { 5, juce::AudioChannelSet::create5point0 },
    { 6, juce::AudioChannelSet::create5point1 },
    { 7, juce::AudioChannelSet::create7point0 },
    { 8, juce::AudioChannelSet::create7point1 },
    { 10, juce::AudioChannelSet::create7point1point2 },
    { 12, juce::AudioChannelSet::create7point1point4 },
    { 14, juce::AudioChannelSet::create7point1point6 },
    { 16, juce::AudioChannelSet::create9point1point6 },
};
} // namespace

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : instance (std::move (pluginInstance))
{
    jassert (instance != nullptr);
}

HostedPlugin::~HostedPlugin()
{
    release();
}

// Zero or fewer channels give a disabled bus, 12 give 7.1.4, and a width missing from the table,
// such as 9, gives 9 discrete channels.
juce::AudioChannelSet HostedPlugin::channelSetFor (int numChannels)
{
    if (numChannels <= 0)
        return juce::AudioChannelSet::disabled();

    for (const auto& layout : namedLayouts)
        if (layout.numChannels == numChannels)
            return layout.create();

    return juce::AudioChannelSet::discreteChannels (numChannels);
}

bool HostedPlugin::setChannelCounts (int numInputChannels, int numOutputChannels)
{
    return setMainBuses (channelSetFor (numInputChannels), channelSetFor (numOutputChannels));
}

// Replaces only the first bus in each direction; further buses keep their current layout. The
// plug-in is left released whatever the result, so it must be prepared again before processing.
bool HostedPlugin::setMainBuses (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    release();

    auto layout = instance->getBusesLayout();

    // An instance without input buses is accepted only when the requested input is disabled, as it
    // is for zero input channels.
    if (layout.outputBuses.isEmpty() || (layout.inputBuses.isEmpty() && ! input.isDisabled()))
        return false;

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;

    // Reading the layout back catches a plug-in that accepts the request but settles on another
    // layout.
    return instance->setBusesLayout (layout) && instance->getBusesLayout() == layout;
}

int HostedPlugin::getNumInputChannels() const
{
    return instance->getTotalNumInputChannels();
}

int HostedPlugin::getNumOutputChannels() const
{
    return instance->getTotalNumOutputChannels();
}

bool HostedPlugin::prepare (double sampleRate, int maxBlockSize, int settleMs)
{
    release();
    instance->prepareToPlay (sampleRate, maxBlockSize);
    prepared = true;
    // Runs the message loop before the check, so that work the plug-in posted while preparing can
    // be handled first.
    PluginHost::dispatchMessages (settleMs);

    if (arrangementsMatchBuses())
        return true;

    // A failed check leaves the plug-in unprepared; the reason stays in lastError, which release
    // does not touch.
    release();
    return false;
}

bool HostedPlugin::arrangementsMatchBuses()
{
    lastError.clear();

    const auto component = Vst3ComponentProbe::probe (*instance);
    // With no component to ask there is nothing to compare, so the check passes with lastError
    // empty.
    if (! component.has_value())
        return true;

    for (const auto isInput : { true, false })
    {
        const auto& arrangements = isInput ? component->inputArrangements : component->outputArrangements;

        for (int index = 0; index < instance->getBusCount (isInput); ++index)
        {
            const auto* bus = instance->getBus (isInput, index);
            if (! bus->isEnabled() || index >= arrangements.size())
                continue;

            // An arrangement is a bit mask with one bit per speaker: 0x3 has two bits set, so it
            // matches a two-channel bus.
            const auto speakers = juce::BigInteger ((juce::int64) arrangements[index]).countNumberOfSetBits();
            if (speakers != bus->getNumberOfChannels())
            {
                lastError = juce::String (isInput ? "input" : "output") + " bus " + juce::String (index) + " has "
                          + juce::String (bus->getNumberOfChannels()) + " channels (" + bus->getCurrentLayout().getDescription()
                          + ") but its VST3 speaker arrangement 0x" + juce::String::toHexString ((juce::int64) arrangements[index])
                          + " has " + juce::String (speakers) + " speakers";
                return false;
            }
        }
    }

    return true;
}

// Does nothing unless prepared, so the plug-in sees one releaseResources for each prepareToPlay
// however often this is called.
void HostedPlugin::release()
{
    if (! prepared)
        return;

    instance->releaseResources();
    prepared = false;
}

void HostedPlugin::processBlock (juce::AudioBuffer<float>& buffer)
{
    jassert (prepared);
    // Input and output share the buffer, so it needs the larger of the two counts: 2 in and 12 out
    // take 12 channels.
    jassert (buffer.getNumChannels() >= juce::jmax (getNumInputChannels(), getNumOutputChannels()));

    // Events the plug-in wrote during the previous block would otherwise come back to it as input.
    midi.clear();
    instance->processBlock (buffer, midi);
}

void HostedPlugin::setPlayHead (juce::AudioPlayHead* playHead)
{
    instance->setPlayHead (playHead);
}

// The match is exact and case-sensitive, and the first parameter wins where names repeat; null
// means none matched.
juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

bool HostedPlugin::setParameterValue (const juce::String& name, float normalisedValue)
{
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}

bool HostedPlugin::setParameterText (const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text)));
    return true;
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

bool HostedPlugin::saveState (const juce::File& file, juce::String& error)
{
    const auto state = getState();
    if (! file.replaceWithData (state.getData(), state.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

bool HostedPlugin::loadState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }

    setState (state);
    return true;
}

// Unwraps two layers: the host's XML, then the base64 bytes inside it that hold the plug-in's own
// XML. The attribute is set on the root of that inner document, which is then wrapped again and
// loaded like any other state.
bool HostedPlugin::setStateAttribute (const juce::String& name, const juce::String& value, juce::String& error)
{
    // JUCE's VST3 host wraps the component's bytes (base64) in a document of its own.
    constexpr const char* hostStateTag = "VST3PluginState";
    constexpr const char* componentStateTag = "IComponent";

    const auto hostState = getState();
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    // An unreadable or differently tagged wrapper leaves this null, and pluginXml with it, so each
    // way of failing to unwrap ends in the one error below, before the plug-in's state is touched.
    const auto* component = hostXml != nullptr && hostXml->hasTagName (hostStateTag) ? hostXml->getChildByName (componentStateTag)
                                                                                     : nullptr;
    juce::MemoryBlock componentState;
    std::unique_ptr<juce::XmlElement> pluginXml;
    if (component != nullptr && componentState.fromBase64Encoding (component->getAllSubText()))
        pluginXml = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());

    if (pluginXml == nullptr)
    {
        error = "the plug-in's state is not an XML document, so it has no attribute " + name;
        return false;
    }

    pluginXml->setAttribute (name, value);
    juce::MemoryBlock newComponentState;
    juce::AudioProcessor::copyXmlToBinary (*pluginXml, newComponentState);

    juce::XmlElement newHostState (hostStateTag);
    newHostState.createNewChildElement (componentStateTag)->addTextElement (newComponentState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (newHostState, blob);
    setState (blob);
    return true;
}
