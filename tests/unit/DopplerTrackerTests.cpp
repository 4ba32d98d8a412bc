/*
 * Checks the Doppler pitch of moving objects against range and pitch formulas worked out
 * separately. A typical test seeds a tap with a starting position, then for each block hands the
 * new position to update, which turns the change of range into a velocity and a target pitch, and
 * calls smoothPitch, which glides the pitch towards that target. The pitches then go through
 * readRate, and TrajectoryRun sums those rates along whole trajectories to show that the read
 * position does not wander off. The last test feeds positionTaps plain arrays and needs none of
 * this state.
 */
#include "engine/DopplerTracker.h"
#include "engine/TrajectoryEngine.h"
#include "engine/TrajectoryShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float degreesToRadians = 0.017453292f;

// Range to the listening point 2.5 m to the left, written out independently of the tracker.
double oracleRange (double azimuthRad, double elevationRad, double distance)
{
    // A distance of 1 is 10 m. Positive x points left and y to the front, so azimuth pi/2 at
    // distance 0.25 lands exactly on the listening point.
    const auto metres = 10.0 * distance;
    const auto x = metres * std::cos (elevationRad) * std::sin (azimuthRad) - 2.5;
    const auto y = metres * std::cos (elevationRad) * std::cos (azimuthRad);
    const auto z = metres * std::sin (elevationRad);
    return std::sqrt (x * x + y * y + z * z);
}

double oracleTargetPitch (double velocity, double amount)
{
    // Positive velocity means receding and gives a negative pitch: 17.5 m/s at amount 1 is 12 log2
    // (343 / 360.5), about -0.861 semitones. The divisor must stay positive; the velocities passed
    // in here keep it at 293 or more.
    return 12.0 * std::log2 (343.0 / (343.0 + amount * velocity));
}

// The read rate of a block whose pitch does not change.
float steadyRate (float semitones)
{
    return DopplerTracker::readRate (semitones, semitones, 0.0f);
}

float cents (float ratio)
{
    // An octave is 1200 cents and a semitone 100, so a ratio of 2 gives 1200. The ratio must be
    // above 0.
    return 1200.0f * std::log2 (ratio);
}

// Drives one object along a trajectory around (0, 0, 0.5) block by block and integrates the tap
// reader's drift per sample, gliding the pitch across each block as the tap reader does.
struct TrajectoryRun
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480; // 100 blocks per second

    explicit TrajectoryRun (int shapeToRun)
        : shape (shapeToRun),
          start (TrajectoryEngine::evaluateShape (shape, 0.0f, 0.0f, 0.0f, 0.5f, true))
    {
        engine.resetTap (0, 0.0f, 0.0f, 0.5f);
        // The tracker is seeded with the shape's own starting point, so the first block measures a
        // small step along the path and not a jump from the centre.
        tracker.resetTap (0, start.azimuth * degreesToRadians, start.elevation * degreesToRadians, start.distance);
    }

    // Moving along the shape, or standing at the shape's starting point.
    void runBlocks (float speed, int blocks, bool moving = true)
    {
        constexpr auto seconds = static_cast<float> (blockSize / sampleRate);

        for (int b = 0; b < blocks; ++b)
        {
            // When not moving, the position stays at the start and the engine is left alone, so
            // the tracker sees the object parked there.
            auto position = start;

            if (moving)
            {
                MotionInput input;
                input.shape = shape;
                input.speed = speed;
                engine.advance (0, input, seconds);
                position = engine.getCurrentPosition (0);
            }

            tracker.update (0, position.azimuth * degreesToRadians, position.elevation * degreesToRadians, position.distance, 1.0f, seconds);
            tracker.smoothPitch (0);

            // Read after smoothPitch, so that the two values are the pitch at the start and at the
            // end of this block.
            const auto begin = tracker.blockStartPitch[0];
            const auto end = tracker.pitch[0];

            // A rate of 1.01 takes 0.01 off the drift per sample. The fraction runs from 0 to
            // 479/480 and leaves out 1, which is where the next block begins.
            for (int n = 0; n < blockSize; ++n)
                drift += 1.0f - DopplerTracker::readRate (begin, end, static_cast<float> (n) / blockSize);

            largestDrift = std::max (largestDrift, std::abs (drift));
        }
    }

    // Must stay declared before start, whose initialiser reads it: members are initialised in the
    // order of declaration.
    int shape;
    TrajectoryEngine::ShapePosition start;
    TrajectoryEngine engine;
    DopplerTracker tracker;
    double drift = 0.0;
    double largestDrift = 0.0;
};
} // namespace

