#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include "processor/ConfigHistory.h"
#include "processor/ObjectPosition.h"
#include "processor/ParameterLayout.h"

#include <array>
#include <atomic>

// The plug-in's audio processor: one per plug-in instance, created by the VST3 wrapper through
// createPluginFilter. It owns the parameter state, the settings that are not host parameters, OSC
// and the engine. Unless a member says otherwise it is touched on the message thread only; the
// audio thread reads parameters through the raw-value pointer cache and never takes a lock.
class MorvaneProcessor : public juce::AudioProcessor,
                         private juce::Timer,
                         private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
public:
    static constexpr int numObjects = ParameterLayout::numObjects;
    static constexpr int latencySamples = 2048;
    static constexpr double tailSeconds = 24.0;
    static constexpr int timerIntervalMs = 16;
    static constexpr int defaultOscReceivePort = 4002;
    static constexpr int defaultOscSendPort = 4003;

    // Azimuths in degrees that a new instance gives objects 1 to 12 (as values, not defaults).
    static constexpr std::array<float, numObjects> startingAzimuths { -45, 45, -135, 135, 0, 90, -90, 180, -30, 30, -60, 60 };

    // Asks the framework which host this is.
    MorvaneProcessor();
    // Tests build the Ableton Live variant through this one.
    explicit MorvaneProcessor (bool isAbletonLive);
    ~MorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread: the object's current position, from the trajectory engine while it moves
    // the object, otherwise from the parameters. Indices outside 0..11 give a default position.
    ObjectPosition getObjectPosition (int objectIndex) const;

    static bool hostIsAbletonLive();

    // State and undo, message thread. The receive switch only records the choice (the timer
    // connects or disconnects at its next tick) and marks the state dirty.
    void setOscReceiveEnabled (bool shouldReceive);
    // Records an undo step named `transactionName`; dropped while a state restore or an undo step
    // is being applied.
    void pushConfigSnapshot (const juce::String& transactionName);
    void undo();
    void redo();
    // Sets the four settings and `currentPresetIndex` from the snapshot's properties (an absent
    // one leaves its member) and makes the snapshot the parameter tree; the output layout follows
    // the format at the next prepareToPlay.
    void applyConfigSnapshot (const ConfigSnapshot& snapshot);

    // Raw parameter values (atomic floats owned by `parameters`), looked up once by the
    // constructor and read on the audio thread.
    struct ObjectParameterPointers
    {
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* azimuth = nullptr;
        std::atomic<float>* elevation = nullptr;
        std::atomic<float>* distance = nullptr;
        std::atomic<float>* dopplerAmount = nullptr;
        std::atomic<float>* pitchShift = nullptr;
        std::atomic<float>* inputChannel = nullptr;
    };

    enum GlobalParameter
    {
        tempoSyncParameter,
        noteDivisionParameter,
        filterLPParameter,
        filterHPParameter,
        filterHPQParameter,
        filterLPQParameter,
        filterEnabledParameter,
        airAbsorptionParameter,
        wobbleEnabledParameter,
        wobbleAmountParameter,
        wobbleMorphParameter,
        delayTimeParameter,
        dryWetParameter,
        feedbackParameter,
        inputGainParameter,
        outputGainParameter,
        globalTapAzimuthParameter,
        globalTapElevationParameter,
        globalTapDistanceParameter,
        globalTapPitchParameter,
        globalTapDopplerParameter,
        globalTapSpeedParameter,
        numCachedGlobalParameters
    };

    static const std::array<const char*, numCachedGlobalParameters> cachedGlobalParameterIds;

    //==================================================================================================
    juce::AudioProcessorValueTreeState parameters;

    // Global tap offsets last applied to the objects (azimuth, elevation, distance, pitch,
    // Doppler, speed); editor and OSC, message thread.
    std::array<float, 6> lastGlobalTapValues {};
    std::atomic<bool> globalTapsChangedByOsc { false };

    // Settings that are not host parameters. Written on the message thread, read by the audio
    // thread once per block.
    std::atomic<int> configAlgorithm { 1 };
    std::atomic<int> configHrtfProfile { 0 };
    std::atomic<int> configOutputFormat { 0 };
    std::atomic<int> configInputFormat { 1 };

    // Raised when non-parameter state changed; the timer exchanges it for false and tells the host.
    std::atomic<bool> settingsDirty { false };
    std::atomic<bool> loadingState { false };
    // Raised by a restore; the editor exchanges it for false.
    std::atomic<bool> stateRestored { false };
    bool restoringSnapshot = false;

    ConfigHistory configHistory;

    juce::OSCReceiver oscReceiver;
    int oscReceivePort = defaultOscReceivePort;
    bool globalDrawerOpen = false;
    bool oscReceiverConnected = false;
    bool oscReceiveEnabled = false;
    bool lastOscReceiveEnabled = false;
    bool oscReceiveSettingsRestored = false;

    juce::OSCSender oscSender;
    bool oscSendEnabled = false;
    bool oscSendSettingsRestored = false;
    bool oscSenderConnected = false;
    int oscSendPort = defaultOscSendPort;
    juce::String oscSendIP { "127.0.0.1" };

    // Objects held where OSC put them: set by OSC receiving, cleared by the timer, read by the
    // audio thread.
    std::array<std::atomic<bool>, numObjects> oscHoldFlags {};
    std::array<double, numObjects> oscHoldTimes {};
    std::array<juce::String, numObjects> admAedAddresses;

    // Written by prepareToPlay; the rate the engine runs at.
    double sampleRate = 44100.0;

    std::array<ObjectParameterPointers, numObjects> objectParameterPointers {};
    std::array<std::atomic<float>*, numObjects> trajectoryShapePointers {};
    std::array<std::atomic<float>*, numObjects> trajectorySpeedPointers {};
    std::array<std::atomic<float>*, numObjects> trajectoryDirectionPointers {};
    std::array<std::atomic<float>*, numCachedGlobalParameters> globalParameterPointers {};

    // Peak of each tap over the last block: written by the audio thread, read by the editor.
    std::array<std::atomic<float>, numObjects> tapLevels {};

    int currentPresetIndex = 0;

private:
    static BusesProperties makeBuses (bool isAbletonLive);

    void timerCallback() override;
    void oscMessageReceived (const juce::OSCMessage& message) override;

    void cacheParameterPointers();
    void connectRestoredOscSender();
    void setStartingAzimuths();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneProcessor)
};
