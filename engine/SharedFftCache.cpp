#include "engine/SharedFftCache.h"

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
