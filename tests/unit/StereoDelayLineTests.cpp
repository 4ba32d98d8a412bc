#include "engine/StereoDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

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
