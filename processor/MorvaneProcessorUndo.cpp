/*
 * Steps the plug-in's configuration back and forth through a history of snapshots. A push records
 * the parameters, the four config atomics, the preset index and a name; undo and redo take a
 * snapshot from the same history and write it back through one shared path. While that path runs,
 * restoringSnapshot keeps the resulting changes from being pushed as new steps.
 */
#include "processor/MorvaneProcessor.h"

void MorvaneProcessor::pushConfigSnapshot (const juce::String& transactionName)
{
    // The parameter changes of a restore or of an applied snapshot are not steps of their own.
    if (restoringSnapshot || loadingState.load (std::memory_order_relaxed))
        return;

    configHistory.push (parameters,
                        configAlgorithm.load (std::memory_order_relaxed),
                        configHrtfProfile.load (std::memory_order_relaxed),
                        configOutputFormat.load (std::memory_order_relaxed),
                        configInputFormat.load (std::memory_order_relaxed),
                        currentPresetIndex,
                        transactionName);
}

void MorvaneProcessor::undo()
{
    if (const auto snapshot = configHistory.stepBack(); snapshot.isValid())
        applyConfigSnapshot (snapshot);
}

void MorvaneProcessor::redo()
{
    if (const auto snapshot = configHistory.stepForward(); snapshot.isValid())
        applyConfigSnapshot (snapshot);
}

void MorvaneProcessor::applyConfigSnapshot (const ConfigSnapshot& snapshot)
{
    namespace names = ConfigSnapshotProperties;

    restoringSnapshot = true;

    // A property that the snapshot lacks keeps its current value instead of falling to 0.
    const auto read = [&snapshot] (const char* property, int current) {
        const auto* value = snapshot.getPropertyPointer (property);
        return value != nullptr ? static_cast<int> (*value) : current;
    };

    const auto restore = [&read] (const char* property, std::atomic<int>& setting) {
        setting.store (read (property, setting.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    };

    restore (names::configHrtfProfile, configHrtfProfile);
    restore (names::configOutputFormat, configOutputFormat);
    restore (names::configInputFormat, configInputFormat);

    // The format first: the algorithm is only valid within the class of the format in use.
    applyRestoredOutputFormat();
    // The release store comes after the profile and format stores, so a thread that reads the
    // algorithm with acquire also sees those values.
    configAlgorithm.store (read (names::configAlgorithm, configAlgorithm.load (std::memory_order_relaxed)),
                           std::memory_order_release);
    currentPresetIndex = read (names::presetIndex, currentPresetIndex);

    parameters.replaceState (snapshot);

    restoringSnapshot = false;
    // timerCallback clears this flag and tells the host that non-parameter state changed.
    settingsDirty.store (true, std::memory_order_relaxed);
}
