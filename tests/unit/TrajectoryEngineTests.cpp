/*
 * Pins down how a tap's position moves around its base. The static evaluateShape is checked
 * without an engine object, as a mapping from shape, phase, base and direction to a position. The
 * stateful path goes through advance, which takes a MotionInput per block; its effect is read back
 * with getCurrentPosition, getMotionState and isMoving. Expected phases there come from counting
 * 10 ms blocks and multiplying by the speed. The random shape has its own tests, because advance
 * draws its sines and the result depends on the seed.
 */
#include "engine/TrajectoryEngine.h"
#include "engine/TrajectoryShape.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using Shape = TrajectoryShape::Id;

constexpr float anyAzimuth = std::numeric_limits<float>::quiet_NaN(); // at the listener

// One row holds the arguments of evaluateShape followed by the position it must return. Angles are
// in degrees; distance runs from 0 at the listener to 1.
struct ShapeCase
{
    // A plain int, so that the table can also pass ids such as 14 and -1, which must give back the
    // base just as none does.
    int shape;
    float phase;
    bool forward;
    // The base the shape is built around. A circle's radius is limited by the room around it: base
    // distance 0.5 reaches 1.0 at phase 0 and the listener at phase 0.5, while base distance 1.0
    // leaves radius 0 and the point stays put.
    float a0, e0, r0;
    // The expected position. Flat shapes are worked out in the horizontal plane: a quarter into
    // the circle the point is 0.5 ahead and 0.5 to the left, so the azimuth is atan (0.5 / 0.5) =
    // 45 and the distance sqrt (0.25 + 0.25) = 0.70710678.
    float azimuth, elevation, distance;
};

