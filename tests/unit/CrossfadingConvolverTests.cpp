/*
 * Checks a block convolver that changes its impulse response by crossfading, mostly by comparing
 * it with convolution sums written out directly. A response set after the first one starts a fade:
 * one warm-up block in which the old response still sounds alone, then four blocks with cosine and
 * sine gains. A response set during a fade waits for its end. Several tests read only the last
 * sample of a block, where the gain has reached that block's target.
 */
#include "engine/CrossfadingConvolver.h"

#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// The reference output is as long as the input, so the tail after its end is dropped. Input before
// the first sample counts as silence, through k <= n.
std::vector<float> directConvolution (const std::vector<float>& input, const std::vector<float>& response)
{
    std::vector<float> output (input.size(), 0.0f);
    for (size_t n = 0; n < input.size(); ++n)
    {
        double sum = 0.0;
        for (size_t k = 0; k < response.size() && k <= n; ++k)
            sum += (double) response[k] * input[n - k];
        output[n] = (float) sum;
    }
    return output;
}

// Runs the input through the convolver in calls of the given sizes, cycling through them.
std::vector<float> processInCalls (CrossfadingConvolver& convolver, const std::vector<float>& input, const std::vector<int>& callSizes)
{
    std::vector<float> output (input.size(), 0.0f);
    size_t done = 0;
    for (size_t call = 0; done < input.size(); ++call)
    {
        // The last call is cut to what is left. The size list must not be empty and needs a
        // positive entry, or the loop can't advance.
        const auto count = std::min ((size_t) callSizes[call % callSizes.size()], input.size() - done);
        convolver.process (input.data() + done, output.data() + done, (int) count);
        done += count;
    }
    return output;
}

// The response's own length is also the length the convolver is prepared for.
struct ConvolutionCase
{
    const char* name;
    int blockSize;
    std::vector<float> response;
    std::vector<int> callSizes;
};
} // namespace

TEST (CrossfadingConvolver, FftSizeHoldsTheLinearConvolutionOfAPartition)
{
    struct Case
    {
        int blockSize, responseLength, fftSize;
    };
    // The expected size is the smallest power of two, at least 2, that holds blockSize + min
    // (blockSize, responseLength) - 1 samples. 512 and 200 need 711, so 1024; 480 and 600 need 480
    // + 480 - 1 = 959, so 1024; 512 and 1 need just 512.
    const Case cases[] = {
        { 512, 200, 1024 }, { 512, 513, 1024 }, { 1, 1, 2 }, { 512, 1, 512 },
        // Responses longer than the block are split into block-long partitions.
        { 64, 558, 128 }, { 2048, 2230, 4096 }, { 480, 600, 1024 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (CrossfadingConvolver::chooseFftSize (c.blockSize, c.responseLength), c.fftSize)
            << "block " << c.blockSize << ", response " << c.responseLength;

        // prepare must settle on the same size as the static function.
        CrossfadingConvolver convolver;
        convolver.prepare (c.blockSize, c.responseLength);
        EXPECT_EQ (convolver.getFftSize(), c.fftSize);
    }
}

TEST (CrossfadingConvolver, MatchesDirectConvolution)
{
    // The delay of 150 passes the borders at 64 and 128, and the response of 513 leaves a second
    // partition of a single sample. The last case mixes calls shorter than the block with one of
    // 200, more than three blocks long.
    const ConvolutionCase cases[] = {
        { "unit impulse", 64, TestSignals::impulse (1), { 64 } },
        { "delay within a block", 64, TestSignals::impulse (40, 37), { 64 } },
        { "delay across two block borders", 64, TestSignals::impulse (160, 150), { 64 } },
        { "response longer than the block", 32, TestSignals::noise (200, 7), { 32 } },
        { "response of one block plus one", 512, TestSignals::noise (513, 3), { 512 } },
        { "short and long calls", 64, TestSignals::noise (300, 11), { 17, 64, 3, 200, 64, 1 } },
    };

    // 4000 samples are 62 blocks of 64 and half of another, so the cases with 64-sample calls also
    // end on a short one.
    const auto input = TestSignals::noise (4000, 5);

    for (const auto& c : cases)
    {
        CrossfadingConvolver convolver;
        convolver.prepare (c.blockSize, (int) c.response.size());
        // The first response sounds from the first sample with no fade, otherwise the start of the
        // output would differ from the direct sum.
        convolver.setImpulseResponse (c.response.data(), (int) c.response.size());

        const auto output = processInCalls (convolver, input, c.callSizes);
        const auto expected = directConvolution (input, c.response);

        auto worst = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::abs (output[i] - expected[i]));
        EXPECT_LT (worst, 1.0e-4f) << c.name;
    }
}

