/*
 * Keeps undo steps in a vector with an index at the current one. A push cuts off everything after
 * the index before it appends, while stepping only moves the index and hands out a copy.
 */
#include "processor/ConfigHistory.h"

void ConfigHistory::push (juce::AudioProcessorValueTreeState& parameters,
                          int algorithm,
                          int hrtfProfile,
                          int outputFormat,
                          int inputFormat,
                          int presetIndex,
                          const juce::String& transactionName)
{
    namespace names = ConfigSnapshotProperties;

    // copyState writes every parameter's value into its child and copies the tree under the lock
    // that state saving and restoring take.
    auto snapshot = parameters.copyState();
    snapshot.setProperty (names::configAlgorithm, algorithm, nullptr);
    snapshot.setProperty (names::configHrtfProfile, hrtfProfile, nullptr);
    snapshot.setProperty (names::configOutputFormat, outputFormat, nullptr);
    snapshot.setProperty (names::configInputFormat, inputFormat, nullptr);
    snapshot.setProperty (names::presetIndex, presetIndex, nullptr);
    snapshot.setProperty (names::transactionName, transactionName, nullptr);

    // With five entries and index 2, three remain and the new one becomes index 3. On an empty
    // history index -1 gives size 0.
    snapshots.resize (static_cast<size_t> (index + 1));
    snapshots.push_back (std::move (snapshot));

    // Past the cap the index keeps naming the new last entry.
    if (size() > maxSnapshots)
        snapshots.erase (snapshots.begin());
    else
        ++index;
}

ConfigSnapshot ConfigHistory::stepBack()
{
    if (! canUndo())
        return {};

    --index;
    // A ValueTree is a handle to shared data, so without the copy later edits by the caller would
    // alter the history.
    return snapshots[static_cast<size_t> (index)].createCopy();
}

ConfigSnapshot ConfigHistory::stepForward()
{
    if (! canRedo())
        return {};

    ++index;
    return snapshots[static_cast<size_t> (index)].createCopy();
}

bool ConfigHistory::canUndo() const
{
    // Entry 0 is the starting state, so a single snapshot leaves nothing to undo.
    return index > 0;
}

bool ConfigHistory::canRedo() const
{
    return index < size() - 1;
}

int ConfigHistory::getIndex() const
{
    return index;
}

int ConfigHistory::size() const
{
    return static_cast<int> (snapshots.size());
}

const ConfigSnapshot& ConfigHistory::getSnapshot (int position) const
{
    // Static, so that the returned reference outlives the call.
    static const ConfigSnapshot none;

    if (position < 0 || position >= size())
        return none;

    return snapshots[static_cast<size_t> (position)];
}