TEST (DopplerTracker, StillObjectOrZeroAmountHasNoPitch)
{
    DopplerTracker tracker;
    tracker.resetTap (2, 0.3f, 0.1f, 0.6f);

    for (int block = 0; block < 50; ++block)
    {
        tracker.update (2, 0.3f, 0.1f, 0.6f, 1.0f, 0.01f);
        tracker.smoothPitch (2);
    }

    // The exact comparisons with 0 and 1 are deliberate: an unmoved object must give no residue at
    // all, not merely a small one.
    EXPECT_FALSE (tracker.moved[2]);
    EXPECT_EQ (tracker.targetPitch[2], 0.0f);
    EXPECT_EQ (tracker.pitch[2], 0.0f);
    EXPECT_EQ (steadyRate (tracker.pitch[2]), 1.0f);

    // Moving with amount 0: the velocity is forgotten at once.
    tracker.update (2, 0.3f, 0.1f, 0.9f, 1.0f, 0.01f);
    EXPECT_NE (tracker.radialVelocity[2], 0.0f);
    // The object moves here too, from 0.9 to 0.5, so moved stays true while velocity and target
    // are exactly 0.
    tracker.update (2, 0.3f, 0.1f, 0.5f, 0.0f, 0.01f);
    EXPECT_TRUE (tracker.moved[2]);
    EXPECT_EQ (tracker.radialVelocity[2], 0.0f);
    EXPECT_EQ (tracker.targetPitch[2], 0.0f);
}

TEST (DopplerTracker, ApproachRaisesAndRecessionLowersThePitch)
{
    struct Case
    {
        float fromDistance, toDistance, azimuthRad, amount;
    };

    const Case cases[] = {
        { 0.6f, 0.5f, 0.0f, 1.0f },  // approaching from the front
        { 0.5f, 0.6f, 0.0f, 1.0f },  // receding to the front
        { 0.5f, 0.4f, 1.2f, 0.5f },  // approaching on the left, half Doppler
        { 0.4f, 0.5f, -2.0f, 0.25f }, // receding behind on the right
        { 0.0f, 1.0f, 0.0f, 1.0f },  // a jump, beyond the velocity limit
    };

    constexpr float seconds = 512.0f / 48000.0f;

    for (const auto& c : cases)
    {
        DopplerTracker tracker;
        tracker.resetTap (0, c.azimuthRad, 0.0f, c.fromDistance);
        tracker.update (0, c.azimuthRad, 0.0f, c.toDistance, c.amount, seconds);

        const auto rangeChange = oracleRange (c.azimuthRad, 0.0, c.toDistance) - oracleRange (c.azimuthRad, 0.0, c.fromDistance);
        // The velocity starts at 0 and takes 35 % of the clamped raw value in one update. From 0.6
        // to 0.5 straight ahead the range shrinks from 6.5 m to about 5.59 m in 10.7 ms, about -85
        // m/s, which is clamped to -50 and gives -17.5.
        const auto velocity = 0.35 * std::clamp (rangeChange / seconds, -50.0, 50.0);
        EXPECT_NEAR (tracker.radialVelocity[0], velocity, 1.0e-3);
        EXPECT_NEAR (tracker.targetPitch[0], oracleTargetPitch (velocity, c.amount), 1.0e-4);
        // A shrinking range must raise the pitch. The same sign is checked again below after
        // smoothing and in the read rate.
        EXPECT_EQ (tracker.targetPitch[0] > 0.0f, rangeChange < 0.0) << c.fromDistance << " -> " << c.toDistance;

        tracker.smoothPitch (0);
        EXPECT_EQ (tracker.pitch[0] > 0.0f, rangeChange < 0.0);
        EXPECT_EQ (steadyRate (tracker.pitch[0]) > 1.0f, rangeChange < 0.0);
    }

    // The jump from 0 to 1 in one 512-sample block: 50 m/s, smoothed to 17.5 m/s.
    DopplerTracker tracker;
    tracker.resetTap (0, 0.0f, 0.0f, 0.0f);
    tracker.update (0, 0.0f, 0.0f, 1.0f, 1.0f, seconds);
    EXPECT_NEAR (tracker.radialVelocity[0], 17.5f, 1.0e-4f);
    EXPECT_NEAR (tracker.targetPitch[0], -0.8614f, 1.0e-3f);
}