// Hand-worked points; forward false runs t = phase.
const ShapeCase shapeCases[] = {
    { Shape::none, 0.3f, false, 30, 10, 0.5f, 30, 10, 0.5f },
    { Shape::bounce, 0.0f, false, 30, 10, 0.5f, 120, 40, 0.5f },
    { Shape::bounce, 0.25f, false, 30, 10, 0.5f, 30, 10, 0.5f },
    { Shape::bounce, 0.5f, false, 30, 10, 0.5f, -60, -20, 0.5f },
    { Shape::bounce, 0.0f, false, 30, 80, 0.5f, 120, 90, 0.5f }, // elevation clamped
    { Shape::circle, 0.0f, false, 0, 10, 0.5f, 0, 10, 1.0f },
    { Shape::circle, 0.25f, false, 0, 10, 0.5f, 45, 10, 0.70710678f },
    { Shape::circle, 0.5f, false, 0, 10, 0.5f, anyAzimuth, 10, 0.0f },
    { Shape::circle, 0.25f, false, 90, 0, 0.5f, 135, 0, 0.70710678f },
    { Shape::circle, 0.3f, false, 40, 0, 1.0f, 40, 0, 1.0f }, // no room left
    { Shape::cross, 0.0f, false, 20, 5, 0.5f, 20, 5, 0.5f },
    { Shape::cross, 0.125f, false, 20, 5, 0.5f, 20, 65, 0.5f },
    { Shape::cross, 0.375f, false, 20, 5, 0.5f, 110, 5, 0.5f },
    { Shape::cross, 0.625f, false, 20, 5, 0.5f, 20, -55, 0.5f },
    { Shape::cross, 0.875f, false, 20, 5, 0.5f, -70, 5, 0.5f },
    { Shape::figureEight, 0.0f, false, 0, 0, 0.5f, 0, 0, 0.5f },
    { Shape::figureEight, 0.125f, false, 0, 0, 0.5f, -45, 0, 0.35355339f },
    { Shape::figureEight, 0.25f, false, 0, 0, 0.5f, anyAzimuth, 0, 0.0f },
    { Shape::figureEight, 0.75f, false, 0, 0, 0.5f, 0, 0, 1.0f },
    { Shape::heart, 0.0f, false, 0, 0, 0.5f, 0, 0, 0.64705882f },
    { Shape::heart, 0.25f, false, 0, 0, 0.5f, 37.303948f, 0, 0.77649287f },
    { Shape::heart, 0.5f, false, 0, 0, 0.5f, anyAzimuth, 0, 0.0f },
    { Shape::helix, 0.0f, false, 10, 30, 0.6f, 10, 90, 0.6f },
    { Shape::helix, 0.25f, false, 10, 30, 0.6f, 100, 63.63961f, 0.6f },
    { Shape::helix, 0.5f, false, 10, 30, 0.6f, -170, 0, 0.6f },
    { Shape::infinity, 0.0f, false, 0, 0, 0.5f, 45, 0, 0.70710678f },
    { Shape::infinity, 0.125f, false, 0, 0, 0.5f, 19.471221f, 0, 0.70710678f },
    { Shape::infinity, 0.25f, false, 0, 0, 0.5f, 0, 0, 0.5f },
    { Shape::infinity, 0.5f, false, 0, 0, 0.5f, -45, 0, 0.70710678f },
    { Shape::line, 0.0f, false, 0, 0, 0.5f, 45, 0, 0.70710678f },
    { Shape::line, 0.25f, false, 0, 0, 0.5f, 0, 0, 0.5f },
    { Shape::line, 0.0f, true, 0, 0, 0.5f, -45, 0, 0.70710678f }, // half a cycle away
    { Shape::orbit, 0.25f, false, 0, 20, 0.7f, 90, 20, 0.7f },
    { Shape::orbit, 0.25f, true, 0, 20, 0.7f, -90, 20, 0.7f },
    { Shape::orbit, 0.25f, false, 170, 0, 0.7f, -100, 0, 0.7f }, // wrapped
    { Shape::orbit, 0.0f, false, 0, 0, 1.2f, 0, 0, 1.0f },       // distance clamped
    { Shape::random, 0.3f, false, 30, 10, 0.5f, 30, 10, 0.5f },  // drawn by advance, not here
    { Shape::spiral, 0.0f, false, 0, 0, 0.5f, anyAzimuth, 0, 0.0f },
    { Shape::spiral, 0.5f, false, 0, 0, 0.5f, 28.67505f, 0, 0.36840644f },
    { Shape::spiral, 0.0f, true, 0, 0, 0.5f, 0, 0, 0.5f },
    { Shape::square, 0.0f, false, 0, 0, 0.5f, -22.499886f, 0, 0.9238751f },
    { Shape::square, 0.125f, false, 0, 0, 0.5f, 0, 0, 0.85355f },
    { Shape::square, 0.25f, false, 0, 0, 0.5f, 22.499886f, 0, 0.9238751f },
    { Shape::triangle, 0.0f, false, 0, 0, 0.5f, 0, 0, 1.0f },
    { Shape::triangle, 1.0f / 6.0f, false, 0, 0, 0.5f, 19.106605f, 0, 0.66143783f },
    { 14, 0.3f, false, 30, 10, 0.5f, 30, 10, 0.5f },
    { -1, 0.3f, false, 30, 10, 0.5f, 30, 10, 0.5f },
};

// Builds the input for one block, with a base straight ahead at half distance unless told
// otherwise. It leaves heldByOsc at its default, so a test that needs the hold sets it on the
// returned value.
MotionInput motion (int shape, float speed, bool forward = false, float a0 = 0.0f, float e0 = 0.0f, float r0 = 0.5f)
{
    MotionInput input;
    input.shape = shape;
    input.speed = speed;
    input.forward = forward;
    input.baseAzimuth = a0;
    input.baseElevation = e0;
    input.baseDistance = r0;
    return input;
}

// Feeds the same input for a number of equal blocks. The phase should grow by blocks * seconds *
// speed, so 25 default blocks at speed 1 cover a quarter of a cycle.
void advanceBlocks (TrajectoryEngine& engine, int tap, const MotionInput& input, int blocks, float seconds = 0.01f)
{
    for (int b = 0; b < blocks; ++b)
        engine.advance (tap, input, seconds);
}

// Compares azimuths as plain numbers without wrapping, so -180 and 180 count as different here
// although they point the same way.
void expectSamePosition (const TrajectoryEngine::ShapePosition& a, const TrajectoryEngine::ShapePosition& b, const char* what)
{
    EXPECT_NEAR (a.azimuth, b.azimuth, 1.0e-3f) << what;
    EXPECT_NEAR (a.elevation, b.elevation, 1.0e-3f) << what;
    EXPECT_NEAR (a.distance, b.distance, 1.0e-5f) << what;
}
} // namespace

