#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Watches a parameter that takes only some values (a switch): when a host hands it a value in
// between, the parameter keeps the value it snaps to, and the host, which still shows its own, is
// told that value afterwards from the message thread. At once when the value came from there; on
// the processor's next timer tick when it came from the audio thread, where posting a message may
// block.
class SnappedValueReporter : private juce::AudioProcessorParameter::Listener,
                             private juce::AsyncUpdater
{
public:
    explicit SnappedValueReporter (juce::AudioProcessorParameter& watchedParameter);
    ~SnappedValueReporter() override;

    // Message thread.
    void reportIfHostValueWasSnapped();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    juce::AudioProcessorParameter& parameter;
    std::atomic<bool> needsReport { false };

    JUCE_DECLARE_NON_COPYABLE (SnappedValueReporter)
};
