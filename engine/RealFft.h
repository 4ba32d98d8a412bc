#pragma once

// A real-only FFT of one power-of-two size on FFTW plans of its own. The plans are made by the
// constructor, measured (FFTW_MEASURE) on aligned scratch arrays, out of place, under a lock that
// every RealFft shares (FFTW's planner is not thread-safe). forward and inverse execute those
// plans on the caller's arrays, so they allocate nothing and may run on the audio thread, from
// several threads at once. The caller's arrays must be aligned to bufferAlignment (FftBuffer
// provides such arrays) and must not overlap.
//
// Shapes: time signals hold getSize() floats; spectra hold getNumBins() interleaved complex bins
// (re, im), that is getSize() + 2 floats, from 0 Hz to the Nyquist frequency. Neither direction
// scales, so inverse (forward (x)) is x times getSize().
class RealFft
{
public:
    static constexpr int bufferAlignment = 64;

    // Message thread (it plans, which may take milliseconds): transform size 1 << order.
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    // getSize() samples to getNumBins() bins; the input is left as it is.
    void forward (const float* time, float* spectrum) const noexcept;

    // getNumBins() bins to getSize() samples; the spectrum is overwritten (FFTW's inverse real
    // transform works in its input).
    void inverse (float* spectrum, float* time) const noexcept;

private:
    int order = 0;
    int size = 1;
    void* forwardPlan = nullptr; // fftwf_plan, kept opaque to keep FFTW's header out of ours
    void* inversePlan = nullptr;
};