TEST (DopplerTracker, SteadyMotionAtTheVelocityLimitSettles)
{
    // 0.2 of distance per 10 ms block straight ahead is 200 m/s, clamped to 50.
    for (const auto approaching : { true, false })
    {
        DopplerTracker tracker;
        // Coming closer from 100, 200 steps of 0.2 end at about 60, so the object never passes the
        // listening point and the velocity keeps its sign.
        auto distance = approaching ? 100.0f : 0.5f;
        tracker.resetTap (0, 0.0f, 0.0f, distance);

        for (int block = 0; block < 200; ++block)
        {
            distance += approaching ? -0.2f : 0.2f;
            tracker.update (0, 0.0f, 0.0f, distance, 1.0f, 0.01f);
            tracker.smoothPitch (0);
        }

        // About +2.73 semitones when approaching and -2.36 when receding: equal speeds do not give
        // equal intervals.
        const auto expected = static_cast<float> (oracleTargetPitch (approaching ? -50.0 : 50.0, 1.0));
        EXPECT_NEAR (tracker.targetPitch[0], expected, 1.0e-3f);
        EXPECT_NEAR (tracker.pitch[0], expected, 1.0e-3f);
    }
}

TEST (DopplerTracker, TargetPitchIsClampedToAnOctave)
{
    struct Case
    {
        float amount;
        bool approaching;
        float expected;
    };

    // Amounts beyond 1 (never set by the knob) reach the clamp: c = 43 m/s, 843 m/s, and below 1.
    const Case cases[] = { { 6.0f, true, 12.0f }, { 10.0f, false, -12.0f }, { 10.0f, true, -12.0f } };

    for (const auto& c : cases)
    {
        DopplerTracker tracker;
        auto distance = c.approaching ? 100.0f : 0.5f;
        tracker.resetTap (0, 0.0f, 0.0f, distance);

        for (int block = 0; block < 300; ++block)
        {
            distance += c.approaching ? -0.2f : 0.2f;
            tracker.update (0, 0.0f, 0.0f, distance, c.amount, 0.01f);
            tracker.smoothPitch (0);
            // Checked in every block because a NaN that once enters the recursive smoothing stays
            // in it.
            ASSERT_TRUE (std::isfinite (tracker.pitch[0]));
        }

        EXPECT_FLOAT_EQ (tracker.targetPitch[0], c.expected) << "amount " << c.amount;
        EXPECT_NEAR (tracker.pitch[0], c.expected, 1.0e-3f);

        const auto rate = steadyRate (tracker.pitch[0]);
        EXPECT_TRUE (std::isfinite (rate));
        // Zero is allowed: an octave down corresponds to 343 m/s, where the rate 1 - v / 343 is
        // exactly 0. Below that the tap would be read backwards.
        EXPECT_GE (rate, 0.0f);
    }
}

