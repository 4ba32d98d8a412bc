#include "engine/SharedFftCache.h"

// JUCE's FFT backend keeps function-local statics (its engine list and the FFTW planner's lock)
// that the cached FFTs need when they are destroyed. Making one FFT here constructs those statics
// before the cache, so they are destroyed after it when the library is unloaded.
SharedFftCache::SharedFftCache()
{
    const juce::dsp::FFT constructsBackendStatics { 1 };
}

SharedFftCache& SharedFftCache::getInstance()
{
    static SharedFftCache cache;
    return cache;
}

SharedFftCache::FftPointer SharedFftCache::getFft (int order)
{
    auto& cache = getInstance();
    const juce::SpinLock::ScopedLockType scope (cache.lock);

    auto& fft = cache.ffts[order];
    if (fft == nullptr)
        fft = std::make_shared<const juce::dsp::FFT> (order);

    return fft;
}
