/*
 * Eight threads ask the cache for FFT orders 3 to 10 at the same moment, and comparing the
 * returned pointers shows that they all share one object per order.
 */
#include "engine/SharedFftCache.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

TEST (SharedFftCache, OneFftPerOrderAcrossThreads)
{
    constexpr int numThreads = 8;
    constexpr int firstOrder = 3;
    constexpr int numOrders = 8;

    std::array<std::array<SharedFftCache::FftPointer, numOrders>, numThreads> results;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            // Holds the threads back until the last one exists; otherwise the early ones could
            // finish before the others ask.
            while (! go.load())
                std::this_thread::yield();

            // Half the threads ask in the opposite order, so that requests for one order collide.
            for (int i = 0; i < numOrders; ++i)
            {
                const auto index = t % 2 == 0 ? i : numOrders - 1 - i;
                // Each thread writes its own row, so the results need no lock and are read after
                // the joins.
                results[(size_t) t][(size_t) index] = SharedFftCache::getFft (firstOrder + index);
            }
        });

    go = true;
    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < numOrders; ++i)
    {
        const auto& fft = results[0][(size_t) i];
        ASSERT_NE (fft, nullptr);
        // Order 3 gives 8 points, order 10 gives 1024.
        EXPECT_EQ (fft->getSize(), 1 << (firstOrder + i));
        EXPECT_EQ (fft, SharedFftCache::getFft (firstOrder + i));

        for (int t = 1; t < numThreads; ++t)
            EXPECT_EQ (results[(size_t) t][(size_t) i], fft) << "order " << firstOrder + i;
    }

    EXPECT_NE (results[0][0], results[0][1]);
}
