/*
 * Maps shape ids to stored names and back through linear searches. Legacy names are only read:
 * "figure8" loads as 7 and is saved again as "infinity".
 */
#include "presets/TrajectoryShapeNames.h"

namespace
{
// Older files used these names for shapes that are now called otherwise.
struct LegacyShapeName
{
    const char* name;
    int shapeId;
};

constexpr LegacyShapeName legacyShapeNames[] = { { "lissajous", 13 }, { "figure8", 7 } };
} // namespace

juce::String trajectoryShapeToName (int shapeId)
{
    // The range check must come first, since ids read from files are not clamped.
    if (shapeId < 0 || shapeId >= numTrajectoryShapes)
        return trajectoryShapeNames[0];

    return trajectoryShapeNames[(size_t) shapeId];
}

int trajectoryShapeFromName (const juce::String& name)
{
    for (const auto& legacy : legacyShapeNames)
        if (name == legacy.name)
            return legacy.shapeId;

    for (size_t id = 0; id < trajectoryShapeNames.size(); ++id)
        if (name == trajectoryShapeNames[id])
            return (int) id;

    return 0;
}
