#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include "engine/AmbisonicsAlgorithm.h"
#include "engine/Biquad.h"
#include "engine/ConstantPowerAlgorithm.h"
#include "engine/DBAPAlgorithm.h"
#include "engine/DelayWobble.h"
#include "engine/DirectBinauralAlgorithm.h"
#include "engine/DopplerTracker.h"
#include "engine/DryDelay.h"
#include "engine/FeedbackPath.h"
#include "engine/HrtfRenderer.h"
#include "engine/KNNAlgorithm.h"
#include "engine/MDAPAlgorithm.h"
#include "engine/NearFieldFilterBank.h"
#include "engine/OutputLayout.h"
#include "engine/PitchShifter.h"
#include "engine/SphericalHarmonics.h"
#include "engine/StereoDelayLine.h"
#include "engine/TapFilterBank.h"
#include "engine/TrajectoryEngine.h"
#include "engine/VBAPAlgorithm.h"
#include "engine/VBIPAlgorithm.h"
#include "presets/Preset.h"
#include "presets/PresetListEntry.h"
#include "processor/ConfigHistory.h"
#include "processor/GlobalTapOffsetTable.h"
#include "processor/ObjectPosition.h"
#include "processor/OscDatagramReceiver.h"
#include "processor/OscLinkStatus.h"
#include "processor/OscSendCache.h"
#include "processor/ParameterLayout.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    // The dry path is delayed by exactly the latency the host is told of.
    static constexpr int latencySamples = DryDelay::delaySamples;
    static constexpr double tailSeconds = 24.0;
    static constexpr int timerIntervalMs = 16;
    static constexpr int defaultOscReceivePort = 4002;
    static constexpr int defaultOscSendPort = 4003;
    // An object that OSC moved is held for this long after its last position message.
    static constexpr double oscHoldMs = 500.0;
    // The timer sends over OSC on every this many ticks.
    static constexpr int oscSendTickInterval = 2;

    // Azimuths in degrees that a new instance gives objects 1 to 12 (as values, not defaults).
    static constexpr std::array<float, numObjects> startingAzimuths { -45, 45, -135, 135, 0, 90, -90, 180, -30, 30, -60, 60 };

    // Hosts with rules of their own. Live: a stereo output bus by default, and some parameters not
    // automatable. Ardour: a stereo output bus by default (it feeds a stereo track's process call
    // with the scanned bus width even after agreeing on stereo, and the wrapper then outputs silence).
    enum class Host
    {
        other,
        abletonLive,
        ardour
    };

    // Asks the framework which host this is.
    MorvaneProcessor();
    // Tests build a host's variant, or keep presets under a profile folder of their own, through
    // these.
    explicit MorvaneProcessor (Host host,
                               const juce::File& profileFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    explicit MorvaneProcessor (bool isAbletonLive,
                               const juce::File& profileFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory));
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

    static Host detectHost();

    // Message thread: whether the processor's 16 ms timer runs (from prepareToPlay to
    // releaseResources).
    bool isProcessorTimerRunning() const { return isTimerRunning(); }
    // Tests: one tick of that timer, at once, on the calling thread (standing for the message
    // thread).
    void runTimerTick() { timerCallback(); }

    // Message thread: the editor's choice of output format, applied at once when the format that
    // fits the bus differs from the active one. Excludes a prepareToPlay on another thread, which
    // builds into the same idle layout.
    void applyOutputFormat (int requestedFormatId);
    // Message thread or the host's: a restored or undone configOutputFormat takes effect at once,
    // as the editor's choice does, once the processor has been prepared (before that, the first
    // prepareToPlay builds it). Restores call it before they store the algorithm that belongs to
    // the format.
    void applyRestoredOutputFormat();
    // Message thread, the editor's timer: brings configAlgorithm into the class of the output
    // format in use (a stereo mode on Stereo, a speaker algorithm on a speaker layout; Binaural
    // and ambisonics keep any) without raising settingsDirty, and returns the algorithm now set.
    // An algorithm that a restore on another thread stores meanwhile is kept.
    int keepAlgorithmInOutputClass();
    // Message thread or prepareToPlay: builds the idle output layout for a format id and makes it
    // the active one. Returns false, leaving the layouts alone, in the rare case that the audio
    // thread keeps the idle block (active before the previous build) for too long.
    bool buildOutputLayout (int formatId);
    // Audio thread, at the start and at the end of each block: takes up the active output layout
    // for the whole block and lets it go again, so that no build rewrites it meanwhile.
    const OutputLayout& takeUpOutputLayout() noexcept;
    void releaseOutputLayout() noexcept;

    // Preset library, message thread. The list holds the factory presets (factory true), then the
    // user's files from the "User" folder and its direct sub-folders; it is read by the
    // constructor and again after each save, never otherwise.
    juce::File getUserPresetFolder() const;
    void scanPresets();
    juce::Array<PresetListEntry> getPresetsByCategory() const;
    void rebuildPresetDisplayOrder();
    juce::StringArray getPresetNames() const;
    // Sets every parameter the preset holds inside change gestures (values brought into range),
    // sets the HRTF profile (not the algorithm), restarts the objects at the preset's positions
    // and asks the audio thread to clear. An index outside the list does nothing.
    void loadPreset (int index);
    Preset capturePreset() const;
    // Saves the current sound as "<name>.mvnpreset" in the category's folder ("User" when empty)
    // and rescans; false when the file could not be written.
    bool saveUserPreset (const juce::String& name, const juce::String& category);
    bool saveUserPreset (const juce::String& name);
    void loadPreviousPreset();
    void loadNextPreset();

    // OSC receiving, message thread. Sets a host parameter from a plain value: snapped to its
    // interval, clamped to its range, host told at once. Unknown identifiers and non-finite
    // values change nothing.
    void setParameterFromOsc (const juce::String& parameterId, float value);
    // Degrees, degrees, 0..1, clamped; holds the object where OSC put it unless its trajectory
    // moves it. Indices outside 0..11 and non-finite values change nothing.
    void setObjectPositionFromOsc (int objectIndex, float azimuthDegrees, float elevationDegrees, float distance);
    // Records the current value of global tap offset 0..5 as pending, for the editor's timer or,
    // while no editor exists, the processor's.
    void setGlobalTapFromOsc (int index);

    // Global tap offsets (indices as in globalTapOffsetSpecs), message thread. Indices outside
    // 0..5 do nothing. The objects carry the offsets in appliedGlobalTapValues; an editor's
    // drawer shows those and starts from them.
    // Adds delta times the offset's scale to its field of every enabled object (azimuths wrapped
    // into -180..180) through the host parameters, which round and clamp; opens no gesture.
    void applyGlobalTapDelta (int index, float delta);
    // The drawer turned offset `index` by `delta` to `offset`: moves the objects, records the
    // offset as applied and writes its parameter.
    void changeGlobalTapOffset (int index, float delta, float offset);
    // Moves the objects by what OSC changed since the offsets were last applied.
    void applyPendingGlobalTapOffsets();
    // Takes the six offset parameters as applied without moving any object (host automation, a
    // restored state).
    void adoptGlobalTapParameters();
    // What each tick of the editor's timer does, and of the processor's while no editor exists:
    // the offsets OSC changed move the objects, then the parameters are adopted.
    void followGlobalTapOffsets();
    // Before a preset load: the six offsets and their record back to 0, each parameter inside a
    // gesture of its own; no object moves.
    void resetGlobalTaps();
    // The parameters a drag of offset `index` moves, in the order their gestures open: the field
    // of each enabled object, then the offset itself.
    juce::Array<juce::RangedAudioParameter*> getGlobalTapParameters (int index);

    // OSC settings, message thread (each takes oscMutex). Each stores the value and raises
    // settingsDirty when it changed; a running connection follows the new value at once. A new
    // receive port while receiving is on but the receiver could not be bound is tried at the
    // timer's next tick.
    void setOscSendEnabled (bool shouldSend);
    void setOscSendIP (const juce::String& address);
    void setOscSendPort (int port);
    void setOscReceivePort (int port);
    // Always raises settingsDirty; the timer connects or disconnects at its next tick, and tries
    // again a receiver that is switched on but not bound.
    void setOscReceiveEnabled (bool shouldReceive);

    // Message thread (takes oscMutex briefly, so that a restore on the host's thread is never
    // read half done): the receive and send settings, whether each connection is up, and why not.
    OscLinkStatus getOscReceiveStatus();
    OscLinkStatus getOscSendStatus();

    // Message thread, under oscMutex like the four below. Bind the receiver to oscReceivePort on
    // oscReceiveBindAddress and listen; false when the port is invalid or taken (also by another
    // instance).
    bool connectOscReceiver();
    void disconnectOscReceiver();
    // Message thread. Point the sender at oscSendIP:oscSendPort; false when that cannot be done.
    bool connectOscSender();
    void disconnectOscSender();

    // Undo history, message thread.
    // Records an undo step named `transactionName`; dropped while a state restore or an undo step
    // is being applied.
    void pushConfigSnapshot (const juce::String& transactionName);
    void undo();
    void redo();
    // Sets the four settings and `currentPresetIndex` from the snapshot's properties (an absent
    // one leaves its member) and makes the snapshot the parameter tree; the output format takes
    // effect at once (applyRestoredOutputFormat).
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

    // Global tap offsets (azimuth, elevation, distance, pitch, Doppler, speed), message thread.
    // lastGlobalTapValues: the latest value of each, as OSC, the drawer or a restore gave it;
    // appliedGlobalTapValues: the offsets the objects carry. They differ while
    // globalTapsChangedByOsc is raised; its consumer clears it with an exchange.
    // Atomics: under JUCE's Linux wrapper a restore on the host's thread adopts them while a timer
    // on the plug-in's own message thread applies them.
    std::array<std::atomic<float>, numGlobalTapOffsets> lastGlobalTapValues {};
    std::array<std::atomic<float>, numGlobalTapOffsets> appliedGlobalTapValues {};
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

    // The spatialization algorithms, stateless and constant for the processor's life; algorithms
    // is indexed by configAlgorithm 0..6 (audio thread).
    DirectBinauralAlgorithm directBinauralAlgorithm;
    VBAPAlgorithm vbapAlgorithm;
    AmbisonicsAlgorithm ambisonicsAlgorithm;
    VBIPAlgorithm vbipAlgorithm;
    KNNAlgorithm knnAlgorithm;
    DBAPAlgorithm dbapAlgorithm;
    MDAPAlgorithm mdapAlgorithm;
    ConstantPowerAlgorithm constantPowerAlgorithm;
    std::array<SpatializationAlgorithm*, AlgorithmIds::numSpeakerAlgorithms> algorithms {
        &ambisonicsAlgorithm, &constantPowerAlgorithm, &dbapAlgorithm, &knnAlgorithm,
        &mdapAlgorithm,       &vbapAlgorithm,          &vbipAlgorithm
    };

    // Guards the OSC settings below (the switches, ports, address, connection flags and the
    // first-restore flags) and the sender and receiver themselves. Under JUCE's Linux VST3 wrapper
    // the host saves and restores the state on its own thread while the timer runs on the
    // plug-in's message thread; everything that touches these holds this lock. Recursive, since
    // the settings operations call each other. The audio thread never takes it.
    std::recursive_mutex oscMutex;

    // Delivers to oscMessageReceived on the message thread.
    OscDatagramReceiver oscReceiver;
    int oscReceivePort = defaultOscReceivePort;
    // The local address the receiver binds; empty binds every interface, so that controllers
    // elsewhere on the network reach the plug-in. Not saved.
    juce::String oscReceiveBindAddress;
    // Atomic, as is currentPresetIndex: a restore on the host's thread writes both while an editor
    // on the plug-in's own message thread (JUCE's Linux wrapper) reads them.
    std::atomic<bool> globalDrawerOpen { false };
    bool oscReceiverConnected = false;
    bool oscReceiveEnabled = false;
    bool lastOscReceiveEnabled = false;
    // Raised by a change of the receive switch or port (and by a restored port); the timer's next
    // tick then binds the receiver again while it is switched on.
    bool oscReceiveRetryPending = false;
    bool oscReceiveSettingsRestored = false;

    juce::OSCSender oscSender;
    bool oscSendEnabled = false;
    bool oscSendSettingsRestored = false;
    bool oscSenderConnected = false;
    int oscSendPort = defaultOscSendPort;
    juce::String oscSendIP { "127.0.0.1" };
    // Why the last connection attempt of the receiver and of the sender failed; empty after one
    // that succeeded. Written by connectOscReceiver and connectOscSender.
    juce::String oscReceiveProblem, oscSendProblem;

    // Objects held where OSC put them: set by OSC receiving, cleared by the timer, read by the
    // audio thread.
    std::array<std::atomic<bool>, numObjects> oscHoldFlags {};
    std::array<double, numObjects> oscHoldTimes {};
    std::array<juce::String, numObjects> admAedAddresses;

    // Written by prepareToPlay; the rate the engine runs at.
    double sampleRate = 44100.0;

    // Two output layouts: builds (message thread, prepareToPlay) write the idle one and publish it
    // through activeOutputLayout; the audio thread reads the active one for a whole block and
    // announces it in outputLayoutInUse (-1 between blocks). Both atomics are sequentially
    // consistent: that orders the audio thread's announcement against a build's check.
    std::array<OutputLayout, 2> outputLayouts {};
    std::atomic<int> activeOutputLayout { 0 };
    int idleOutputLayout = 1;
    std::atomic<int> outputLayoutInUse { -1 };
    // Output channels seen by the last prepareToPlay: written by prepareToPlay (a host thread),
    // read by the message thread.
    std::atomic<int> outputChannelCount { 2 };

    std::array<ObjectParameterPointers, numObjects> objectParameterPointers {};
    std::array<std::atomic<float>*, numObjects> trajectoryShapePointers {};
    std::array<std::atomic<float>*, numObjects> trajectorySpeedPointers {};
    std::array<std::atomic<float>*, numObjects> trajectoryDirectionPointers {};
    std::array<std::atomic<float>*, numCachedGlobalParameters> globalParameterPointers {};

    // Peak of each tap over the last block: written by the audio thread, read by the editor.
    std::array<std::atomic<float>, numObjects> tapLevels {};

    //==================================================================================================
    // Engine state shared with other threads.

    // Moves the objects: advanced by the audio thread, reset by a preset load, read by the editor.
    TrajectoryEngine trajectoryEngine;
    // The user's filters and the air absorption: audio thread, except a preset load's glide jump.
    TapFilterBank filterBank;

    // Preset load hand-over: where each object restarts when the audio thread carries out the
    // clear (radians, radians, 0..1). loadPreset writes them, then raises clearRequested with
    // release ordering; the audio thread reads the flag with acquire ordering, then the
    // positions, and clears the flag once the clear is done.
    std::array<std::atomic<float>, numObjects> presetTapAzimuths {};
    std::array<std::atomic<float>, numObjects> presetTapElevations {};
    std::array<std::atomic<float>, numObjects> presetTapDistances {};
    std::atomic<bool> clearRequested { false };

    // HRTF binaural: the timer prepares and loads the idle renderer (message thread) and publishes
    // it through activeHrtfRenderer with release ordering; the audio thread renders with the
    // active one. The audio thread acknowledges every renderer it takes up in hrtfRendererInUse
    // (release ordering) and raises hrtfRendererBusy in that same block when it crossfades from
    // the other one, until the crossfade has ended. The idle renderer is free for loading only
    // while hrtfRendererInUse equals activeHrtfRenderer and hrtfRendererBusy is false, read in
    // that order (hrtfRendererInUse with acquire ordering), since the busy flag is raised before
    // the acknowledgement is stored. idleHrtfRenderer and loadedHrtfProfile belong to the timer
    // and prepareToPlay.
    std::array<HrtfRenderer, 2> hrtfRenderers;
    std::atomic<int> activeHrtfRenderer { 0 };
    int idleHrtfRenderer = 1;
    int loadedHrtfProfile = -1;
    std::atomic<int> requestedHrtfProfile { 0 };
    std::atomic<bool> hrtfRendererBusy { false };
    std::atomic<int> hrtfRendererInUse { 0 };
    // Block size the last prepareToPlay prepared the work buffers for.
    int preparedBlockSize = 0;
    // Held by prepareToPlay, by the timer's profile loading and by applyOutputFormat, which may
    // run on two threads (the host's and the message thread); never taken by the audio thread.
    std::mutex hrtfPrepareMutex;

    std::atomic<int> currentPresetIndex { 0 };
    juce::Array<Preset> presets;
    // Indices into `presets` in the grouped listing's order; previous and next step through it.
    juce::Array<int> presetDisplayOrder;