TEST (DopplerTracker, StoppingDecaysTheVelocityAndGlidesThePitchBackToZero)
{
    DopplerTracker tracker;
    tracker.resetTap (0, 0.0f, 0.0f, 0.5f);
    tracker.update (0, 0.0f, 0.0f, 0.55f, 1.0f, 0.01f);
    tracker.smoothPitch (0);

    auto velocity = tracker.radialVelocity[0];
    auto previousPitch = std::abs (tracker.pitch[0]);
    auto peak = previousPitch;
    auto blocks = 0;

    // The velocity has to become exactly 0, not just small. The limit of 100 blocks ends the loop
    // if it never does.
    while (tracker.radialVelocity[0] != 0.0f && blocks < 100)
    {
        tracker.update (0, 0.0f, 0.0f, 0.55f, 1.0f, 0.01f);
        tracker.smoothPitch (0);
        ++blocks;

        if (tracker.radialVelocity[0] != 0.0f)
        {
            // Without movement the raw velocity is 0, so 65 % of the old value is left after each
            // block. The block that snaps to 0 is left out of this check.
            velocity *= 0.65f;
            ASSERT_NEAR (tracker.radialVelocity[0], velocity, 1.0e-6f * std::abs (velocity) + 1.0e-9f);
        }

        peak = std::max (peak, std::abs (tracker.pitch[0]));
    }

    EXPECT_EQ (tracker.radialVelocity[0], 0.0f);
    EXPECT_EQ (tracker.targetPitch[0], 0.0f);
    EXPECT_LE (blocks, 45);

    for (int block = 0; block < 200; ++block)
    {
        tracker.update (0, 0.0f, 0.0f, 0.55f, 1.0f, 0.01f);
        tracker.smoothPitch (0);
    }

    // The pitch still grows after the stop, since the two 15 % stages let only 0.15 * 0.15 = 2.25
    // % of the target through in the first block.
    EXPECT_GT (peak, previousPitch);
    EXPECT_LT (std::abs (tracker.pitch[0]), 1.0e-6f);
}

TEST (DopplerTracker, ListeningPointLiesTwoAndAHalfMetresToTheLeft)
{
    // At azimuth pi/2 and 2.5 m the object sits on the listening point, so the range is 0; at
    // distance 0 the whole 2.5 m offset is left.
    EXPECT_NEAR (DopplerTracker::rangeMetres (1.5707964f, 0.0f, 0.25f), 0.0f, 1.0e-5f);
    EXPECT_NEAR (DopplerTracker::rangeMetres (0.0f, 0.0f, 0.0f), 2.5f, 1.0e-6f);

    for (const auto az : { -2.5f, -1.0f, 0.0f, 0.7f, 3.0f })
        for (const auto el : { -1.2f, 0.0f, 0.4f })
            EXPECT_NEAR (DopplerTracker::rangeMetres (az, el, 0.8f), oracleRange (az, el, 0.8), 1.0e-5);
}

TEST (DopplerTracker, ResetsForgetEverything)
{
    DopplerTracker tracker;
    tracker.update (4, 0.5f, 0.0f, 0.9f, 1.0f, 0.01f);
    tracker.smoothPitch (4);
    tracker.smoothPitch (4);
    ASSERT_NE (tracker.pitch[4], 0.0f);

    tracker.resetTap (4, 0.5f, 0.2f, 0.9f);
    // The elevation differs from the 0 used before, which shows that the reset takes over the new
    // position.
    EXPECT_EQ (tracker.previousElevation[4], 0.2f);
    EXPECT_EQ (tracker.radialVelocity[4], 0.0f);
    EXPECT_EQ (tracker.pitch[4], 0.0f);
    EXPECT_EQ (tracker.pitchStage1[4], 0.0f);
    EXPECT_FALSE (tracker.moved[4]);

    // The smoothing restarts from zero, not from hidden state.
    tracker.smoothPitch (4);
    EXPECT_EQ (tracker.pitch[4], 0.0f);

    tracker.update (4, 0.5f, 0.2f, 0.5f, 1.0f, 0.01f);
    tracker.clearTarget (4);
    EXPECT_EQ (tracker.targetPitch[4], 0.0f);

    tracker.reset();
    EXPECT_EQ (tracker.previousDistance[4], 0.5f);
    EXPECT_EQ (tracker.previousAzimuth[4], 0.0f);
    EXPECT_EQ (tracker.radialVelocity[4], 0.0f);
}

