#include "engine/SharedFftCache.h"

// The cached FFTs take the FFTW planner's lock, a function-local static, when they are destroyed.
// Making one FFT here constructs that lock before the cache, so it is destroyed after it when the
// library is unloaded.
SharedFftCache::SharedFftCache()
{
    const RealFft constructsPlannerLock { 1 };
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
        fft = std::make_shared<const RealFft> (order);

    return fft;
}
