#pragma once

#include "engine/SharedFftCache.h"

#include <array>

// A phase vocoder that shifts one tap's pitch without changing its duration: 2048-point frames
// every 512 samples, bins moved to their transposed positions, phases locked to the nearest
// spectral peak, phases reset for two frames after a transient. While the shift is practically
// zero it steps aside and outputs the input delayed by bypassLatencySamples, crossfading over
// 128 samples either way; shifting that resumes after a bypass keeps to the delayed input until
// the frames overlap fully again, then fades. Shifted output lags by shiftedLatencySamples.
// Everything is allocated by the constructor (which takes the shared FFT); reset and
// processSample run on the audio thread and allocate nothing.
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

    PitchShifter();

    // Audio thread (or before playing): silence, bypassed.
    void reset();

    // Audio thread: one input sample in, one output sample out, shifted by `semitones`.
    float processSample (float input, float semitones);
    // processSample over a block, in place.
    void processBlock (float* samples, int numSamples, float semitones);

    bool isBypassed() const noexcept { return bypassed; }

private:
    void processFrame (float ratio);
    void analyse();
    bool detectTransient();
    void shiftBins (float ratio);
    void buildPhases (float ratio, bool resetPhases);
    void synthesise();
    float readOutput();

    SharedFftCache::FftPointer fft;
    std::array<float, frameSize> window {};

    std::array<float, frameSize> inputRing {};
    int inputWrite = 0;
    int received = 0; // saturates once the start-up is over

    std::array<float, outputRingSize> outputRing {};
    int outputRead = 0;
    int outputWrite = 0;
    int hopCounter = 0;
    bool outputStarted = false;

    // Frames since the last hop that passed without one; the output ring is complete again at
    // the read position once this reaches framesToRefill.
    static constexpr int framesToRefill = frameSize / hopSize + 1;
    int framesSinceGap = framesToRefill;

    std::array<float, numBins> analysisPhase {};
    std::array<float, numBins> synthesisPhase {};
    std::array<float, numBins> previousMagnitude {};

    static constexpr int fluxHistorySize = 16;
    std::array<float, fluxHistorySize> fluxHistory {};
    int fluxHistoryIndex = 0;
    int transientFrames = 0;

    bool bypassed = true;
    float bypassMix = 1.0f;

    std::array<float, numBins> magnitude {};
    std::array<float, numBins> trueFrequency {};
    std::array<float, numBins> shiftedMagnitude {};
    std::array<float, numBins> shiftedFrequency {};
    std::array<float, numBins> newPhase {};
    std::array<int, numBins> sourceBins {};
    std::array<bool, numBins> isPeak {};
    std::array<int, numBins> peakBelow {};
    std::array<int, numBins> peakAbove {};
    // The FFT runs out of place: the frame in the time domain and its bins (interleaved complex).
    alignas (RealFft::bufferAlignment) std::array<float, frameSize> fftFrame {};
    alignas (RealFft::bufferAlignment) std::array<float, 2 * numBins> fftBuffer {};
};