// The tap reader's read rate stays within a few cents of the pitch that the velocity gives,
// 12 log2 (343 / (343 + a·v)), smoothed in semitones through two 15 % stages.
TEST (DopplerTracker, ReadRatePitchStaysCloseToTheDopplerFormulaOnAnOrbit)
{
    TrajectoryEngine engine;
    DopplerTracker tracker;
    engine.resetTap (0, 0.0f, 0.0f, 0.5f);
    tracker.resetTap (0, 0.0f, 0.0f, 0.5f);

    constexpr float seconds = 0.01f;
    auto stage1 = 0.0, smoothed = 0.0;
    auto largestDifference = 0.0f, largestPitch = 0.0f;

    for (int block = 0; block < 500; ++block)
    {
        MotionInput input;
        input.shape = TrajectoryShape::orbit;
        input.speed = 1.0f;
        engine.advance (0, input, seconds);
        const auto p = engine.getCurrentPosition (0);
        tracker.update (0, p.azimuth * degreesToRadians, p.elevation * degreesToRadians, p.distance, 1.0f, seconds);
        tracker.smoothPitch (0);

        // The second stage uses the first stage's value of the same block. Swapping these two
        // lines would delay the reference by one block.
        stage1 += 0.15 * (tracker.targetPitch[0] - stage1);
        smoothed += 0.15 * (stage1 - smoothed);

        largestPitch = std::max (largestPitch, std::abs (tracker.pitch[0]));
        largestDifference = std::max (largestDifference, std::abs (cents (steadyRate (tracker.pitch[0])) - 100.0f * (float) smoothed));
    }

    // Makes sure the orbit really bends the pitch; with a pitch near 0 the comparison below would
    // pass trivially.
    EXPECT_GT (largestPitch, 0.3f);
    EXPECT_LT (largestDifference, 5.0f);
}

TEST (DopplerTracker, ReadRateStaysNearTheDopplerRatio)
{
    struct Case
    {
        float velocity;
        float largestCents;
    };

    // With x = v / 343 the rate is 1 - x and the Doppler ratio 1 / (1 + x), so they differ by the
    // factor 1 - x², the same for both signs. At 50 m/s that is about 37 cents, at 15 m/s about
    // 3.3.
    const Case cases[] = { { 5.0f, 0.4f }, { -15.0f, 3.5f }, { 15.0f, 3.5f }, { 50.0f, 38.0f }, { -50.0f, 38.0f } };

    for (const auto& c : cases)
    {
        const auto semitones = static_cast<float> (oracleTargetPitch (c.velocity, 1.0));
        const auto rate = steadyRate (semitones);
        EXPECT_NEAR (rate, 1.0f - c.velocity / 343.0f, 1.0e-6f) << "linear in the velocity at " << c.velocity;
        EXPECT_LT (std::abs (cents (rate) - 100.0f * semitones), c.largestCents) << c.velocity << " m/s";
    }

    // Across a block the rate moves linearly in the velocity from the start's to the end's.
    const auto start = static_cast<float> (oracleTargetPitch (10.0, 1.0));
    const auto end = static_cast<float> (oracleTargetPitch (-20.0, 1.0));
    EXPECT_NEAR (DopplerTracker::readRate (start, end, 0.0f), 1.0f - 10.0f / 343.0f, 1.0e-6f);
    // Halfway between 10 and -20 m/s is -5 m/s. Halfway in semitones would give about 1.0156
    // instead of 1.0146.
    EXPECT_NEAR (DopplerTracker::readRate (start, end, 0.5f), 1.0f + 5.0f / 343.0f, 1.0e-6f);
    EXPECT_NEAR (DopplerTracker::readRate (start, end, 1.0f), 1.0f + 20.0f / 343.0f, 1.0e-6f);
}