TEST (CrossfadingConvolver, CopiesInputWithoutPrepareOrResponseLength)
{
    const auto input = TestSignals::noise (100);
    std::vector<float> output (input.size(), 0.0f);

    CrossfadingConvolver unprepared;
    unprepared.process (input.data(), output.data(), (int) input.size());
    EXPECT_EQ (output, input);

    CrossfadingConvolver emptyResponse;
    emptyResponse.prepare (100, 0);
    // Wiped so that the copy left by the first convolver can't satisfy the second check.
    std::fill (output.begin(), output.end(), 0.0f);
    emptyResponse.process (input.data(), output.data(), (int) input.size());
    EXPECT_EQ (output, input);
}

TEST (CrossfadingConvolver, ClearSilencesResetKeepsResponse)
{
    const auto response = TestSignals::noise (50, 2);
    const auto input = TestSignals::noise (256, 9);
    const auto expected = directConvolution (input, response);

    CrossfadingConvolver convolver;
    convolver.prepare (64, 50);
    convolver.setImpulseResponse (response.data(), 50);
    // Fills the convolver with unrelated signal. If reset kept it, the first 49 samples afterwards
    // would carry its tail.
    processInCalls (convolver, TestSignals::noise (256, 4), { 64 });

    convolver.reset();
    const auto afterReset = processInCalls (convolver, input, { 64 });
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (afterReset[i], expected[i], 1.0e-4f) << i;

    // Clearing drops the response but not the preparation, so the output is exact silence and not
    // the copy of the input that an unprepared convolver gives.
    convolver.clear();
    const auto afterClear = processInCalls (convolver, input, { 64 });
    for (auto sample : afterClear)
        ASSERT_EQ (sample, 0.0f);
}

// Old response: a unit impulse; new one: the same delayed by one sample. With an input that is 1
// on every other sample, the last sample of a block shows one gain alone: the new response's when
// the input is 1 on even samples, the old one's when it is 1 on odd samples.
TEST (CrossfadingConvolver, CrossfadeReachesEqualPowerWeightsAtBlockEnds)
{
    // Must be even, so that the last index, 15, is odd and the one before it even; the two gains
    // are told apart by that parity.
    constexpr int blockSize = 16;
    const auto oldResponse = TestSignals::impulse (2, 0);
    const auto newResponse = TestSignals::impulse (2, 1);

    // Each call starts a fresh convolver, so both runs go through the same fade and their gains
    // can be compared block by block.
    const auto blockEndGains = [&] (int onesAt) {
        CrossfadingConvolver convolver;
        convolver.prepare (blockSize, 2);
        convolver.setImpulseResponse (oldResponse.data(), 2);

        std::vector<float> input (blockSize), output (blockSize);
        for (int i = 0; i < blockSize; ++i)
            input[(size_t) i] = i % 2 == onesAt ? 1.0f : 0.0f;

        convolver.process (input.data(), output.data(), blockSize);
        convolver.setImpulseResponse (newResponse.data(), 2);

        std::vector<float> gains;
        // Seven blocks cover the warm-up, the four fade blocks and two more with the new response
        // alone.
        for (int block = 0; block < 7; ++block)
        {
            convolver.process (input.data(), output.data(), blockSize);
            gains.push_back (output[blockSize - 1]);
        }
        EXPECT_FALSE (convolver.isCrossfading());
        return gains;
    };

    const auto newGains = blockEndGains (0);
    const auto oldGains = blockEndGains (1);

    // Warm-up block, four crossfade blocks, then the new response alone.
    const auto degrees = [] (double d) { return d * TestSignals::pi / 180.0; };
    const double expectedNew[] = { 0.0, std::sin (degrees (22.5)), std::sin (degrees (45.0)), std::sin (degrees (67.5)), 1.0, 1.0, 1.0 };
    for (size_t block = 0; block < 7; ++block)
    {
        EXPECT_NEAR (newGains[block], expectedNew[block], 1.0e-5) << "block " << block;
        // Equal power means the squares of both gains sum to 1, so the old gain follows from the
        // new one: at 45 degrees both are 0.7071.
        EXPECT_NEAR (oldGains[block], std::sqrt (1.0 - expectedNew[block] * expectedNew[block]), 1.0e-5) << "block " << block;
    }
}