// The triangle row at phase 1/6 shows how the points are found: it is the middle of the edge from
// a corner 1 ahead to a corner 0.433 left and 0.25 ahead. That is 0.2165 left and 0.625 ahead,
// hence azimuth 19.1066 and distance 0.6614.
TEST (TrajectoryEngine, ShapesPassThroughTheirHandWorkedPoints)
{
    for (const auto& c : shapeCases)
    {
        const auto p = TrajectoryEngine::evaluateShape (c.shape, c.phase, c.a0, c.e0, c.r0, c.forward);
        // The rows share the same assertions, so the shape, phase and direction are needed to tell
        // which one failed.
        const auto where = "shape " + std::to_string (c.shape) + " phase " + std::to_string (c.phase) + (c.forward ? " forward" : "");

        // Direction has no meaning at distance 0, and EXPECT_NEAR against NaN would fail for
        // whatever azimuth came back, so these rows check only elevation and distance.
        if (! std::isnan (c.azimuth))
            EXPECT_NEAR (p.azimuth, c.azimuth, 2.0e-3f) << where;

        EXPECT_NEAR (p.elevation, c.elevation, 2.0e-3f) << where;
        EXPECT_NEAR (p.distance, c.distance, 2.0e-5f) << where;
    }
}

// The base sits close to the limits, at azimuth 175 and elevation 80, so a shape that adds to
// either soon needs the wrap or the clamp. The phase runs up to and including 1.
TEST (TrajectoryEngine, EveryShapeStaysInRangeAtEveryPhase)
{
    for (int shape = 0; shape < TrajectoryShape::numShapes; ++shape)
        for (const auto forward : { false, true })
            for (int k = 0; k <= 240; ++k)
            {
                const auto p = TrajectoryEngine::evaluateShape (shape, static_cast<float> (k) / 240.0f, 175.0f, 80.0f, 0.3f, forward);
                // Written as a positive range check so that NaN fails too, since each comparison
                // with NaN is false.
                ASSERT_TRUE (p.azimuth >= -180.0f && p.azimuth <= 180.0f) << shape << " " << k;
                ASSERT_TRUE (p.elevation >= -90.0f && p.elevation <= 90.0f) << shape << " " << k;
                ASSERT_TRUE (p.distance >= 0.0f && p.distance <= 1.0f) << shape << " " << k;
            }
}

TEST (TrajectoryEngine, ForwardRunsTheShapesTheOtherWay)
{
    // Every shape but "Bounce" and "Line" is mirrored in time: forward at p is reverse at 1 - p.
    const int mirroredInTime[] = { Shape::circle, Shape::cross,  Shape::figureEight, Shape::heart, Shape::helix,
                                   Shape::infinity, Shape::orbit, Shape::spiral,     Shape::square, Shape::triangle };

    // The spiral shows the rule: reverse starts at the listener and ends at the base, so forward
    // must start at the base. Random is left out because evaluateShape only returns the base for
    // it.
    for (const auto shape : mirroredInTime)
        for (const auto p : { 0.1f, 0.3f, 0.45f, 0.7f, 0.9f })
            expectSamePosition (TrajectoryEngine::evaluateShape (shape, p, 25.0f, 5.0f, 0.4f, true),
                                TrajectoryEngine::evaluateShape (shape, 1.0f - p, 25.0f, 5.0f, 0.4f, false),
                                ("shape " + std::to_string (shape)).c_str());

    // Early in the cycle the reverse orbit turns to the left (positive azimuth), the forward to the right.
    EXPECT_GT (TrajectoryEngine::evaluateShape (Shape::orbit, 0.05f, 0, 0, 0.5f, false).azimuth, 0.0f);
    EXPECT_LT (TrajectoryEngine::evaluateShape (Shape::orbit, 0.05f, 0, 0, 0.5f, true).azimuth, 0.0f);

    // "Bounce" swings the other way: forward is the reverse swing mirrored around the base.
    for (const auto p : { 0.0f, 0.2f, 0.6f })
    {
        // With base azimuth 10, phase 0 puts reverse at 100 and forward at -80, which are +90 and
        // -90 from the base. Only the azimuth is mirrored; the elevation swing keeps its sign.
        const auto forward = TrajectoryEngine::evaluateShape (Shape::bounce, p, 10.0f, 0.0f, 0.5f, true);
        const auto reverse = TrajectoryEngine::evaluateShape (Shape::bounce, p, 10.0f, 0.0f, 0.5f, false);
        EXPECT_NEAR (forward.azimuth - 10.0f, 10.0f - reverse.azimuth, 1.0e-3f);
        EXPECT_NEAR (forward.elevation, reverse.elevation, 1.0e-3f);
    }

    // "Line" forward starts half a cycle away.
    for (const auto p : { 0.0f, 0.2f, 0.6f })
        expectSamePosition (TrajectoryEngine::evaluateShape (Shape::line, p, 0, 0, 0.5f, true),
                            TrajectoryEngine::evaluateShape (Shape::line, std::fmod (1.5f - p, 1.0f), 0, 0, 0.5f, false), "line");
}

