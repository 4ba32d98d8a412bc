#pragma once

#include "engine/AmbisonicDecoder.h"
#include "engine/Angles.h"
#include "engine/SpeakerLayout.h"
#include "engine/VbapTriplet.h"

#include <juce_core/juce_core.h>

struct HeadModelProfile;
class VbapTripletList;

// Values of the configAlgorithm setting: 0..6 pick a speaker-layout algorithm (and index the
// processor's algorithms array), 7..11 a stereo mode of the Stereo format.
namespace AlgorithmIds
{
constexpr int ambisonics = 0;
constexpr int constantPower = 1;
constexpr int dbap = 2;
constexpr int knn = 3;
constexpr int mdap = 4;
constexpr int vbap = 5;
constexpr int vbip = 6;
constexpr int numSpeakerAlgorithms = 7;

constexpr int firstStereoMode = 7;
constexpr int lastStereoMode = 11;
} // namespace AlgorithmIds

// One tap's direction in radians (azimuth positive to the left, elevation up) and its distance 0..1.
struct SourceDirection
{
    // From the degrees of parameters and positions to the radians used here.
    static constexpr float degreesToRadians = Angles::degreesToRadians;

    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 0.0f;
};

// What the panners read of the active output layout. Everything points into that layout.
struct PanningContext
{
    const SpeakerLayout* layout = nullptr; // radians
    const VbapTriplet* triplets = nullptr; // tripletCount entries; none for horizontal layouts
    const VbapTripletList* tripletList = nullptr; // the list that holds them
    int tripletCount = 0;
    const AmbisonicDecoderMatrix* decoderMatrix = nullptr;
    int decoderRows = 0;
};

// Linear gains of the two ears.
struct BinauralCues
{
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
};

struct BinauralContext
{
    int hrtfProfile = 0;
    double sampleRate = 44100.0;
    const HeadModelProfile* profiles = nullptr; // first row of headModelProfiles
};

// Turns a tap's direction into one gain per speaker of a layout (entry i for speaker i, not for
// an output channel), or for the head model into two ear gains. Implementations hold no state,
// allocate nothing and take no lock: the audio thread calls them once per block for each tap.
// A layout has at most 16 speakers; gains points to at least 16 floats, and only entries
// 0 .. speakerCount - 1 are written.
class SpatializationAlgorithm
{
public:
    virtual ~SpatializationAlgorithm() = default;

    virtual void computeGains (const SourceDirection& direction, const PanningContext& context, float* gains,
                               int speakerCount) const noexcept = 0;

    virtual bool isBinaural() const noexcept { return false; }

    virtual BinauralCues computeBinauralCues (const SourceDirection&, const BinauralContext&) const noexcept
    {
        return {};
    }

    virtual bool supportsLayout (const SpeakerLayout&) const noexcept { return true; }

    virtual bool isAmbisonic() const noexcept { return false; }

    virtual juce::String getName() const = 0;
};