TEST (CrossfadingConvolver, NewerPendingResponseReplacesOlderOne)
{
    constexpr int blockSize = 32;
    const auto scaledImpulse = [] (float gain) { return TestSignals::impulse (1, 0, gain); };
    const auto one = scaledImpulse (1.0f), two = scaledImpulse (2.0f), three = scaledImpulse (3.0f), four = scaledImpulse (4.0f);

    CrossfadingConvolver convolver;
    convolver.prepare (blockSize, 1);
    convolver.setImpulseResponse (one.data(), 1);

    // With a constant input of 1 and one-sample responses, the output is simply the sum of the
    // gains times the response heights.
    const std::vector<float> input (blockSize, 1.0f);
    std::vector<float> output (blockSize);
    std::vector<float> blockEnds;
    const auto run = [&] {
        convolver.process (input.data(), output.data(), blockSize);
        blockEnds.push_back (output[blockSize - 1]);
    };

    // Setting a second response starts a fade even though nothing has been processed with the
    // first. The next two arrive while that fade runs, and the later one takes the waiting place.
    convolver.setImpulseResponse (two.data(), 1);
    run();
    convolver.setImpulseResponse (three.data(), 1);
    run();
    convolver.setImpulseResponse (four.data(), 1);
    for (int block = 0; block < 9; ++block)
        run();

    // Each step is a quarter of 90 degrees. Both responses have the same shape, so they add up in
    // phase and the sum overshoots: step 3 from 1 to 2 gives 0.3827 + 1.8478 = 2.2305.
    const auto fade = [] (int step, double from, double to) {
        const auto angle = step * 0.25 * TestSignals::pi / 2.0;
        return std::cos (angle) * from + std::sin (angle) * to;
    };
    // Eleven values for eleven blocks. The 2.0 that opens the second row is the warm-up block of
    // the fade to 4.
    const double expected[] = {
        1.0, fade (1, 1, 2), fade (2, 1, 2), fade (3, 1, 2), fade (4, 1, 2), // 1 to 2
        2.0, fade (1, 2, 4), fade (2, 2, 4), fade (3, 2, 4), fade (4, 2, 4), // 2 to 4; 3 never sounds
        4.0,
    };

    ASSERT_EQ (blockEnds.size(), std::size (expected));
    for (size_t block = 0; block < blockEnds.size(); ++block)
        EXPECT_NEAR (blockEnds[block], expected[block], 1.0e-5) << "block " << block;
}

TEST (CrossfadingConvolver, ProcessingAllocatesNothing)
{
    constexpr int blockSize = 64;
    const auto first = TestSignals::noise (100, 1);
    const auto second = TestSignals::noise (100, 2);
    const auto input = TestSignals::noise (3 * blockSize, 3);
    std::vector<float> output (input.size());

    CrossfadingConvolver convolver;
    convolver.prepare (blockSize, 100);
    convolver.setImpulseResponse (first.data(), 100);

    // Created after prepare and the first response, because setting up may allocate; from here on
    // nothing may.
    AllocationCounter allocations;
    for (int block = 0; block < 20; ++block)
    {
        // A new response before every call makes many arrive during a running fade, so the waiting
        // path is covered too. Every third call is three blocks long.
        convolver.setImpulseResponse ((block % 2 == 0 ? second : first).data(), 100);
        convolver.process (input.data(), output.data(), block % 3 == 0 ? 3 * blockSize : blockSize);
    }
    convolver.reset();
    convolver.clear();
    EXPECT_EQ (allocations.count(), 0u);
}

