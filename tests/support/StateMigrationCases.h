#pragma once

#include "PluginStateHelpers.h"

#include <vector>

// Crafted plug-in states of older format versions with what a restore must make of them, and the
// checks, all through the juce::AudioProcessor interface so that a hosted instance can run them.
namespace StateMigrationCases
{
// Trajectory shape ids of the current numbering.
enum Shape
{
    none,
    bounce,
    circle,
    cross,
    figure8,
    heart,
    helix,
    infinity,
    line,
    orbit,
    random,
    spiral,
    square,
    triangle
};

// Identifiers of an object's trajectory shape and speed, for the object number 1..12.
juce::String shapeOf (int object);
juce::String speedOf (int object);

struct ExpectedValue
{
    juce::String id;
    float value;
};

// An old state restored into an instance whose settings were `before`. Every parameter that
// `values` does not name must come back at its default.
struct MigrationCase
{
    const char* name;
    int version; // -1: no "pluginStateVersion"
    std::vector<PluginStateHelpers::ParameterValue> children;
    std::vector<std::pair<const char*, juce::var>> properties;
    PluginStateHelpers::Settings before;
    PluginStateHelpers::Settings expected;
    std::vector<ExpectedValue> values;
    // Children of the old state that must not be in the state saved after the restore.
    std::vector<const char*> removedIds;
};

const std::vector<MigrationCase>& migrationCases();

// Gives `processor` the case's settings (by restoring a current state that carries them), then
// restores the case's old state.
void restoreMigrationCase (juce::AudioProcessor& processor, const MigrationCase& migrationCase);

// Checks the state that the processor saved after `restoreMigrationCase`. `defaults` is the state
// saved by an instance that restored a current state without children, so every parameter at its
// default.
void expectMigrated (const juce::XmlElement& saved, const juce::XmlElement& defaults, const MigrationCase& migrationCase);

// A current state without children: restored, it gives every parameter its default.
std::unique_ptr<juce::XmlElement> makeDefaultsState();
} // namespace StateMigrationCases
