#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Asks a hosted VST3 plug-in's component directly what JUCE's hosting layer does not pass on:
// the program lists of its unit information (JUCE's host lists programs only through a
// program-change parameter) and the latency and tail that its audio processor reports now
// (JUCE's host learns of a latency change only through an asynchronous restart), and the
// speaker arrangement that it has agreed for each bus. Message thread.
class Vst3ComponentProbe
{
public:
    struct ProgramList
    {
        juce::String name;
        juce::StringArray programNames;
    };

    struct Details
    {
        juce::Array<ProgramList> programLists;
        // The speaker arrangement (a VST3 bit mask of speakers) of each audio bus.
        juce::Array<juce::uint64> inputArrangements, outputArrangements;
        int latencySamples = 0;
        juce::int64 tailSamples = 0;
    };

    // Nothing when the instance is not a VST3 plug-in.
    static std::optional<Details> probe (juce::AudioPluginInstance& instance);
};