// A tap's drift is the sum of (1 - readRate) over the samples; it follows the range to the
// listening point and so comes back whenever the object comes back.
TEST (DopplerTracker, DriftReturnsAfterManyPeriods)
{
    struct Case
    {
        int shape;
        float speed;
        int periods;
    };

    const Case cases[] = {
        { TrajectoryShape::orbit, 1.0f, 100 },
        { TrajectoryShape::orbit, 2.0f, 200 },
        { TrajectoryShape::circle, 0.5f, 40 },
        { TrajectoryShape::figureEight, 1.0f, 60 },
        { TrajectoryShape::heart, 0.25f, 20 },
    };

    for (const auto& c : cases)
    {
        TrajectoryRun run (c.shape);
        // A period lasts 1 / speed seconds at 100 blocks per second: 50 blocks at speed 2, 400 at
        // speed 0.25.
        const auto blocksPerPeriod = static_cast<int> (std::lround (100.0f / c.speed));

        run.runBlocks (c.speed, blocksPerPeriod);
        // The reference is taken after one period because the smoothing starts from rest and lags
        // behind during the first one.
        const auto afterFirstPeriod = run.drift;

        for (int period = 2; period <= c.periods; ++period)
        {
            run.runBlocks (c.speed, blocksPerPeriod);
            // A mean rate error of one millionth would add up to about 4.8 samples over 100 orbits
            // of 48000 samples, and so break the tolerance of 2.
            ASSERT_NEAR (run.drift, afterFirstPeriod, 2.0) << "shape " << c.shape << ", period " << period;
        }

        // Stopped where it started: once the smoothing has settled the drift is back at zero.
        run.runBlocks (c.speed, 300, false);
        EXPECT_NEAR (run.drift, 0.0, 0.5) << "shape " << c.shape;
        // Rules out a drift that returns to zero only because it never left it.
        EXPECT_GT (run.largestDrift, 50.0) << "shape " << c.shape;
    }
}

TEST (DopplerTracker, TapPositionsAreEachTapsRunningDriftOnItsMultipleOfTheDelay)
{
    // Block lengths with and without a remainder of four; rates on both sides of 1 and delays
    // that push the far taps against the limit and the near ones against 1.
    for (const auto numSamples : { 1, 7, 64, 515 })
    {
        DopplerTracker::TapValues drift {}, rateStart {}, rateEnd {};
        for (int i = 0; i < DopplerTracker::numTaps; ++i)
        {
            drift[(size_t) i] = 0.5f * (float) (i - 6);
            rateStart[(size_t) i] = 1.0f + 0.003f * (float) (i - 5);
            rateEnd[(size_t) i] = 1.0f - 0.002f * (float) (i - 4);
        }
        std::vector<float> delays ((size_t) numSamples);
        for (int n = 0; n < numSamples; ++n)
            delays[(size_t) n] = n % 50 < 10 ? 0.0f : 300.0f + 2.5f * (float) n;
        // At sample 514 the delay is 1585, so the second tap would already stand at 3170 and is
        // held at 3000.
        const auto limit = 3000.0f;

        // Copied before the call, because positionTaps advances drift in place.
        auto expectedDrift = drift;
        std::vector<float> rows ((size_t) (DopplerTracker::numTaps * numSamples));
        DopplerTracker::positionTaps (drift, rateStart, rateEnd, delays.data(), limit, rows.data(), numSamples);

        for (int i = 0; i < DopplerTracker::numTaps; ++i)
        {
            auto& d = expectedDrift[(size_t) i];
            for (int n = 0; n < numSamples; ++n)
            {
                // The drift takes its step before the position is formed, so sample 0 already
                // includes one. Only the position is clamped; the drift runs on unclamped into the
                // next block.
                d += 1.0f - (rateStart[(size_t) i] + ((float) n / (float) numSamples) * (rateEnd[(size_t) i] - rateStart[(size_t) i]));
                const auto expected = std::clamp ((float) (i + 1) * delays[(size_t) n] + d, 1.0f, limit);
                // Rows lie tap after tap, numSamples values each. Exact equality also ties
                // positionTaps to the float rounding of this formula.
                ASSERT_EQ (rows[(size_t) (i * numSamples + n)], expected) << numSamples << " samples, tap " << i << ", sample " << n;
            }
            EXPECT_EQ (drift[(size_t) i], d) << i;
        }
    }
}
