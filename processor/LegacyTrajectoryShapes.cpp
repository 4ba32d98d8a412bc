#include "processor/LegacyTrajectoryShapes.h"

#include <iterator>

namespace LegacyTrajectoryShapes
{
namespace
{
    // None, Spiral, Orbit, Bounce, Infinity, Random in the current numbering.
    constexpr int legacyTrajectoryShapeMap[] = { 0, 11, 9, 1, 7, 10 };
} // namespace

int remapLegacyTrajectoryShape (int number)
{
    if (number < 0 || number >= static_cast<int> (std::size (legacyTrajectoryShapeMap)))
        return 0;

    return legacyTrajectoryShapeMap[number];
}
} // namespace LegacyTrajectoryShapes