private:
    static BusesProperties makeBuses (Host host);

    void timerCallback() override;
    void oscMessageReceived (const juce::OSCMessage& message) override;

    float plainParameterValue (const std::atomic<float>* value) const;
    // Moves the object to the position its stored cartesian coordinates give.
    void setObjectPositionFromCartesian (int objectIndex);

    void updateHrtfRenderer();
    void followOscReceiveSwitch();
    void releaseExpiredOscHolds();
    void sendChangedOscValues();
    void sendObjectPositionIfChanged (int objectIndex);
    void sendGlobalIfChanged (const char* name, float value, float& cached);
    void sendObjectIfChanged (int objectIndex, const char* name, float value, float& cached);

    // Last cartesian coordinates received per object by "/x", "/y" and "/z"; never cleared.
    std::array<float, numObjects> oscObjectX {};
    std::array<float, numObjects> oscObjectY {};
    std::array<float, numObjects> oscObjectZ {};

    int oscSendTick = 0;
    OscSendCache oscSendCache;

    // Under hrtfPrepareMutex: builds the layout of the format that fits the bus, unless active.
    void buildOutputLayoutIfChanged (int requestedFormatId);

    // Points the sender at oscSendIP:oscSendPort, through a socket bound to the loopback address
    // when that is this machine; under oscMutex.
    bool openOscSenderSocket();

    // The sender's socket while it talks to this machine; only touched while the sender is
    // disconnected from it.
    std::unique_ptr<juce::DatagramSocket> oscSendSocket;

    void cacheParameterPointers();
    void setStartingAzimuths();

    //==================================================================================================
    // Block processing and render paths (audio thread).

    using ObjectPositions = std::array<ObjectPosition, numObjects>;
    using ObjectValues = std::array<float, numObjects>;
    using ObjectSpeakerGains = std::array<std::array<float, SpeakerLayout::maxSpeakers>, numObjects>;
    using ObjectCues = std::array<BinauralCues, numObjects>;

    float rawParameter (GlobalParameter parameter) const;
    // A gain parameter in dB as a linear factor; -100 dB and below is silence.
    float rawGainParameter (GlobalParameter parameter) const;
    float computeTempoSyncedDelay (float noteDivision);
    float targetDelayMs();
    void restartTransport();
    void performClear();
    void mixInput (const juce::AudioBuffer<float>& buffer, int numSamples);
    void delayDry (const juce::AudioBuffer<float>& buffer, int numSamples);
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, bool isAmbisonic);
    void growWorkBuffers (int numSamples);

    // The block into the delay line, sample by sample with the feedback read after each write;
    // each sample's delay into blockDelaySamples.
    void advanceDelayLine (int numSamples);
    // One tap over the block, after the block was written into the delay line: its fade into
    // tapFades, its signal (read, pitch-shifted, filtered) into tapSignal.
    void readTap (int tap, int numSamples);
    // The skeleton every render path shares: the delay update and the feedback of the block;
    // then tap by tap the block read, handed to addTap (tap, tapSignal, tapFades) when the tap
    // sounds in some sample of the block (its fade is 0 in the samples where it does not).
    template <typename AddTap>
    void renderTaps (int numSamples, AddTap&& addTap);

    void renderSpeakers (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectSpeakerGains& speakerGains,
                         const ObjectValues& distanceGains, const SpeakerLayout& layout);
    void renderStereo (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                       const ObjectValues& distanceGains, int stereoMode);
    void renderDirectBinaural (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectCues& cues);
    void renderHrtfBinaural (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                             const ObjectValues& distanceGains);
    void renderAmbisonic (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectPositions& positions,
                          const ObjectValues& distanceGains, int order);
    // Stereo and head-model binaural: each sounding tap into channels 0 and 1 with a gain pair
    // that glides across the block.
    void renderPannedPair (juce::AudioBuffer<float>& buffer, int numSamples, const ObjectValues& previousLeft,
                           const ObjectValues& previousRight, const ObjectValues& gainsLeft, const ObjectValues& gainsRight);
    // A block that renders without the HRTF renderers takes up the active one at once.
    void takeUpHrtfRendererWithoutCrossfade();

    // Output channels the block may write: the bus width, never more than the buffer holds.
    int writableOutputChannels (const juce::AudioBuffer<float>& buffer) const;

    // The stereo delay line and its feedback loop.
    StereoDelayLine delayLine;
    FeedbackPath feedbackPath;
    DelayWobble wobble;
    // Each tap's Doppler read drift (samples), and its read rate at the start and at the end of
    // the block (samples per sample).
    std::array<float, numObjects> tapDrift {};
    ObjectValues tapReadRateStart {}, tapReadRateEnd {};
    std::array<PitchShifter, numObjects> tapPitchShifters;
    PitchShifter::Scratch pitchShifterScratch; // the taps' shifters run one after another
    DopplerTracker dopplerTracker;
    DryDelay dryDelay;
    std::atomic<float>* syncModePointer = nullptr;

    // Transport and fades.
    bool wasPlaying = false;
    juce::int64 expectedPlayPosition = 0;
    float transportFadeLevel = 1.0f;
    float transportFadeStep = 0.0f;
    bool transportFadeActive = false;
    enum FadeState
    {
        noFade = 0,
        fadingOutForClear = 1,
        fadingInAfterClear = 2
    };
    int fadeState = noFade;
    float fadeLevel = 1.0f;
    float fadeStep = 0.0f;

    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    LinearSmoother delayTimeSmoother, wobbleAmountSmoother, tapSpanSmoother, dryWetSmoother, feedbackSmoother,
        inputGainSmoother, outputGainSmoother;

    std::array<float, numObjects> tapFadeGains {};
    std::array<float, numObjects> tapFadeTargets {};
    float tapFadeStep = 1.0f / 64.0f;
    std::array<float, numObjects> tapLevelAccumulator {};
    // Each tap's input channel and pitch shift (semitones), read once per block.
    std::array<int, numObjects> blockInputChannels {};
    ObjectValues blockPitchShifts {};
    float currentWobbleMorph = 0.0f;
    float samplesPerMs = 44.1f;
    bool airAbsorptionOn = false;
    bool airAbsorptionWasOn = false;

    // Work buffers, at least one block long.
    std::vector<float> inputLeft, inputRight, dryLeft, dryRight, dryWetValues, outputGainValues;
    // The delay (samples) of each sample of the block; a block of scratch (tapPositions), and one
    // tap's signal and fade gains (the three serve the delay update as scratch before the taps).
    std::vector<float> blockDelaySamples, tapPositions, tapSignal, tapFades;
    // Each sample's tap span, input gain, feedback amount and feedback read.
    std::vector<float> blockSpans, blockInputGains, blockFeedbacks, feedbackReads;
    // Every tap's read positions over the block: numObjects rows of one block each.
    std::vector<float> tapReadPositions;
    // The output stage's gain of each sample: the clear and transport fade, wet and dry.
    std::vector<float> outputFadeGains, outputWetGains, outputDryGains;
    // The render paths' per-channel sums: renderSumChannels channels of one block each.
    static constexpr int renderSumChannels = SpeakerLayout::maxSpeakers + 1;
    static_assert (renderSumChannels >= SphericalHarmonics::maxOrder, "room for every order's filtered signal");
    std::vector<float> renderSums;

    // Values each render path reached at the end of the previous block; gains glide from them.
    std::array<float, numObjects> previousDistanceGains {};
    std::array<std::array<float, SpeakerLayout::maxSpeakers>, numObjects> previousSpeakerGains {};
    std::array<float, numObjects> previousStereoGainsLeft {}, previousStereoGainsRight {};
    std::array<BinauralCues, numObjects> previousCues {};
    std::array<std::array<float, SphericalHarmonics::numChannels>, numObjects> previousAmbisonicCoefficients {};
    std::array<std::array<float, SphericalHarmonics::numChannels>, numObjects> ambisonicCoefficients {};
    std::array<float, SphericalHarmonics::maxOrder + 1> ambisonicOrderWeights {};
    int ambisonicWeightsOrder = 0;
    NearFieldFilterBank allPassBank;
    Biquad lfeLowPass;

    // HRTF path: the renderer this block renders with, and the crossfade between renderers.
    int blockHrtfRenderer = 0;
    int lastUsedHrtfRenderer = 0;
    int previousHrtfRenderer = 0;
    bool hrtfCrossfadeActive = false;
    int hrtfCrossfadeBlocks = 0;
    float hrtfCrossfadeOldGain = 1.0f;
    float hrtfCrossfadeNewGain = 0.0f;
    // Twelve tap buffers of hrtfTapStride samples each, in one vector.
    std::vector<float> hrtfTapBuffers;
    int hrtfTapStride = 0;
    std::vector<float> hrtfOutputLeft, hrtfOutputRight, hrtfFadeOutputLeft, hrtfFadeOutputRight;
    // The first entry of `presets` with that name (and category, when given); -1 when none.
    int indexOfPreset (const juce::String& name, const std::optional<juce::String>& category = {}) const;
    void loadPresetAtDisplayOffset (int offset);
    // The trajectory engine restarts every object's motion from the preset's positions here.
    void resetObjectMotionToPresetPositions (const Preset& preset);
    // The filter bank takes the preset's global filter settings here and recomputes them next block.
    void applyPresetGlobalFilters (const Preset& preset);

    const juce::File presetProfileFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneProcessor)
};