// The base azimuth is 10, so a quarter turn must land on 10 + 90 = 100.
TEST (TrajectoryEngine, OrbitTurnsOnceASecondAtOneHertz)
{
    TrajectoryEngine engine;
    const auto input = motion (Shape::orbit, 1.0f, false, 10.0f, 0.0f, 0.5f);

    advanceBlocks (engine, 0, input, 25);
    EXPECT_NEAR (engine.getCurrentPosition (0).azimuth, 100.0f, 0.05f);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.25f, 1.0e-4f);

    // A whole extra turn brings the phase back to 0.25 instead of 1.25. The looser azimuth
    // tolerance fits the phase one: an error of 0.0001 in phase is already 0.036 degrees.
    advanceBlocks (engine, 0, input, 100);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.25f, 1.0e-4f); // wrapped past 1
    EXPECT_NEAR (engine.getCurrentPosition (0).azimuth, 100.0f, 0.05f);
}

TEST (TrajectoryEngine, RandomSpiralAndSquareRunAtHalfRate)
{
    // Starts at 1 because 0 is none, which never moves. A new engine for each shape keeps one
    // shape's phase out of the next.
    for (int shape = 1; shape < TrajectoryShape::numShapes; ++shape)
    {
        TrajectoryEngine engine;
        engine.setRandomSeed (7);
        advanceBlocks (engine, 3, motion (shape, 1.0f, true), 25);

        // In a quarter of a second at speed 1 these three cover 0.25 * 0.5 = 0.125 of a cycle.
        const auto halved = shape == Shape::random || shape == Shape::spiral || shape == Shape::square;
        const auto state = engine.getMotionState (3);
        // The phase counts upwards even though the input runs forward; the direction is applied
        // when the shape is evaluated.
        EXPECT_NEAR (state.phase, halved ? 0.125f : 0.25f, 1.0e-4f) << "shape " << shape;
        EXPECT_EQ (state.lastShape, shape);
        EXPECT_TRUE (engine.isMoving (3));

        if (shape == Shape::random)
            EXPECT_NEAR (state.randomPhase, -0.125f, 1.0e-4f); // forward runs the random phase backwards
        else
            EXPECT_EQ (state.randomPhase, 0.0f);
    }
}

// Moving means that a shape is active, not that the position changes. The circle's start lies at
// distance 0.5 + 0.5 = 1.0, so the object jumps there from its base even at speed 0.
TEST (TrajectoryEngine, SpeedZeroSitsAtTheStartOfTheShape)
{
    TrajectoryEngine engine;
    advanceBlocks (engine, 1, motion (Shape::circle, 0.0f, false, 30.0f, 0.0f, 0.5f), 10);

    EXPECT_TRUE (engine.isMoving (1));
    EXPECT_EQ (engine.getMotionState (1).phase, 0.0f);
    EXPECT_NEAR (engine.getCurrentPosition (1).distance, 1.0f, 1.0e-6f);
    EXPECT_NEAR (engine.getCurrentPosition (1).azimuth, 30.0f, 1.0e-3f);
}

