#include "engine/RealFft.h"

#include "engine/FftBuffer.h"

#include <fftw3.h>

#include <cassert>
#include <cstdint>
#include <mutex>

namespace
{
// FFTW's planner (plan creation and destruction) is not thread-safe; executing plans is.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

[[maybe_unused]] bool isAligned (const void* pointer)
{
    return reinterpret_cast<std::uintptr_t> (pointer) % RealFft::bufferAlignment == 0;
}
} // namespace

RealFft::RealFft (int newOrder) : order (newOrder < 0 ? 0 : newOrder), size (1 << order)
{
    // Measuring overwrites the arrays, so the plans are made on scratch arrays of the same
    // alignment as the callers' and then executed on theirs.
    FftBuffer time ((std::size_t) size);
    FftBuffer spectrum ((std::size_t) size + 2);
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());

    const std::lock_guard<std::mutex> scope (plannerLock());
    forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), bins, FFTW_MEASURE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, bins, time.data(), FFTW_MEASURE | FFTW_DESTROY_INPUT);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> scope (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void RealFft::forward (const float* time, float* spectrum) const noexcept
{
    assert (isAligned (time) && isAligned (spectrum));
    // FFTW's r2c leaves an out-of-place input untouched; its signature just does not say so.
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), const_cast<float*> (time),
                           reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* time) const noexcept
{
    assert (isAligned (time) && isAligned (spectrum));
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (spectrum), time);
}
