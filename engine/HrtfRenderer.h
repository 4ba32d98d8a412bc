#pragma once

#include "engine/CrossfadingConvolver.h"
#include "engine/SofaHandle.h"

#include <array>
#include <cstddef>
#include <vector>

// Binaural rendering of the twelve taps with the measured HRIRs of one SOFA data set (HRTF
// profiles 1 to 5). Each tap is convolved per ear with the HRIR pair of its direction, in one
// two-channel convolver per tap (so both ears share the transform of the tap's signal); a new pair
// crossfades in the convolver. The HRIRs are aligned to their onsets and the interaural delay is
// put back by per-ear fractional delay lines whose delays glide across a block.
//
// Threads: prepare and loadProfile run on the message thread, on a renderer the audio thread does
// not use; updateTapDirections, render and reset run on the audio thread, take no lock and
// allocate nothing. Angles are radians; sample counts are samples at the prepared rate.
class HrtfRenderer
{
public:
    static constexpr int numTaps = 12;
    static constexpr int minimumBufferSize = 512;
    // A direction closer than this to the loaded pair's keeps the pair.
    static constexpr float directionThresholdRad = 0.017f;

    HrtfRenderer() = default;

    // Stores the sample rate and block size for the next loadProfile and sizes the work buffers.
    void prepare (double sampleRate, int blockSize);

    // Profile 0 unloads; 1 to 5 open the profile's embedded data set at the prepared rate; any
    // other id does nothing. A data set that cannot be opened leaves the renderer at profile 0.
    void loadProfile (int profileId);

    // As loadProfile for profiles 1 to 5, with the SOFA bytes given instead of the embedded ones.
    void loadProfileData (int profileId, const void* data, std::size_t size);

    // Audio thread, once per block before render for each rendered tap: fetches a new HRIR pair
    // when the direction has moved by directionThresholdRad or more since the loaded one.
    void updateTapDirections (int tap, float azimuthRad, float elevationRad);

    // Audio thread: overwrites numSamples of both outputs with the sum of the active taps that
    // have an HRIR pair. tapInputs holds numSamples per tap (null for a tap without input).
    void render (const std::array<const float*, numTaps>& tapInputs,
                 const std::array<bool, numTaps>& tapActive,
                 int numSamples,
                 float* outLeft,
                 float* outRight);

    // Audio thread: forgets every tap's HRIR pair and signal; the next update fetches anew.
    void reset();

    // The profile set up last; 0 while no data set is loaded (Binaural then uses the head model).
    int getProfile() const noexcept { return profile; }
    bool hasDataSet() const noexcept { return profile != 0; }
    int getHrirLength() const noexcept { return hrirLength; }
    float getNormalisationGain() const noexcept { return normalisationGain; }

private:
    static constexpr int numEars = 2;
    static constexpr float noDirection = -999.0f;

    struct Ear
    {
        float itdPrevious = 0.0f; // samples, reached at the end of the last block
        float itdTarget = 0.0f;   // samples, of the current pair
        std::vector<float> delayLine;
        std::array<float, 2> shelfState {};
    };

    struct Tap
    {
        CrossfadingConvolver convolver; // channel 0 the left ear, 1 the right
        std::array<Ear, numEars> ears;
        bool hasDirection = false;
        float lastAzimuth = noDirection;
        float lastElevation = noDirection;
        int delayWriteIndex = 0;
    };

    void setupProfile (int profileId);
    void sizeFetchBuffers();
    void computeNormalisation();
    void fetchAlignedPair (float azimuthRad, float elevationRad, std::array<float, numEars>& delays);
    void clearTap (Tap& tap);
    // The tap's two ears' convolved samples of the current piece of a block.
    std::array<float*, numEars> convolvedChannels (int tap);
    // Delays both ears' convolved chunk, adding to the outputs from sample `start` of the block on,
    // and moves the tap's write position past the chunk.
    void delayEars (Tap& tap, const std::array<float*, numEars>& convolved, int start, int count,
                    const std::array<float, numEars>& glides, const std::array<float*, numEars>& outputs);
    // Shelves both ears of the first numHeard taps listed in `heard`, in place, all in one pass.
    void applyShelf (const std::array<int, numTaps>& heard, int numHeard, int numSamples);

    SofaHandle sofa;
    CrossfadingConvolver::Scratch convolverScratch; // the taps' convolvers run one after another
    std::array<Tap, numTaps> taps;

    float normalisationGain = 1.0f;
    int hrirLength = 0;
    int profile = 0;
    double sampleRate = 44100.0;
    int blockSize = minimumBufferSize;

    // Interaural delays are clamped to maxDelaySamples; each delay line holds delayMask + 1 samples.
    // delayChunk samples can be written before any of them is read.
    float maxDelaySamples = 0.0f;
    int delayMask = 0;
    int delayChunk = 1;
    // Per sample of a chunk: the delay's whole samples and fraction.
    std::vector<float> delayFractions;
    std::vector<int> delayWholes;

    // HRIRs as fetched; their length is also the longest piece of a block rendered at once.
    std::array<std::vector<float>, numEars> fetchBuffers;
    // Per tap and ear, the convolved piece of a block (tap t's ear e at (t * numEars + e) pieces).
    std::vector<float> convolvedBuffers;
    std::vector<float> shelfPadding; // a silent lane for the shelf

    bool shelfEnabled = false;
    // Low shelf, normalised so that a0 = 1.
    float shelfB0 = 1.0f, shelfB1 = 0.0f, shelfB2 = 0.0f, shelfA1 = 0.0f, shelfA2 = 0.0f;
};
