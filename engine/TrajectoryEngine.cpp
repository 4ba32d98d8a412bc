/*
 * Turns the time elapsed per block into a moving position for an object. advance restarts the
 * phase when the shape changes, adds rate times seconds to it, and gets the new point either from
 * evaluateShape, which depends only on its arguments, or, for the random shape, by adding the
 * offsets of evaluateRandomShape to the base. The results go into per-object atomics that
 * getCurrentPosition, isMoving and getMotionState read back. resetTap and a shape of none both
 * clear the last shape, which makes the next advance with a shape start over.
 */
#include "engine/TrajectoryEngine.h"

#include "engine/Angles.h"
#include "engine/TrajectoryShape.h"

#include <cmath>
#include <iterator>

namespace
{
namespace tables = TrajectoryShapeTables;

constexpr auto relaxed = std::memory_order_relaxed;
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float degreesToRadians = Angles::degreesToRadians;
constexpr float radiansToDegrees = 57.29578f;

constexpr float bounceSwingDegrees = 180.0f;
constexpr float bounceTiltDegrees = 60.0f;
constexpr float crossElevationDegrees = 60.0f;
constexpr float crossAzimuthDegrees = 90.0f;
constexpr float helixTopDegrees = 90.0f;
constexpr float spiralHalfTurns = 3.5f;
constexpr float heartScale = 17.0f;

bool runsAtHalfRate (int shape)
{
    // These shapes take twice as long per cycle: at a speed of 0.5 a circle needs 2 seconds and a
    // square 4.
    return shape == TrajectoryShape::random || shape == TrajectoryShape::spiral || shape == TrajectoryShape::square;
}

// Which of `count` equal segments x (0..count) lies in, and how far into it (0..1). Values
// outside the range fall into the first or the last segment.
struct Segment
{
    int index;
    float fraction;
};

Segment findSegment (float x, int count)
{
    // x equal to count must not give index count: a forward run has t = 1 at phase 0, so a square
    // gets x = 4 and lands at the end of segment 3 with fraction 1. Zero, negative and NaN values
    // take segment 0, which also keeps NaN out of the integer cast.
    const auto index = x >= static_cast<float> (count) ? count - 1 : (x > 0.0f ? static_cast<int> (x) : 0);
    return { index, x - static_cast<float> (index) };
}

float ease (float fraction)
{
    // The slope is zero at both ends, so a point slows down into a corner and speeds up out of it:
    // a quarter of the time covers only 0.146 of the side.
    return 0.5f - 0.5f * std::cos (pi * fraction);
}

// A point of a shape drawn in the horizontal plane around the base point, given by its radial
// offset (away from the listener) and its lateral offset (to the left of the base direction).
TrajectoryEngine::ShapePosition planarPoint (float baseAzimuth, float baseElevation, float baseDistance, float radial, float lateral)
{
    const auto a = baseAzimuth * degreesToRadians;
    // Azimuth 0 points along y and 90 along x, so the sine gives x, and atan2 below takes x first.
    const auto ux = std::sin (a), uy = std::cos (a);
    // v is u turned a quarter towards growing azimuth. With base azimuth 0 and distance 0.5, a
    // lateral offset of 0.5 gives x = y = 0.5, hence azimuth 45 and distance 0.707.
    const auto vx = uy, vy = -ux;
    const auto x = (baseDistance + radial) * ux + lateral * vx;
    const auto y = (baseDistance + radial) * uy + lateral * vy;
    return { std::atan2 (x, y) * radiansToDegrees, baseElevation, std::sqrt (x * x + y * y) };
}

template <size_t numCorners>
TrajectoryEngine::ShapePosition polygonPoint (const tables::ShapeCorner (&corners)[numCorners], float scale, float t,
                                              float baseAzimuth, float baseElevation, float baseDistance)
{
    const auto segment = findSegment (static_cast<float> (numCorners) * t, static_cast<int> (numCorners));
    const auto& from = corners[(size_t) segment.index];
    // The modulo joins the last corner to the first and closes the outline: segment 3 of a square
    // runs from corner 3 back to corner 0.
    const auto& to = corners[(size_t) (segment.index + 1) % numCorners];
    const auto e = ease (segment.fraction);
    const auto lateral = scale * (from.lateral + e * (to.lateral - from.lateral));
    const auto radial = scale * (from.radial + e * (to.radial - from.radial));
    return planarPoint (baseAzimuth, baseElevation, baseDistance, radial, lateral);
}

template <typename Values>
float sumOfSines (const Values& frequencies, const Values& phases, const Values& amplitudes, float x)
{
    auto sum = 0.0f;

    for (size_t k = 0; k < std::size (frequencies); ++k)
        sum += amplitudes[k].load (relaxed) * std::sin (x * frequencies[k].load (relaxed) + phases[k].load (relaxed));

    return sum;
}

} // namespace