TEST (TrajectoryEngine, OscHoldFreezesTheObject)
{
    TrajectoryEngine engine;
    auto input = motion (Shape::orbit, 1.0f);
    advanceBlocks (engine, 2, input, 10);
    const auto before = engine.getCurrentPosition (2);
    const auto phaseBefore = engine.getMotionState (2).phase;

    // The hold must stop the phase itself and not just the output. Otherwise 30 more blocks would
    // carry it on from 0.1 to 0.4 and the object would jump on release.
    input.heldByOsc = true;
    advanceBlocks (engine, 2, input, 30);
    expectSamePosition (engine.getCurrentPosition (2), before, "held");
    EXPECT_EQ (engine.getMotionState (2).phase, phaseBefore);
    EXPECT_TRUE (engine.isMoving (2));

    // A still object held before its shape is set does not start until the hold ends, then from phase 0.
    TrajectoryEngine still;
    // Gives the tap a known base with no shape before the held input arrives.
    still.resetTap (5, -20.0f, 0.0f, 0.5f);
    auto held = motion (Shape::circle, 1.0f, false, -20.0f);
    held.heldByOsc = true;
    advanceBlocks (still, 5, held, 30);
    EXPECT_FALSE (still.isMoving (5));
    // The new shape must not be recorded during the hold, so that the first free block still sees
    // a change and starts the shape.
    EXPECT_EQ (still.getMotionState (5).lastShape, 0);

    held.heldByOsc = false;
    // Starting and advancing happen in the same call, so the phase after one free block is 0.01
    // and not 0.
    still.advance (5, held, 0.01f);
    EXPECT_TRUE (still.isMoving (5));
    EXPECT_NEAR (still.getMotionState (5).phase, 0.01f, 1.0e-6f);
}

TEST (TrajectoryEngine, ShapeChangesRestartThePhaseAndNoneStops)
{
    TrajectoryEngine engine;
    advanceBlocks (engine, 0, motion (Shape::circle, 1.0f), 30);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.3f, 1.0e-4f);

    // The same shape again carries on.
    advanceBlocks (engine, 0, motion (Shape::circle, 1.0f), 10);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.4f, 1.0e-4f);

    // The change is noticed inside advance, which resets the phase and then adds this block: 0 +
    // 0.01, where carrying on would give 0.41.
    advanceBlocks (engine, 0, motion (Shape::heart, 1.0f), 1);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.01f, 1.0e-6f);

    // A single block of none is enough to stop. It also clears lastShape, so going back to the
    // heart counts as a change.
    advanceBlocks (engine, 0, motion (Shape::none, 1.0f), 1);
    EXPECT_FALSE (engine.isMoving (0));
    EXPECT_EQ (engine.getMotionState (0).lastShape, 0);

    // Back from None: a fresh start.
    advanceBlocks (engine, 0, motion (Shape::heart, 1.0f), 1);
    EXPECT_NEAR (engine.getMotionState (0).phase, 0.01f, 1.0e-6f);
}

TEST (TrajectoryEngine, BaseFollowsTheParametersWhileMoving)
{
    TrajectoryEngine engine;
    advanceBlocks (engine, 4, motion (Shape::orbit, 1.0f, false, 0.0f, 10.0f, 0.6f), 10);
    // Only the base changes while the shape stays the same, so the phase must carry on to 0.11
    // instead of restarting.
    advanceBlocks (engine, 4, motion (Shape::orbit, 1.0f, false, 50.0f, 20.0f, 0.3f), 1);

    const auto state = engine.getMotionState (4);
    EXPECT_EQ (state.baseAzimuth, 50.0f);
    EXPECT_EQ (state.baseElevation, 20.0f);
    EXPECT_EQ (state.baseDistance, 0.3f);
    // The orbit turns around the new base at once: 50 + 39.6 = 89.6 degrees.
    EXPECT_NEAR (engine.getCurrentPosition (4).azimuth, 50.0f + 360.0f * 0.11f, 0.05f);
    EXPECT_EQ (engine.getCurrentPosition (4).distance, 0.3f);
}

TEST (TrajectoryEngine, ResetTapAndOutOfRangeQueries)
{
    TrajectoryEngine engine;
    advanceBlocks (engine, 6, motion (Shape::random, 1.0f), 20);
    // The tap has been running the random shape, so the reset has a phase, a random phase and
    // drawn sines to clear.
    engine.resetTap (6, 12.0f, -4.0f, 0.8f);

    const auto state = engine.getMotionState (6);
    EXPECT_FALSE (engine.isMoving (6));
    EXPECT_EQ (state.phase, 0.0f);
    EXPECT_EQ (state.randomPhase, 0.0f);
    EXPECT_EQ (state.lastShape, 0);
    EXPECT_EQ (state.baseAzimuth, 12.0f);
    EXPECT_EQ (state.baseDistance, 0.8f);
    expectSamePosition (engine.getCurrentPosition (6), { 12.0f, -4.0f, 0.8f }, "reset");
    // Without drawn sines evaluateRandomShape returns a default position, not the tap's base.
    expectSamePosition (engine.evaluateRandomShape (6, 0.3f), {}, "random parameters forgotten");

    // Queries outside the tap range must return defaults instead of reading a neighbouring tap.
    // The default base distance is 0.5, not 0.
    for (const auto tap : { -1, 12 })
    {
        const auto outside = engine.getMotionState (tap);
        EXPECT_EQ (outside.baseDistance, 0.5f);
        EXPECT_EQ (outside.baseAzimuth, 0.0f);
        EXPECT_EQ (outside.lastShape, 0);
        EXPECT_FALSE (engine.isMoving (tap));
        expectSamePosition (engine.evaluateRandomShape (tap, 0.3f), {}, "outside");
    }
}

