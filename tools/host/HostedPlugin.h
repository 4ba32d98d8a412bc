#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One instance of a VST3 plug-in loaded by PluginHost, with the host's side of its life: bus
// layout, preparation, block processing, parameters by display name and the state blob.
// Everything runs on the message thread except processBlock, which the headless host also calls
// from that thread (it has no separate audio thread).
class HostedPlugin
{
public:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> pluginInstance);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::AudioPluginInstance& getInstance() const noexcept { return *instance; }

    // The named layout for a channel count where there is one (mono, stereo, 5.1, 7.1.4, 9.1.6
    // ...), discrete channels otherwise, disabled for 0.
    static juce::AudioChannelSet channelSetFor (int numChannels);

    // Asks the plug-in for this main-bus layout while it is not prepared; true when it accepted
    // it and the layout is now in force. A refused layout leaves the previous one.
    bool setChannelCounts (int numInputChannels, int numOutputChannels);
    // The same for the main buses' channel sets themselves (an ambisonic set, say).
    bool setMainBuses (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    // Prepares at the rate and largest block size, then lets pending notifications (the
    // latency the plug-in reports while it activates) arrive for `settleMs`. False, unprepared,
    // with the reason in getLastError(), when the speaker arrangement agreed with the VST3
    // component has fewer or more speakers than the host's buses have channels: processing
    // would then copy between buffers of different widths.
    bool prepare (double sampleRate, int maxBlockSize, int settleMs = defaultSettleMs);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    const juce::String& getLastError() const noexcept { return lastError; }

    // The main input in the first channels of `buffer`, which has at least as many channels as
    // the wider of the two main buses; the output replaces it. At most the prepared block size.
    void processBlock (juce::AudioBuffer<float>& buffer);
    void setPlayHead (juce::AudioPlayHead* playHead);

    // Exact display name; nullptr when there is none.
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;
    // False when no parameter has the name. The text is read by the plug-in's own conversion.
    bool setParameterValue (const juce::String& name, float normalisedValue);
    bool setParameterText (const juce::String& name, const juce::String& text);

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);
    bool saveState (const juce::File& file, juce::String& error);
    bool loadState (const juce::File& file, juce::String& error);
    // For a plug-in whose own state is an XML document in JUCE's binary form (a JUCE plug-in's
    // usually is): sets an attribute on that document's root and restores it into the component.
    // False, with the reason in `error`, when the component's state is not such a document.
    bool setStateAttribute (const juce::String& name, const juce::String& value, juce::String& error);

    static constexpr int defaultSettleMs = 50;

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool arrangementsMatchBuses();

    juce::MidiBuffer midi;
    juce::String lastError;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};
