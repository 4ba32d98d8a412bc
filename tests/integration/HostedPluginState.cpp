/*
 * Converts between the state a hosted instance hands out and the plug-in's own state inside it.
 * Reading peels off the host's XML and then the base64 text; restoring adds the same layers in
 * reverse order and passes the result to setState.
 */
#include "HostedPluginState.h"

namespace
{
constexpr const char* hostStateTag = "VST3PluginState";
constexpr const char* componentStateTag = "IComponent";
} // namespace

namespace HostedPluginState
{
juce::MemoryBlock componentStateOf (HostedPlugin& plugin)
{
    const auto hostState = plugin.getState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock componentState;

    // A missing document, tag or element leaves the block empty, and a failed decode clears
    // whatever was written before the failure.
    if (xml != nullptr && xml->hasTagName (hostStateTag))
        if (const auto* component = xml->getChildByName (componentStateTag))
            if (! componentState.fromBase64Encoding (component->getAllSubText()))
                componentState.reset();

    return componentState;
}

std::unique_ptr<juce::XmlElement> pluginStateXmlOf (HostedPlugin& plugin)
{
    const auto componentState = componentStateOf (plugin);
    // The binary XML form stores its own text length, so the wrapper's bytes after the document
    // are ignored.
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

void restoreComponentState (HostedPlugin& plugin, const juce::MemoryBlock& componentState)
{
    juce::XmlElement hostState (hostStateTag);
    hostState.createNewChildElement (componentStateTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (hostState, blob);
    plugin.setState (blob);
}

void restorePluginStateXml (HostedPlugin& plugin, const juce::XmlElement& state)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    restoreComponentState (plugin, blob);
}
} // namespace HostedPluginState
