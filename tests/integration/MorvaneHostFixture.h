#pragma once

#include "tools/host/HostedPlugin.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

// Loads the built Morvane.vst3 through the headless host's VST3 hosting, as a DAW would. The
// message manager and the host (with the bundle's description) live for the whole test
// program; each test makes its own fresh instances. Everything runs on the test's thread,
// which is the host's message thread.
class MorvaneHostFixture : public ::testing::Test
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int reportedLatencySamples = 2048;

    // The bundle's parameters are announced in this order; the wrapper adds its own after them.
    static constexpr int numPluginParameters = 143;
    static constexpr int numObjects = 12;

    // Azimuths in degrees that a new instance gives objects 1 to 12.
    static constexpr float startingAzimuths[numObjects] = { -45, 45, -135, 135, 0, 90, -90, 180, -30, 30, -60, 60 };

protected:
    // A fresh instance; fails the test when the bundle does not load.
    std::unique_ptr<HostedPlugin> createInstance();

    // The VST3 parameter id that the wrapper derives from a parameter's string identifier (JUCE's
    // hash, kept positive), as the host reports it.
    static juce::String vstParameterIdOf (const juce::String& identifier);
    // The hosted parameter with that string identifier; nullptr when there is none.
    static juce::AudioProcessorParameter* findParameterByIdentifier (HostedPlugin& plugin, const juce::String& identifier);

    // Prepares at the fixture's rate and block size without waiting for notifications.
    static bool prepare (HostedPlugin& plugin);

    // `numBlocks` blocks of white noise through a prepared instance, playing at 120 bpm.
    static juce::AudioBuffer<float> renderNoise (HostedPlugin& plugin, int numBlocks);
};
