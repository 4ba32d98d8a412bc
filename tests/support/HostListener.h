#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

// Stands for the host: counts what a plug-in reports through the processor's listener calls
// (change gestures, parameter changes, non-parameter state notices). Attaches itself for its
// lifetime. The processor calls it on the thread that made the change; tests make every change
// on their own thread.
class HostListener : private juce::AudioProcessorListener
{
public:
    explicit HostListener (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostListener() override { processor.removeListener (this); }

    void reset()
    {
        gestureBegins.clear();
        gestureEnds.clear();
        changes.clear();
        changeOrder.clear();
        stateNotices = 0;
        unbalanced = false;
    }

    // Totals over every parameter.
    int totalGestureBegins() const { return total (gestureBegins); }
    int totalGestureEnds() const { return total (gestureEnds); }
    int totalChanges() const { return total (changes); }

    // Gestures begun and not yet ended, over every parameter.
    int openGestures() const { return totalGestureBegins() - totalGestureEnds(); }

    // By parameter index (juce::AudioProcessorParameter::getParameterIndex).
    int gestureBeginsOf (int parameterIndex) const { return countOf (gestureBegins, parameterIndex); }
    int gestureEndsOf (int parameterIndex) const { return countOf (gestureEnds, parameterIndex); }
    int changesOf (int parameterIndex) const { return countOf (changes, parameterIndex); }

    // Parameter indices that changed, in order of their first change.
    const std::vector<int>& changedParameters() const { return changeOrder; }

    // updateHostDisplay calls that said non-parameter state changed.
    int stateNotices = 0;

    // True once a parameter's gesture began while one was open, or ended with none open.
    bool unbalanced = false;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override
    {
        if (countOf (changes, parameterIndex) == 0)
            changeOrder.push_back (parameterIndex);
        ++changes[parameterIndex];
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateNotices;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
    {
        if (countOf (gestureBegins, parameterIndex) != countOf (gestureEnds, parameterIndex))
            unbalanced = true;
        ++gestureBegins[parameterIndex];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override
    {
        ++gestureEnds[parameterIndex];
        if (countOf (gestureEnds, parameterIndex) > countOf (gestureBegins, parameterIndex))
            unbalanced = true;
    }

    static int countOf (const std::map<int, int>& counts, int parameterIndex)
    {
        const auto found = counts.find (parameterIndex);
        return found == counts.end() ? 0 : found->second;
    }

    static int total (const std::map<int, int>& counts)
    {
        int sum = 0;
        for (const auto& entry : counts)
            sum += entry.second;
        return sum;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> gestureBegins, gestureEnds, changes;
    std::vector<int> changeOrder;
};