// Responses several blocks long, partitioned, changed while the signal runs, in calls shorter than
// the block as well as whole ones, on two channels at once. Every response hears the input from
// its load on (as a convolver whose tail starts empty); a change crossfades from the block after
// the warm-up with the equal-power gains gliding linearly within each block, and a change that
// arrives during a crossfade loads when it ends.
TEST (CrossfadingConvolver, ChangingLongResponsesMatchDirectConvolutionsFromTheirLoad)
{
    constexpr int blockSize = 32;
    constexpr int length = 200; // seven partitions
    constexpr int numChannels = 2;

    struct Case
    {
        const char* name;
        std::vector<int> callSizes;
    };
    const Case cases[] = {
        { "whole blocks", { 32 } },
        { "short calls", { 32, 17, 32, 5, 32, 31 } },
        { "one-sample calls among blocks", { 1, 32, 32, 1, 1, 32 } },
    };

    // Per channel: the first response, a change in block 4, and one set during that crossfade.
    std::vector<std::vector<std::vector<float>>> responses (3);
    // The seeds run from 20 to 25, one for each response and channel, so a mix-up of channels or
    // responses changes the output.
    for (size_t r = 0; r < responses.size(); ++r)
        for (int c = 0; c < numChannels; ++c)
            responses[r].push_back (TestSignals::noise (length, (std::uint32_t) (20 + 2 * r + (size_t) c)));

    const auto input = TestSignals::noise (40 * blockSize, 9);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        CrossfadingConvolver convolver;
        convolver.prepare (blockSize, length, numChannels);

        // Loads one response for both channels in a single call, so they fade together.
        const auto setResponse = [&] (size_t r) {
            const float* pair[] = { responses[r][0].data(), responses[r][1].data() };
            convolver.setImpulseResponses (pair, length);
        };

        // The expected output: which response sounds, from where, with which gain, per sample.
        struct Loaded
        {
            size_t response;
            size_t start;
        };
        const auto convolve = [&] (const Loaded& loaded, int channel, size_t n) {
            double sum = 0.0;
            const auto& h = responses[loaded.response][(size_t) channel];
            // k <= n has to be tested before n - k, which would wrap around as an unsigned value.
            // The last condition leaves out input from before the response was loaded.
            for (size_t k = 0; k < h.size() && k <= n && n - k >= loaded.start; ++k)
                sum += (double) h[k] * input[n - k];
            return sum;
        };

        setResponse (0);
        // From here a small model of the convolver runs beside it and predicts what each sample
        // should be.
        Loaded active { 0, 0 }, incoming { 0, 0 };
        bool pending = false;
        int fadeBlock = -1; // -1 steady, 0 warm-up, 1..4 crossfade blocks
        // Gains reached at the end of the previous call, from which the next glide starts.
        double oldPrevious = 1.0, newPrevious = 0.0;

        std::vector<std::vector<float>> outputs (numChannels, std::vector<float> (input.size()));
        auto worst = 0.0;
        size_t done = 0;
        for (size_t call = 0; done < input.size(); ++call)
        {
            const auto count = std::min ((size_t) testCase.callSizes[call % testCase.callSizes.size()], input.size() - done);
            // Call 4 finds the convolver steady and starts a fade. By call 7 that fade is in its
            // third block, so the response has to wait. The model counts calls, not samples, so
            // even a one-sample call is a whole fade step.
            if (call == 4 || call == 7)
            {
                const auto r = call == 4 ? 1u : 2u;
                if (fadeBlock < 0)
                {
                    // The incoming response hears input from the start of this call, the warm-up
                    // included.
                    incoming = { r, done };
                    fadeBlock = 0;
                }
                else
                    pending = true;
                setResponse (r);
            }

            float* channelOutputs[] = { outputs[0].data() + done, outputs[1].data() + done };
            convolver.process (input.data() + done, channelOutputs, (int) count);

            // Steps of 22.5 degrees; in the warm-up the angle goes unused because the old response
            // sounds alone.
            const auto angle = fadeBlock > 0 ? fadeBlock * 0.25 * TestSignals::pi / 2.0 : 0.0;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < numChannels; ++c)
                {
                    const auto n = done + i;
                    auto expected = convolve (active, c, n);
                    if (fadeBlock > 0)
                    {
                        // Reaches 1 on the last sample of the call. In the first fade block of 32
                        // samples the new gain starts at 0.3827 / 32 = 0.012 and ends at 0.3827; a
                        // one-sample call goes straight to its target.
                        const auto step = (double) (i + 1) / (double) count;
                        const auto oldGain = oldPrevious + (std::cos (angle) - oldPrevious) * step;
                        const auto newGain = newPrevious + (std::sin (angle) - newPrevious) * step;
                        expected = oldGain * expected + newGain * convolve (incoming, c, n);
                    }
                    worst = std::max (worst, std::abs (outputs[(size_t) c][n] - expected));
                }

            done += count;
            if (fadeBlock > 0)
            {
                oldPrevious = std::cos (angle);
                newPrevious = std::sin (angle);
            }
            // The increment runs only while a fade is on, so the steady state stays at -1. With
            // four fade blocks the switch comes after the fifth call, warm-up included.
            if (fadeBlock >= 0 && ++fadeBlock > CrossfadingConvolver::crossfadeBlocks)
            {
                // The start stays with the response. In whole blocks it takes over 160 samples
                // after loading, while its 200 taps aren't yet filled, so the sum must go on
                // leaving out the earlier input.
                active = incoming;
                fadeBlock = -1;
                oldPrevious = 1.0;
                newPrevious = 0.0;
                if (std::exchange (pending, false))
                {
                    // The waiting response is loaded only now, so it hears input from the next
                    // call on, not from the call in which it was set.
                    incoming = { 2, done };
                    fadeBlock = 0;
                }
            }
        }

        EXPECT_FALSE (convolver.isCrossfading());
        // Shows that the model itself went through both changes; without that the error below
        // could be small with the second fade never tested.
        EXPECT_EQ (active.response, 2u) << "the waiting response was loaded";
        EXPECT_LT (worst, 1.0e-4);
    }
}
