#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One undo step: a deep copy of the parameter tree (root "Parameters", one "PARAM" child per
// parameter) whose root also carries the four settings, the preset index and the step's name as
// the properties below.
using ConfigSnapshot = juce::ValueTree;

namespace ConfigSnapshotProperties
{
inline constexpr const char* configAlgorithm = "_configAlgorithm";
inline constexpr const char* configHrtfProfile = "_configHrtfProfile";
inline constexpr const char* configOutputFormat = "_configOutputFormat";
inline constexpr const char* configInputFormat = "_configInputFormat";
inline constexpr const char* presetIndex = "_presetIndex";
// Recorded only; nothing reads it back.
inline constexpr const char* transactionName = "_transactionName";
} // namespace ConfigSnapshotProperties

// The processor's undo history: complete snapshots of parameters and settings, oldest first, and
// the position of the one that matches the current state. Message thread only; lives as long as
// the processor, is never cleared and is not saved with the state.
class ConfigHistory
{
public:
    static constexpr int maxSnapshots = 50;

    // Records a snapshot of `parameters` (copied under the parameter state's lock) with the
    // settings. Drops the entries an undo has stepped back over, and past the cap the oldest.
    void push (juce::AudioProcessorValueTreeState& parameters,
               int algorithm,
               int hrtfProfile,
               int outputFormat,
               int inputFormat,
               int presetIndex,
               const juce::String& transactionName);

    // Moves one entry back or forward and returns a deep copy of the snapshot found there, apart
    // from the history's own entry; an invalid tree, and no move, when there is none.
    ConfigSnapshot stepBack();
    ConfigSnapshot stepForward();

    bool canUndo() const;
    bool canRedo() const;

    // The position of the current snapshot; -1 while the history is empty.
    int getIndex() const;
    int size() const;
    // The entry at `position` (0 is the oldest); an invalid tree outside 0..size-1.
    const ConfigSnapshot& getSnapshot (int position) const;

private:
    std::vector<ConfigSnapshot> snapshots;
    int index = -1;
};
