#include "engine/StereoDelayLine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (StereoDelayLine, LengthIsThePowerOfTwoThatHoldsTwentyFourSeconds)
{
    const std::pair<double, int> cases[] = {
        { 22050.0, 1048576 }, { 44100.0, 2097152 }, { 48000.0, 2097152 }, { 96000.0, 4194304 }, { 192000.0, 8388608 },
    };
    for (const auto& [rate, length] : cases)
        EXPECT_EQ (StereoDelayLine::lengthForSampleRate (rate), length) << rate;

    StereoDelayLine line;
    EXPECT_TRUE (line.isEmpty());
    line.prepare (48000.0);
    EXPECT_FALSE (line.isEmpty());
    EXPECT_EQ (line.getLength(), 2097152);
    EXPECT_EQ (line.getWriteIndex(), 0);
    line.release();
    EXPECT_TRUE (line.isEmpty());
}

TEST (StereoDelayLine, AnImpulseComesBackExactlyAtWholePositions)
{
    StereoDelayLine line;
    line.prepare (22050.0);

    line.writeDelayLine (1.0f, -0.5f);
    for (int n = 0; n < 300; ++n)
        line.writeDelayLine (0.0f, 0.0f);

    // The impulse is now 300 samples old.
    for (int position = 1; position < 600; ++position)
    {
        const auto expected = position == 300 ? 1.0f : 0.0f;
        EXPECT_EQ (line.readDelayLineLeft ((float) position), expected) << position;
        EXPECT_EQ (line.readDelayLineRight ((float) position), -0.5f * expected) << position;
        EXPECT_EQ (line.readDelayLineMono ((float) position), 0.25f * expected) << position;
    }
}

TEST (StereoDelayLine, FractionalReadsFollowAQuadraticExactlyAndAcrossTheWrap)
{
    // Catmull-Rom reproduces polynomials up to the second degree, so a quadratic written into the
    // line reads back exactly between its samples; the wrap of the ring must not show.
    StereoDelayLine line;
    line.prepare (22050.0);
    const auto length = line.getLength();

    const auto signal = [] (double age) { return (float) (0.25 + 1.0e-3 * age - 2.0e-6 * age * age); };

    // The newest sample sits just past the wrap, so reads reach back across it.
    const int total = length + 200;
    for (int n = 0; n < total; ++n)
    {
        const auto age = (double) (total - 1 - n);
        line.writeDelayLine (age < 1000.0 ? signal (age) : 0.0f, 0.0f);
    }
    ASSERT_EQ (line.getWriteIndex(), 200);

    for (const auto position : { 3.25f, 150.5f, 199.75f, 200.0f, 200.3f, 201.9f, 512.125f, 990.0f })
        EXPECT_NEAR (line.readDelayLineLeft (position), signal (position), 2.0e-6f) << position;
}

TEST (StereoDelayLine, ReadsAreClampedOffTheWriteAndTheOldestSample)
{
    StereoDelayLine line;
    line.prepare (22050.0);
    EXPECT_EQ (line.clampPosition (0.0f), 1.0f);
    EXPECT_EQ (line.clampPosition (-50.0f), 1.0f);
    EXPECT_EQ (line.clampPosition (1.0e9f), (float) (line.getLength() - 2));
    EXPECT_EQ (line.clampPosition (1234.5f), 1234.5f);
}

TEST (StereoDelayLine, ClearSilencesBothLines)
{
    StereoDelayLine line;
    line.prepare (22050.0);
    for (int n = 0; n < 100; ++n)
        line.writeDelayLine (1.0f, 1.0f);

    line.clear();
    EXPECT_EQ (line.getWriteIndex(), 100);
    for (const auto position : { 1.0f, 50.5f, 99.0f })
        EXPECT_EQ (line.readDelayLineMono (position), 0.0f);
}

