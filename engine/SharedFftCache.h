#pragma once

#include "engine/RealFft.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

// One FFT object per FFT order for the whole process, so that the pitch shifters and convolvers of
// every plug-in instance share their transform tables. getFft may be called from any thread; it
// allocates and plans only on the first request for an order (so ask from the message thread,
// when preparing). The returned FFT is immutable and safe to use from several threads at once.
class SharedFftCache
{
public:
    using FftPointer = std::shared_ptr<const RealFft>;

    // The FFT of this order (transform size 1 << order), created on first request and kept for the
    // life of the process.
    static FftPointer getFft (int order);

private:
    SharedFftCache();
    static SharedFftCache& getInstance();

    // The spin lock falls back to yielding; it is held only for the lookup and the insertion.
    juce::SpinLock lock;
    std::map<int, FftPointer> ffts;
};