// The "Random" shape, drawn independently from a generator with the same seed in the documented
// order: per sine the frequency, the phase and the amplitude's sign, azimuth and elevation sines
// in turn, then the distance sines.
TEST (TrajectoryEngine, RandomShapeIsReproducibleUnderAFixedSeed)
{
    constexpr juce::int64 seed = 1234;
    constexpr float twoPi = 6.2831853f;

    // Each nextFloat and nextBool moves the generator on, so the draws below must keep both the
    // number and the order of the engine's own. Swapping two of them would change each later
    // value.
    juce::Random oracle (seed);
    float azF[4], azP[4], azA[4], elF[4], elP[4], elA[4], dF[3], dP[3], dA[3];
    const float azimuthAmplitudes[] = { 50, 27, 19, 11 }, elevationAmplitudes[] = { 30, 16, 12, 8 }, distanceAmplitudes[] = { 0.5f, 0.3f, 0.2f };

    for (int k = 0; k < 4; ++k)
    {
        // Azimuth and elevation frequencies fall between 0.15 and 1.9 cycles per unit of random
        // phase.
        azF[k] = 0.15f + 1.75f * oracle.nextFloat();
        azP[k] = twoPi * oracle.nextFloat();
        azA[k] = (oracle.nextBool() ? 1.0f : -1.0f) * azimuthAmplitudes[k];
        elF[k] = 0.15f + 1.75f * oracle.nextFloat();
        elP[k] = twoPi * oracle.nextFloat();
        elA[k] = (oracle.nextBool() ? 1.0f : -1.0f) * elevationAmplitudes[k];
    }

    for (int k = 0; k < 3; ++k)
    {
        // The distance sines have a narrower range, 0.15 to 1.4, and are drawn only after the four
        // angle pairs.
        dF[k] = 0.15f + 1.25f * oracle.nextFloat();
        dP[k] = twoPi * oracle.nextFloat();
        dA[k] = (oracle.nextBool() ? 1.0f : -1.0f) * distanceAmplitudes[k];
    }

    // The twin shares the seed and must agree in each block; the third engine has another seed and
    // must drift away.
    TrajectoryEngine engine, twin, other;
    engine.setRandomSeed (seed);
    twin.setRandomSeed (seed);
    other.setRandomSeed (seed + 1);

    const auto input = motion (Shape::random, 0.8f, false, 20.0f, 5.0f, 0.4f);
    auto differs = false;

    for (int block = 1; block <= 300; ++block)
    {
        engine.advance (0, input, 0.01f);
        twin.advance (0, input, 0.01f);
        other.advance (0, input, 0.01f);

        // Speed 0.8 at half rate adds 0.004 per block, so block 300 reaches 1.2. The random phase
        // must not wrap at 1, because the sines do not repeat there and the position would jump.
        const auto randomPhase = engine.getMotionState (0).randomPhase;
        ASSERT_NEAR (randomPhase, 0.4f * 0.01f * block, 1.0e-4f);

        // Uses the engine's own accumulated phase, so that its rounding does not count as an error
        // in the position.
        const auto x = twoPi * randomPhase;
        auto azimuth = 0.0f, elevation = 0.0f, distance = 0.0f;

        for (int k = 0; k < 4; ++k)
        {
            azimuth += azA[k] * std::sin (x * azF[k] + azP[k]);
            elevation += elA[k] * std::sin (x * elF[k] + elP[k]);
        }

        for (int k = 0; k < 3; ++k)
            distance += dA[k] * std::sin (x * dF[k] + dP[k]);

        // The azimuth amplitudes add up to 107, so this base keeps the azimuth between -87 and 127
        // and the wrap never comes into play.
        const auto expectedAzimuth = std::remainder (20.0f + azimuth, 360.0f);
        const auto expectedElevation = std::clamp (5.0f + elevation, -90.0f, 90.0f);
        // The distance amplitudes add up to 1, so the raw value lies between -0.2 and 1.0 and can
        // need the lower clamp.
        const auto expectedDistance = std::clamp (0.4f + 0.6f * distance, 0.0f, 1.0f);

        const auto p = engine.getCurrentPosition (0);
        ASSERT_NEAR (p.azimuth, expectedAzimuth, 2.0e-3f) << "block " << block;
        ASSERT_NEAR (p.elevation, expectedElevation, 2.0e-3f) << "block " << block;
        ASSERT_NEAR (p.distance, expectedDistance, 1.0e-5f) << "block " << block;

        expectSamePosition (twin.getCurrentPosition (0), p, "same seed");
        // One block more than a degree apart is enough; two seeds may well cross at single
        // moments.
        differs = differs || std::abs (other.getCurrentPosition (0).azimuth - p.azimuth) > 1.0f;
    }

    EXPECT_TRUE (differs);
}