TrajectoryEngine::TrajectoryEngine()
{
    // Replaces the fixed seed the member is constructed with.
    random.setSeedRandomly();
}

// tap is used as an index as it stands, so it must lie in 0..11.
void TrajectoryEngine::advance (int tap, const MotionInput& input, float seconds)
{
    const auto i = (size_t) tap;

    if (input.shape == TrajectoryShape::none)
    {
        // The current position keeps its last value, but isMoving now tells readers not to use it.
        // Storing none makes a later return to the same shape count as a new start.
        moving[i].store (false, relaxed);
        lastShape[i].store (TrajectoryShape::none, relaxed);
        return;
    }

    // OSC only holds objects that stand still, so a held object starts its shape once released.
    if (input.heldByOsc)
        return;

    const auto previousShape = lastShape[i].load (relaxed);

    if (previousShape == TrajectoryShape::none || previousShape != input.shape)
    {
        // A change of shape starts at phase 0. Clearing initialised makes the random shape draw
        // new sines each time it is chosen.
        phase[i].store (0.0f, relaxed);
        randomPhase[i].store (0.0f, relaxed);
        randomShapes[i].initialised.store (false, relaxed);
        setBase (i, input);
    }

    lastShape[i].store (input.shape, relaxed);

    const auto rate = runsAtHalfRate (input.shape) ? 0.5f * input.speed : input.speed;
    auto newPhase = phase[i].load (relaxed) + rate * seconds;

    // floor also handles a step of more than one cycle: 2.3 becomes 0.3. Only values from 1 up are
    // wrapped, so the phase stays in 0..1 as long as the speed is not negative.
    if (newPhase >= 1.0f)
        newPhase -= std::floor (newPhase);

    phase[i].store (newPhase, relaxed);

    ShapePosition position;

    if (input.shape == TrajectoryShape::random)
    {
        if (! randomShapes[i].initialised.load (relaxed))
            drawRandomShape (tap);

        const auto step = seconds * rate;
        // This phase is never wrapped: the sines' frequencies are not whole numbers, so going back
        // from 1 to 0 would make the object jump. A forward run counts down into negative values.
        const auto newRandomPhase = randomPhase[i].load (relaxed) + (input.forward ? -step : step);
        randomPhase[i].store (newRandomPhase, relaxed);

        const auto offsets = evaluateRandomShape (tap, newRandomPhase);
        position.azimuth = wrapAzimuth (input.baseAzimuth + offsets.azimuth);
        position.elevation = juce::jlimit (-90.0f, 90.0f, input.baseElevation + offsets.elevation);
        // The offset is scaled by the room left beyond the base. The three amplitudes add up to 1,
        // so the upper end is not exceeded, but base 0.2 with offset -1 gives -0.6 and is limited
        // to 0.
        position.distance = juce::jlimit (0.0f, 1.0f, input.baseDistance + (1.0f - input.baseDistance) * offsets.distance);
    }
    else
    {
        position = evaluateShape (input.shape, newPhase, input.baseAzimuth, input.baseElevation, input.baseDistance, input.forward);
    }

    currentAzimuth[i].store (position.azimuth, relaxed);
    currentElevation[i].store (position.elevation, relaxed);
    currentDistance[i].store (position.distance, relaxed);
    moving[i].store (true, relaxed);
    setBase (i, input);
}

