/*
 * Turns a bundle path into a running plug-in and pumps the JUCE message loop for the code that
 * waits on it. An instance is made in two steps: the bundle's description is looked up, or scanned
 * for and cached, and the format manager then instantiates it and hands it to a HostedPlugin.
 */
#include "tools/host/PluginHost.h"

namespace
{
constexpr int dispatchSliceMs = 1;
}

PluginHost::PluginHost()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

const juce::PluginDescription* PluginHost::findDescription (const juce::File& bundle, juce::String& error)
{
    const auto path = bundle.getFullPathName();

    // The cache is keyed by full path, so further instances of a bundle skip the scan below.
    for (auto* description : descriptions)
        if (description->fileOrIdentifier == path)
            return description;

    if (! bundle.exists())
    {
        error = "no plug-in at " + path;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (found.isEmpty())
    {
        error = "no VST3 plug-in class could be loaded from " + path;
        return nullptr;
    }

    // Ownership of the first class moves to the cache, so the returned pointer stays valid as long
    // as this host. Other classes found are deleted with the local array.
    return descriptions.add (found.removeAndReturn (0));
}

std::unique_ptr<HostedPlugin> PluginHost::createInstance (const juce::File& bundle, double initialSampleRate,
                                                          int initialBlockSize, juce::String& error)
{
    const auto* description = findDescription (bundle, error);
    if (description == nullptr)
        return nullptr;

    auto instance = formatManager.createPluginInstance (*description, initialSampleRate, initialBlockSize, error);
    if (instance == nullptr)
    {
        // Callers print this text, so a null result needs a reason even when the format gave none.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";
        return nullptr;
    }

    return std::make_unique<HostedPlugin> (std::move (instance));
}

void PluginHost::dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, milliseconds));
}

bool PluginHost::dispatchMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // A negative timeout counts as 0: the condition is then tested without running the loop.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (! condition())
    {
        // One last test lets a condition that came true just before the deadline still count.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        dispatchMessages (dispatchSliceMs);
    }

    return true;
}
