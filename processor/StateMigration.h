#pragma once

#include "processor/ProcessorSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// Brings a restored plug-in state tree of an older format version up to date. Older versions kept
// the four settings as parameter children, stored choices as fractions of lists of other lengths
// and orders, numbered the trajectory shapes differently, and version 9 had one global trajectory
// instead of one per object. Pure functions of the tree and the settings, run on the message
// thread by the state restore before the tree replaces the parameter state.
class StateMigration
{
public:
    static constexpr int currentVersion = 23;
    // From this version on the settings are properties of the root.
    static constexpr int firstVersionWithSettingProperties = 20;

    // The tree's "pluginStateVersion"; 0 when it is absent or not a number.
    static int storedVersion (const juce::ValueTree& state);

    // Rewrites the children and properties of `state` in place and returns the settings that it
    // restores, each within its list. A state older than version 20 that lacks a setting keeps the
    // value of `settingsBeforeRestore` (before the later corrections shift it); a newer one that
    // lacks a property takes the setting's default.
    static ProcessorSettings migrate (juce::ValueTree& state, const ProcessorSettings& settingsBeforeRestore);

    // A choice among `numEntries` (2 or more) stored as the fraction i / (numEntries - 1): the
    // nearest index within the list. A value that is not a number reads as 0.
    static int decodeFraction (const juce::var& value, int numEntries);
    // Index `index` of a list of `numEntries` as a fraction, in single precision.
    static float encodeFraction (int index, int numEntries);

    // A whole number read from a state value (text, as the XML gives it, or a number), truncated
    // toward zero and saturated to the int range; `whenUnreadable` for a value that reads as NaN.
    static int readInteger (const juce::var& value, int whenUnreadable);
};