TrajectoryEngine::ShapePosition TrajectoryEngine::evaluateShape (int shape, float phase, float a0, float e0, float r0, bool forward)
{
    // A forward run goes through t from 1 down to 0, so the shapes below need only one formula for
    // both directions, apart from bounce and line, which are symmetric in t.
    const auto t = forward ? 1.0f - phase : phase;
    // Planar shapes stay within this radius of the base point, so their distance does not pass 1.
    // At base distance 1 the room is 0 and they shrink to the base point.
    const auto room = 1.0f - r0;
    ShapePosition p { a0, e0, r0 };

    switch (shape)
    {
        case TrajectoryShape::bounce:
        {
            const auto x = std::abs (2.0f * t - 1.0f);
            // x falls from 1 to 0 and rises again over a cycle, so the swing runs from 90 to -90
            // degrees and back while the elevation offset goes from 30 to -30 and back.
            const auto swing = bounceSwingDegrees * x - 0.5f * bounceSwingDegrees;
            p.azimuth = forward ? a0 - swing : a0 + swing;
            p.elevation = e0 + bounceTiltDegrees * x - 0.5f * bounceTiltDegrees;
            break;
        }

        case TrajectoryShape::circle:
            p = planarPoint (a0, e0, r0, room * std::cos (twoPi * t), room * std::sin (twoPi * t));
            break;

        case TrajectoryShape::cross:
        {
            const auto segment = findSegment (4.0f * t, 4);
            // Rises from 0 to 1 and falls back within a segment, so each arm starts and ends at
            // the base point. At t = 0.125 the fraction is 0.5, x is 1 and the elevation offset is
            // 60 degrees.
            const auto x = 1.0f - std::abs (2.0f * segment.fraction - 1.0f);

            switch (segment.index)
            {
                case 0: p.elevation = e0 + crossElevationDegrees * x; break;
                case 1: p.azimuth = a0 + crossAzimuthDegrees * x; break;
                case 2: p.elevation = e0 - crossElevationDegrees * x; break;
                default: p.azimuth = a0 - crossAzimuthDegrees * x; break;
            }

            break;
        }

        case TrajectoryShape::figureEight:
        {
            // Two circles of diameter room touch at the base point. The first half of t rounds the
            // near one (radial -room at t = 0.25), the second the far one (radial +room at t =
            // 0.75). Both offsets are 0 at t = 0, 0.5 and 1, so the halves join without a jump.
            const auto half = 0.5f * room;

            if (t <= 0.5f)
                p = planarPoint (a0, e0, r0, half * (std::cos (2.0f * twoPi * t) - 1.0f), -half * std::sin (2.0f * twoPi * t));
            else
                p = planarPoint (a0, e0, r0, half * (1.0f - std::cos (2.0f * twoPi * (1.0f - t))), half * std::sin (2.0f * twoPi * (1.0f - t)));

            break;
        }

        case TrajectoryShape::heart:
        {
            const auto theta = twoPi * t;
            const auto s = std::sin (theta);
            // At theta = pi the radial sum is -13 - 5 + 2 - 1 = -17, so this scale puts the
            // heart's tip exactly at the edge of the room.
            const auto scale = room / heartScale;
            const auto radial = scale * (13.0f * std::cos (theta) - 5.0f * std::cos (2.0f * theta) - 2.0f * std::cos (3.0f * theta) - std::cos (4.0f * theta));
            p = planarPoint (a0, e0, r0, radial, scale * 16.0f * s * s * s);
            break;
        }

        case TrajectoryShape::helix:
            p.azimuth = a0 + 360.0f * t;
            // The height runs from pole to pole and does not depend on the base elevation.
            p.elevation = helixTopDegrees * std::cos (pi * t);
            break;

        case TrajectoryShape::infinity:
        {
            const auto theta = twoPi * t;
            const auto s = std::sin (theta), c = std::cos (theta);
            // Lies in 1..2, so the divisions need no check. The curve crosses the base point where
            // the cosine is 0, at t = 0.25 and 0.75.
            const auto denominator = 1.0f + s * s;
            p = planarPoint (a0, e0, r0, room * s * c / denominator, room * c / denominator);
            break;
        }

        case TrajectoryShape::line:
        {
            // The cosine is the same for t and 1 - t, so without the half-cycle shift both
            // directions would look alike. At phase 0 a forward run has lineT = 0.5 and starts at
            // lateral -room.
            const auto lineT = forward ? std::fmod (t + 0.5f, 1.0f) : t;
            p = planarPoint (a0, e0, r0, 0.0f, room * std::cos (twoPi * lineT));
            break;
        }

        case TrajectoryShape::orbit:
            p.azimuth = a0 + 360.0f * t;
            break;

        case TrajectoryShape::spiral:
        {
            // At t = 0 psi is 3.5 pi, which puts the point at radial -room; it winds in to the
            // base point at t = 1. The path is not closed, so the point jumps when the phase
            // wraps.
            const auto rho = room * (1.0f - t);
            const auto psi = spiralHalfTurns * pi * (1.0f - t);
            p = planarPoint (a0, e0, r0, rho * std::sin (psi), rho * std::cos (psi));
            break;
        }

        case TrajectoryShape::square:
            p = polygonPoint (tables::squareCorners, tables::squareScale * room, t, a0, e0, r0);
            break;

        case TrajectoryShape::triangle:
            p = polygonPoint (tables::triangleCorners, room, t, a0, e0, r0);
            break;

        default:
            break;
    }

    // The cases above may leave the ranges: an orbit around 170 degrees at t = 0.25 gives 260,
    // which becomes -100 here.
    p.azimuth = wrapAzimuth (p.azimuth);
    p.elevation = juce::jlimit (-90.0f, 90.0f, p.elevation);
    p.distance = juce::jlimit (0.0f, 1.0f, p.distance);
    return p;
}

