#pragma once

#include "engine/SharedFftCache.h"

#include <array>
#include <cstdint>
#include <memory>

// A phase vocoder that shifts one tap's pitch without changing its duration: 2048-point frames
// every 512 samples, bins moved to their transposed positions, phases locked to the nearest
// spectral peak, phases reset for two frames after a transient. While the shift is practically
// zero it steps aside and outputs the input delayed by bypassLatencySamples, crossfading over
// 128 samples either way; shifting that resumes after a bypass keeps to the delayed input until
// the frames overlap fully again, then fades. Shifted output lags by shiftedLatencySamples.
// Everything is allocated by the constructor (which takes the shared FFT) and prepare; reset,
// processSample and processBlock run on the audio thread and allocate nothing.
class PitchShifter
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int frameSize = 1 << fftOrder;
    static constexpr int hopSize = 512;
    static constexpr int numBins = frameSize / 2 + 1;
    static constexpr int outputRingSize = 2 * frameSize;

    // Output lag behind the input, in samples, while bypassed and while shifting.
    static constexpr int bypassLatencySamples = frameSize - 1;
    static constexpr int shiftedLatencySamples = frameSize + hopSize - 1;

    // Hysteresis on the absolute shift in semitones: shifting starts above the first and stops
    // below the second.
    static constexpr float engageSemitones = 0.02f;
    static constexpr float releaseSemitones = 0.005f;

    // Samples over which the output crossfades between the delayed input and the shifted signal.
    static constexpr int bypassFadeSamples = 128;

    static_assert ((frameSize & (frameSize - 1)) == 0 && frameSize % hopSize == 0, "frames hold whole hops");
    static_assert (outputRingSize % hopSize == 0 && outputRingSize >= frameSize + hopSize, "the ring holds a frame ahead");

    // Work arrays that hold nothing from one frame to the next. Shifters that run one after
    // another on one thread may share one (a processor's taps do), so that the cache holds it
    // once. The shifted bins have one slot more, for the bins shifted past the last one.
    struct Scratch
    {
        std::array<float, numBins> trueFrequency {};
        std::array<float, numBins> magnitudeRise {};
        std::array<float, numBins + 1> shiftedMagnitude {};
        std::array<float, numBins + 1> shiftedFrequency {};
        std::array<float, numBins> sourcePhase {};
        std::array<float, numBins> advancedPhase {};
        std::array<double, numBins> peakOffset {};
        std::array<float, numBins> lockedPhase {};
        // The peak scans run four bins at a time; the bins past the last are never peaks (and
        // never written).
        static constexpr int scannedBins = (numBins + 3) / 4 * 4;
        alignas (16) std::array<std::int32_t, scannedBins> isPeak {}; // all bits set or none
        alignas (16) std::array<float, scannedBins> peakBelow {}; // as the scan keeps it
        alignas (16) std::array<std::int32_t, scannedBins> nearestPeak {};
        // The FFT runs out of place: the frame in the time domain and its bins (interleaved complex).
        alignas (RealFft::bufferAlignment) std::array<float, frameSize> fftFrame {};
        alignas (RealFft::bufferAlignment) std::array<float, 2 * numBins> fftBuffer {};
    };

    PitchShifter();

    // Message thread, before playing: with `shared`, the work arrays are that one's (it must
    // outlive the shifter's use, and no other shifter may use it at the same time), else the
    // shifter's own. Then resets.
    void prepare (Scratch* shared = nullptr);

    // Audio thread (or before playing): silence, bypassed.
    void reset();

    // Audio thread: one input sample in, one output sample out, shifted by `semitones`.
    float processSample (float input, float semitones);
    // processSample over a block, in place.
    void processBlock (float* samples, int numSamples, float semitones);

    bool isBypassed() const noexcept { return bypassed; }

private:
    void delayBlock (float* samples, int numSamples);
    void shiftBlock (float* samples, int numSamples, float ratio);
    void processFrame (float ratio);
    void mapBins (float ratio);
    float analyse();
    bool detectTransient (float flux);
    void shiftBins (float ratio);
    void buildPhases (bool resetPhases);
    void synthesise();
    float readOutput();

    SharedFftCache::FftPointer fft;
    const float* window = nullptr; // the Hann window every shifter shares, frameSize long

    std::array<float, frameSize> inputRing {};
    int inputWrite = 0;
    int received = 0; // saturates once the start-up is over

    // Read behind the frames, zeroed behind the reads while shifting. A steady bypass leaves it
    // as it is: the first frame after a gap clears it.
    std::array<float, outputRingSize> outputRing {};
    int outputRead = 0;
    int outputWrite = 0;
    int hopCounter = 0;
    bool outputStarted = false;

    // Frames since the last hop that passed without one; the output ring is complete again at
    // the read position once this reaches framesToRefill.
    static constexpr int framesToRefill = frameSize / hopSize + 1;
    int framesSinceGap = framesToRefill;

    // Kept from frame to frame: the analysed phases and magnitudes of the last frame, and the
    // phases of the last frame built (the one in the making while it is built).
    std::array<float, numBins> analysisPhase {};
    std::array<float, numBins> magnitude {};
    std::array<float, numBins> synthesisPhase {};

    static constexpr int fluxHistorySize = 16;
    std::array<float, fluxHistorySize> fluxHistory {};
    int fluxHistoryIndex = 0;
    int transientFrames = 0;

    bool bypassed = true;
    float bypassMix = 1.0f;

    // The bins of one ratio: where each analysed bin's magnitude goes (numBins past the last
    // bin), and which analysed bin each output bin takes its phase from.
    float mappedRatio = -1.0f;
    std::array<int, numBins> targetBins {};
    std::array<int, numBins> sourceBins {};

    std::unique_ptr<Scratch> ownScratch; // none while a shared one is used
    Scratch* scratch = nullptr;
};
