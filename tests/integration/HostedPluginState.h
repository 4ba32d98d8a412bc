#pragma once

#include "tools/host/HostedPlugin.h"

#include <memory>

// The plug-in's own state inside the state of a hosted VST3 instance. JUCE's VST3 host keeps, in
// a "VST3PluginState" document of its own, what the plug-in's component wrote (base64, element
// "IComponent") next to what its edit controller wrote; the component's bytes are the plug-in's
// state blob followed by the wrapper's private data (the bypass switch). These reach through
// that wrapping, so that a test reads and writes the very bytes a DAW's project keeps for the
// plug-in. Message thread.
namespace HostedPluginState
{
// What the component wrote; empty when the host's state holds nothing for it.
juce::MemoryBlock componentStateOf (HostedPlugin& plugin);
// The plug-in's state document out of the component's bytes; null when they hold none.
std::unique_ptr<juce::XmlElement> pluginStateXmlOf (HostedPlugin& plugin);

// Hands `componentState` to the component as a host restoring a project does, without any
// state for the edit controller.
void restoreComponentState (HostedPlugin& plugin, const juce::MemoryBlock& componentState);
// The same for a state document, in the framework's binary XML form.
void restorePluginStateXml (HostedPlugin& plugin, const juce::XmlElement& state);
} // namespace HostedPluginState