TEST (TrajectoryEngine, RandomShapeDrawsAfreshWhenTheShapeChanges)
{
    TrajectoryEngine engine;
    engine.setRandomSeed (42);
    const auto input = motion (Shape::random, 1.0f);

    advanceBlocks (engine, 0, input, 20);
    // Probes the sines at a fixed phase, separate from the tap's running one, so a later
    // difference can only come from the sines or the base.
    const auto first = engine.evaluateRandomShape (0, 0.37f);

    // Staying on "Random" keeps the sines.
    advanceBlocks (engine, 0, input, 20);
    expectSamePosition (engine.evaluateRandomShape (0, 0.37f), first, "kept");

    // Leaving the random shape drops its sines, and evaluateRandomShape falls back to a default
    // position.
    advanceBlocks (engine, 0, motion (Shape::orbit, 1.0f), 1);
    expectSamePosition (engine.evaluateRandomShape (0, 0.37f), {}, "forgotten");

    // The seed is not set again, so the generator carries on and yields new sines.
    advanceBlocks (engine, 0, input, 1);
    EXPECT_GT (std::abs (engine.evaluateRandomShape (0, 0.37f).azimuth - first.azimuth), 1.0e-3f);
    // The random phase starts over as well: one block at half rate is 0.005.
    EXPECT_NEAR (engine.getMotionState (0).randomPhase, 0.005f, 1.0e-6f);
}

TEST (TrajectoryEngine, AzimuthWrapMatchesRepeatedSubtraction)
{
    // Both ends of the range are kept, so 540 must give 180 and -540 must give -180. Plain
    // std::remainder would swap those signs, as it rounds a tie to the even multiple.
    for (const auto a : { 0.0f, 180.0f, -180.0f, 180.5f, -180.5f, 359.0f, 540.0f, -540.0f, 1000.0f, -725.0f })
    {
        auto expected = a;

        while (expected > 180.0f)
            expected -= 360.0f;

        while (expected < -180.0f)
            expected += 360.0f;

        EXPECT_NEAR (TrajectoryEngine::wrapAzimuth (a), expected, 1.0e-4f) << a;
    }

    // Infinity is checked apart from the table because the loops above would never end on it:
    // subtracting 360 leaves it infinite. It must come back as NaN.
    EXPECT_TRUE (std::isnan (TrajectoryEngine::wrapAzimuth (std::numeric_limits<float>::infinity())));
}

TEST (TrajectoryEngine, AdvanceDoesNotAllocate)
{
    TrajectoryEngine engine;
    // Declared after the engine, so that building the engine falls outside the counter's lifetime.
    AllocationCounter counter;

    // Going through the shapes in the outer loop makes each tap change shape as well as carry on,
    // which includes the block where the random sines are drawn.
    for (int shape = 0; shape < TrajectoryShape::numShapes; ++shape)
        for (int tap = 0; tap < TrajectoryEngine::numTaps; ++tap)
            advanceBlocks (engine, tap, motion (shape, 2.0f, tap % 2 == 0, 30.0f * tap, 5.0f, 0.4f), 3);

    EXPECT_EQ (counter.count(), 0u);
}