TrajectoryEngine::ShapePosition TrajectoryEngine::evaluateRandomShape (int tap, float shapePhase) const
{
    if (tap < 0 || tap >= numTaps)
        return {};

    const auto& shape = randomShapes[(size_t) tap];

    if (! shape.initialised.load (relaxed))
        return {};

    // Turns cycles into radians; a sine of frequency 0.5 thus repeats after two cycles of the
    // phase.
    const auto x = twoPi * shapePhase;
    return { sumOfSines (shape.azimuthFrequencies, shape.azimuthPhases, shape.azimuthAmplitudes, x),
             sumOfSines (shape.elevationFrequencies, shape.elevationPhases, shape.elevationAmplitudes, x),
             sumOfSines (shape.distanceFrequencies, shape.distancePhases, shape.distanceAmplitudes, x) };
}

void TrajectoryEngine::resetTap (int tap, float azimuth, float elevation, float distance)
{
    const auto i = (size_t) tap;
    moving[i].store (false, relaxed);
    phase[i].store (0.0f, relaxed);
    // With none stored here, the next advance that has a shape takes its restart branch.
    lastShape[i].store (TrajectoryShape::none, relaxed);
    randomPhase[i].store (0.0f, relaxed);
    currentAzimuth[i].store (azimuth, relaxed);
    currentElevation[i].store (elevation, relaxed);
    currentDistance[i].store (distance, relaxed);
    baseAzimuth[i].store (azimuth, relaxed);
    baseElevation[i].store (elevation, relaxed);
    baseDistance[i].store (distance, relaxed);
    randomShapes[i].initialised.store (false, relaxed);
}

