#include "engine/FftBuffer.h"
#include "engine/RealFft.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The bins 0 .. N/2 of the plain DFT sum, in double precision.
std::vector<std::complex<double>> directDft (const FftBuffer& time)
{
    const auto n = (int) time.size();
    std::vector<std::complex<double>> bins ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        for (int i = 0; i < n; ++i)
            bins[(size_t) k] += (double) time[(size_t) i] * std::polar (1.0, -2.0 * M_PI * k * i / n);
    return bins;
}

FftBuffer randomSignal (int size, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    FftBuffer signal ((size_t) size);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = distribution (generator);
    return signal;
}
} // namespace

// Forward against the DFT sum, inverse back to N times the signal, for sizes from 2 to those the
// pitch shifter and the convolvers use; neither direction allocates.
TEST (RealFft, MatchesDirectDftBothWaysWithoutAllocating)
{
    for (const auto order : { 1, 2, 5, 7, 10, 11 })
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        const RealFft fft (order);
        const auto size = fft.getSize();
        ASSERT_EQ (size, 1 << order);
        ASSERT_EQ (fft.getNumBins(), size / 2 + 1);

        const auto signal = randomSignal (size, (unsigned) order);
        FftBuffer spectrum ((size_t) size + 2);
        FftBuffer result ((size_t) size);

        {
            AllocationCounter allocations;
            fft.forward (signal.data(), spectrum.data());
            EXPECT_EQ (allocations.count(), 0u);
        }

        const auto expected = directDft (signal);
        // Rounding of a float FFT grows with log N; the bins grow with sqrt N.
        const auto tolerance = 1.0e-5 * std::sqrt ((double) size) * order;
        for (int k = 0; k <= size / 2; ++k)
        {
            EXPECT_NEAR (spectrum[(size_t) (2 * k)], expected[(size_t) k].real(), tolerance) << "bin " << k;
            EXPECT_NEAR (spectrum[(size_t) (2 * k + 1)], expected[(size_t) k].imag(), tolerance) << "bin " << k;
        }

        {
            AllocationCounter allocations;
            fft.inverse (spectrum.data(), result.data());
            EXPECT_EQ (allocations.count(), 0u);
        }

        for (int i = 0; i < size; ++i)
            EXPECT_NEAR (result[(size_t) i] / (float) size, signal[(size_t) i], 1.0e-6 * order) << "sample " << i;
    }
}

// FFTW's planner is not thread-safe: FFTs planned and destroyed on several threads at once must
// all come out right.
TEST (RealFft, PlansOnSeveralThreadsAtOnce)
{
    constexpr int numThreads = 6;
    constexpr int order = 6;
    std::vector<double> errors (numThreads, 0.0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&errors, t] {
            for (int round = 0; round < 4; ++round)
            {
                // A different size per thread and round, so that the planner really plans.
                const auto fft = std::make_unique<RealFft> (order + (t + round) % 4);
                const auto signal = randomSignal (fft->getSize(), (unsigned) t);
                FftBuffer spectrum ((size_t) fft->getSize() + 2);
                FftBuffer result ((size_t) fft->getSize());
                fft->forward (signal.data(), spectrum.data());
                fft->inverse (spectrum.data(), result.data());
                for (size_t i = 0; i < signal.size(); ++i)
                    errors[(size_t) t] = std::max (errors[(size_t) t],
                                                   (double) std::abs (result[i] / (float) fft->getSize() - signal[i]));
            }
        });

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
        EXPECT_LT (errors[(size_t) t], 1.0e-5) << "thread " << t;
}

TEST (FftBuffer, IsAlignedZeroedAndMovable)
{
    for (const auto count : { 1, 3, 17, 1026 })
    {
        FftBuffer buffer ((size_t) count);
        ASSERT_EQ (buffer.size(), (size_t) count);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.data()) % RealFft::bufferAlignment, 0u);
        for (size_t i = 0; i < buffer.size(); ++i)
            EXPECT_EQ (buffer[i], 0.0f);

        buffer[0] = 1.0f;
        auto* const samples = buffer.data();
        FftBuffer moved (std::move (buffer));
        EXPECT_EQ (moved.data(), samples);
        EXPECT_EQ (moved[0], 1.0f);
        EXPECT_EQ (buffer.size(), 0u);

        moved.assign ((size_t) count);
        EXPECT_EQ (moved[0], 0.0f) << "assign zeroes";
    }
}
