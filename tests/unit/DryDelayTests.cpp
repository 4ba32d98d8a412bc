/*
 * Sends a rising ramp and its negative through the delay, so that each output value tells which
 * input sample it came from and a swapped side shows up.
 */
#include "engine/DryDelay.h"

#include <gtest/gtest.h>

#include <vector>

TEST (DryDelay, DelaysBothSidesByExactly2048SamplesWhateverTheBlocks)
{
    DryDelay delay;
    delay.reset();

    const int total = 6000;
    std::vector<float> left (total), right (total), outLeft (total), outRight (total);
    for (int n = 0; n < total; ++n)
    {
        left[(size_t) n] = (float) (n + 1);
        right[(size_t) n] = -(float) (n + 1);
    }

    int start = 0;
    for (const int blockSize : { 1, 17, 512, 2047, 2048, 3000 })
    {
        // The first five blocks take 4625 samples, so the last one is cut from 3000 to 1375.
        const auto count = std::min (blockSize, total - start);
        delay.process (left.data() + start, right.data() + start, outLeft.data() + start, outRight.data() + start, count);
        start += count;
    }
    ASSERT_EQ (start, total);

    for (int n = 0; n < total; ++n)
    {
        const auto expected = n < DryDelay::delaySamples ? 0.0f : (float) (n - DryDelay::delaySamples + 1);
        ASSERT_EQ (outLeft[(size_t) n], expected) << n;
        ASSERT_EQ (outRight[(size_t) n], -expected) << n;
    }
}