TrajectoryEngine::MotionState TrajectoryEngine::getMotionState (int tap) const
{
    if (tap < 0 || tap >= numTaps)
        return {};

    const auto i = (size_t) tap;
    return { baseAzimuth[i].load (relaxed), baseElevation[i].load (relaxed), baseDistance[i].load (relaxed),
             lastShape[i].load (relaxed),   phase[i].load (relaxed),         randomPhase[i].load (relaxed) };
}

bool TrajectoryEngine::isMoving (int tap) const
{
    return tap >= 0 && tap < numTaps && moving[(size_t) tap].load (relaxed);
}

TrajectoryEngine::ShapePosition TrajectoryEngine::getCurrentPosition (int tap) const
{
    if (tap < 0 || tap >= numTaps)
        return {};

    const auto i = (size_t) tap;
    return { currentAzimuth[i].load (relaxed), currentElevation[i].load (relaxed), currentDistance[i].load (relaxed) };
}

float TrajectoryEngine::randomSign()
{
    // Uses the generator that drawRandomShape reads, so an extra call shifts the paths drawn after
    // it, even with a fixed seed.
    return random.nextBool() ? 1.0f : -1.0f;
}

void TrajectoryEngine::setRandomSeed (juce::int64 seed)
{
    random.setSeed (seed);
}

float TrajectoryEngine::wrapAzimuth (float azimuthDegrees)
{
    // The same result as subtracting or adding 360 until the value fits, in bounded time.
    if (azimuthDegrees > 180.0f || azimuthDegrees < -180.0f)
    {
        // fmod keeps the sign, so both sides need their own correction: 190 becomes -170 and -190
        // becomes 170. Both 180 and -180 stay as they are.
        azimuthDegrees = std::fmod (azimuthDegrees, 360.0f);

        if (azimuthDegrees > 180.0f)
            azimuthDegrees -= 360.0f;
        else if (azimuthDegrees < -180.0f)
            azimuthDegrees += 360.0f;
    }

    return azimuthDegrees;
}

void TrajectoryEngine::drawRandomShape (int tap)
{
    auto& shape = randomShapes[(size_t) tap];

    // The order of the draws is part of the shape: a seed always gives the same paths.
    const auto draw = [this] (auto& frequencies, auto& phases, auto& amplitudes, size_t k, const tables::RandomAxis& axis)
    {
        // Angle frequencies fall between 0.15 and 1.9, distance frequencies between 0.15 and 1.4.
        // Separate statements fix the order of the draws: frequency, phase, sign.
        frequencies[k].store (axis.lowestFrequency + axis.frequencySpan * random.nextFloat(), relaxed);
        phases[k].store (twoPi * random.nextFloat(), relaxed);
        amplitudes[k].store (randomSign() * axis.amplitudes[k], relaxed);
    };

    for (size_t k = 0; k < (size_t) tables::randomAngleSines; ++k)
    {
        draw (shape.azimuthFrequencies, shape.azimuthPhases, shape.azimuthAmplitudes, k, tables::randomAzimuth);
        draw (shape.elevationFrequencies, shape.elevationPhases, shape.elevationAmplitudes, k, tables::randomElevation);
    }

    for (size_t k = 0; k < (size_t) tables::randomDistanceSines; ++k)
        draw (shape.distanceFrequencies, shape.distancePhases, shape.distanceAmplitudes, k, tables::randomDistance);

    // Keeps advance from drawing again in the next block; a change of shape or resetTap clears it.
    shape.initialised.store (true, relaxed);
}

// The stored base serves getMotionState; advance computes positions from its input instead.
void TrajectoryEngine::setBase (size_t tap, const MotionInput& input)
{
    baseAzimuth[tap].store (input.baseAzimuth, relaxed);
    baseElevation[tap].store (input.baseElevation, relaxed);
    baseDistance[tap].store (input.baseDistance, relaxed);
}