TEST (StereoDelayLine, BlockReadsEqualTheSingleReadsOfEachSample)
{
    // Blocks that end just past the wrap, so that chunks cross it; positions whole and fractional,
    // gliding and jumping, down to 1 and up to the block limit. Each read of a block must equal
    // the single read made when its sample was the newest, and the reads made before the block
    // was written those made after it.
    constexpr int numSamples = 300;
    StereoDelayLine line;
    line.prepare (22050.0);
    const auto length = line.getLength();
    const auto limit = line.blockReadLimit (numSamples);

    juce::Random random (7);
    const auto noise = [&] { return 2.0f * random.nextFloat() - 1.0f; };
    for (int n = 0; n < length - 150; ++n)
        line.writeDelayLine (noise(), noise());

    std::vector<float> positions ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = (float) n;
        positions[(size_t) n] = n < 64    ? 1.0f + 0.37f * x
                                : n < 128 ? 5000.0f - 0.81f * x
                                : n < 140 ? (n % 2 == 0 ? 1.0f : limit)
                                : n < 200 ? std::floor (200.0f + 3.0f * x)
                                          : 1.5f * x + 0.125f * (float) (n % 7);
    }
    std::vector<float> ahead ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        ahead[(size_t) n] = std::max (positions[(size_t) n], (float) n + StereoDelayLine::readAheadMargin);

    using Channel = StereoDelayLine::ReadChannel;
    const Channel channels[] = { Channel::left, Channel::right, Channel::mono };
    std::vector<std::vector<float>> single (3), singleAhead (3);
    std::vector<std::vector<float>> readFirst (3, std::vector<float> ((size_t) numSamples));
    for (int c = 0; c < 3; ++c)
        line.readBlockBeforeWriting (channels[c], ahead.data(), readFirst[(size_t) c].data(), numSamples);

    for (int n = 0; n < numSamples; ++n)
    {
        line.writeDelayLine (noise(), noise());
        const auto p = positions[(size_t) n], q = ahead[(size_t) n];
        single[0].push_back (line.readDelayLineLeft (p));
        single[1].push_back (line.readDelayLineRight (p));
        single[2].push_back (line.readDelayLineMono (p));
        singleAhead[0].push_back (line.readDelayLineLeft (q));
        singleAhead[1].push_back (line.readDelayLineRight (q));
        singleAhead[2].push_back (line.readDelayLineMono (q));
    }
    ASSERT_LT (line.getWriteIndex(), numSamples);

    for (int c = 0; c < 3; ++c)
    {
        std::vector<float> block ((size_t) numSamples);
        line.readBlock (channels[c], positions.data(), block.data(), numSamples);
        for (int n = 0; n < numSamples; ++n)
        {
            ASSERT_EQ (block[(size_t) n], single[(size_t) c][(size_t) n]) << "channel " << c << ", sample " << n;
            ASSERT_EQ (readFirst[(size_t) c][(size_t) n], singleAhead[(size_t) c][(size_t) n]) << "channel " << c << ", sample " << n;
        }
    }
}

TEST (StereoDelayLine, BlockReadsMeetTheWrapAtEveryPlaceInAChunk)
{
    // The reads of a block shifted a sample at a time, so that the wrap falls at every place of a
    // chunk, its first and last reads included. Read n of a block read is the single read, after
    // the block, numSamples - 1 - n samples further back (positions in eighths stay exact).
    constexpr int numSamples = 200;
    StereoDelayLine line;
    line.prepare (22050.0);
    juce::Random random (11);
    for (int n = 0; n < line.getLength() + 40; ++n)
        line.writeDelayLine (2.0f * random.nextFloat() - 1.0f, 2.0f * random.nextFloat() - 1.0f);

    using Channel = StereoDelayLine::ReadChannel;
    std::vector<float> positions ((size_t) numSamples), block ((size_t) numSamples);
    for (int shift = 0; shift < 140; ++shift)
    {
        for (int n = 0; n < numSamples; ++n)
            positions[(size_t) n] = 1.0f + (float) shift + 0.125f * (float) ((n * 3) % 8) + (float) (n % 2);

        for (const auto channel : { Channel::left, Channel::right, Channel::mono })
        {
            line.readBlock (channel, positions.data(), block.data(), numSamples);
            for (int n = 0; n < numSamples; ++n)
            {
                const auto p = positions[(size_t) n] + (float) (numSamples - 1 - n);
                const auto single = channel == Channel::left    ? line.readDelayLineLeft (p)
                                    : channel == Channel::right ? line.readDelayLineRight (p)
                                                                : line.readDelayLineMono (p);
                ASSERT_EQ (block[(size_t) n], single) << "shift " << shift << ", sample " << n;
            }
        }
    }
}

TEST (StereoDelayLine, ABlockWriteEqualsItsSampleWritesAcrossTheWrap)
{
    StereoDelayLine bySample, byBlock;
    bySample.prepare (22050.0);
    byBlock.prepare (22050.0);
    const auto length = bySample.getLength();

    std::vector<float> left (300), right (300);
    for (int block = 0; block * 300 < length + 600; ++block)
    {
        for (int n = 0; n < 300; ++n)
        {
            left[(size_t) n] = (float) (block * 300 + n);
            right[(size_t) n] = -left[(size_t) n];
            bySample.writeDelayLine (left[(size_t) n], right[(size_t) n]);
        }
        byBlock.writeBlock (left.data(), right.data(), 300);
        ASSERT_EQ (byBlock.getWriteIndex(), bySample.getWriteIndex());
    }
    for (const auto position : { 1.0f, 299.0f, 300.0f, 1000.0f, (float) length - 2.0f })
    {
        EXPECT_EQ (byBlock.readDelayLineLeft (position), bySample.readDelayLineLeft (position)) << position;
        EXPECT_EQ (byBlock.readDelayLineRight (position), bySample.readDelayLineRight (position)) << position;
    }
}
