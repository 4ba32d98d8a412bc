#include "engine/HrtfProfiles.h"
#include "resources/EmbeddedResources.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Small blocks keep the run short; the shifters still compute a frame every 512 samples.
constexpr int blockSize = 256;

struct PathCase
{
    const char* what;
    int format;
    int width;
    int algorithm;
    int hrtfProfile;
};

// Every object on, moving on its own shape, Doppler-shifted and pitch-shifted; every global
// process on as well.
void makeEverythingMove (ProcessorHarness& host)
{
    for (int i = 0; i < 12; ++i)
    {
        host.setObject (i, "enabled", 1.0f);
        host.setObject (i, "trajectoryShape", (float) (1 + i % 13));
        host.setObject (i, "trajectorySpeed", 0.5f + 0.25f * (float) i);
        host.setObject (i, "dopplerAmount", 1.0f);
        host.setObject (i, "pitchShift", (float) (i % 2 == 0 ? i / 2 + 1 : -(i / 2 + 1)));
        host.setObject (i, "distance", 0.2f + 0.05f * (float) i);
    }
    host.set ("delayTime", 40.0f);
    host.set ("feedback", 0.6f);
    host.set ("filterEnabled", 1.0f);
    host.set ("filterLP", 8000.0f);
    host.set ("filterHP", 80.0f);
    host.set ("airAbsorption", 1.0f);
    host.set ("wobbleEnabled", 1.0f);
    host.set ("wobbleAmount", 60.0f);
}
} // namespace

TEST (RealTime, SteadyBlocksAllocateNothingInEveryRenderPath)
{
    const PathCase cases[] = {
        { "Binaural, head model", 0, 2, 1, 0 },
        { "Binaural, HRTF", 0, 2, 1, 5 },
        { "Stereo", 1, 2, 9, 0 },
        { "7.1.4, VBAP", 12, 12, 5, 0 },
        { "9.1.6, MDAP", 15, 16, 4, 0 },
        { "9.1.6, ambisonic decoding", 15, 16, 0, 0 },
        { "6th order ambisonics", 22, 49, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A build pointed at a folder without the data set cannot take this path; the others still run.
        if (c.hrtfProfile != 0 && EmbeddedResources::get (hrtfProfiles[(size_t) c.hrtfProfile].resourceName).size == 0)
            continue;

        ProcessorHarness host (c.width);
        host->configOutputFormat = c.format;
        host->configAlgorithm = c.algorithm;
        makeEverythingMove (host);
        host.prepare (44100.0, blockSize);

        if (c.hrtfProfile != 0)
        {
            auto& renderer = host->hrtfRenderers[1];
            renderer.prepare (44100.0, blockSize);
            renderer.loadProfile (c.hrtfProfile);
            ASSERT_TRUE (renderer.hasDataSet());
            host->activeHrtfRenderer.store (1, std::memory_order_release);
        }

        const auto input = Signals::noise (2, blockSize, 41, 0.4f);
        juce::AudioBuffer<float> buffer (host.bufferChannels(), blockSize);
        const auto runBlock = [&] {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
            host.processBlock (buffer);
        };

        // Warm-up: the first block of a run, the renderer crossfade, the shifters' start.
        for (int block = 0; block < 16; ++block)
            runBlock();

        AllocationCounter counter;
        for (int block = 0; block < 200; ++block)
            runBlock();
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_TRUE (Signals::allFinite (buffer));
    }
}

// The counter replaces the C allocator, so it also sees what libraries allocate without
// operator new: FFTW's aligned blocks, the C library's own calls, and frees.
TEST (RealTime, TheAllocationCounterSeesEveryHeapCall)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime calls no allocation hook for aligned allocations; their release is
    // still seen.
    constexpr size_t fftwCalls = 1;
#else
    constexpr size_t fftwCalls = 2;
#endif

    AllocationCounter counter;
    void* volatile block = fftwf_malloc (4096);
    fftwf_free (block);
    EXPECT_GE (counter.count(), fftwCalls);

    const auto afterFftw = counter.count();
    char* volatile copy = strdup ("twelve taps");
    std::free (copy);
    EXPECT_EQ (counter.count() - afterFftw, 2u);

    const auto afterC = counter.count();
    void* volatile object = ::operator new (64);
    ::operator delete (object);
    EXPECT_EQ (counter.count() - afterC, 2u);
}
