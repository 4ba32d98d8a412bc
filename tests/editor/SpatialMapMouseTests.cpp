/*
 * Feeds hand-made mouse events to the map and compares the callbacks that come out, in order.
 * dragThrough() turns a list of points into a press, drags and a release; the map picks the object
 * under the press, converts each drag point and notifies. GestureLog puts the listener calls and
 * the two drag callbacks into one list, so their order relative to each other can be checked. An
 * object's gesture reads selected, started, any number of moved, then ended.
 */
#include "editor/SpatialMapComponent.h"
#include "editor/support/EditorTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What a host-side listener sees of the map's gestures, in order.
struct GestureLog : SpatialMapComponent::Listener
{
    // Only "moved" fills in the position; the other entries leave both values at 0.
    struct Entry
    {
        std::string what;
        int index;
        float azimuth = 0.0f;
        float distance = 0.0f;
    };

    void objectMoved (int objectIndex, float azimuthDeg, float distance) override
    {
        entries.push_back ({ "moved", objectIndex, azimuthDeg, distance });
    }

    void objectSelected (int objectIndex) override { entries.push_back ({ "selected", objectIndex }); }

    // The map keeps a pointer to this log in its listener list and in both callbacks, so the log
    // must not be copied or moved after attaching.
    void attach (SpatialMapComponent& map)
    {
        map.listeners.add (this);
        map.onObjectDragStarted = [this] (int i) { entries.push_back ({ "started", i }); };
        map.onObjectDragEnded = [this] (int i) { entries.push_back ({ "ended", i }); };
    }

    int count (const std::string& what) const
    {
        return (int) std::count_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.what == what; });
    }

    std::vector<Entry> entries;
};

juce::MouseEvent mouseEventAt (SpatialMapComponent& map, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The map is both the receiving and the originating component, so positions are in its own
    // coordinates. The 1 is the click count.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &map,
             &map,
             now,
             downPosition,
             now,
             1,
             dragged };
}

// Presses at the first point, drags through the others and releases at the last.
void dragThrough (SpatialMapComponent& map, const std::vector<juce::Point<float>>& points)
{
    // Needs at least one point, since front() and back() are undefined on an empty list. A single
    // point gives a press and a release with no drag between.
    const auto down = points.front();
    map.mouseDown (mouseEventAt (map, down, down, false));
    for (size_t i = 1; i < points.size(); ++i)
        map.mouseDrag (mouseEventAt (map, points[i], down, true));
    map.mouseUp (mouseEventAt (map, points.back(), down, points.size() > 1));
}

class SpatialMapMouse : public EditorTest
{
protected:
    SpatialMapMouse()
    {
        map.setSize (556, 408);
        // Object 5 has an elevation so that a drag which lost it would show. Object 8 is the
        // bystander in that test.
        map.setObjectPosition (5, 30.0f, 25.0f, 0.5f, true);
        map.setObjectPosition (8, -120.0f, 0.0f, 0.8f, true);
        // Attached after the objects are placed, so the log starts with nothing from the set-up.
        log.attach (map);
    }

    // The log is declared after the map and so is destroyed first; this takes its pointer off the
    // list while both still exist.
    ~SpatialMapMouse() override { map.listeners.remove (&log); }

    SpatialMapComponent map;
    GestureLog log;
};

TEST_F (SpatialMapMouse, DragReportsEveryStepAtTheMappedPositionAndEndsOnce)
{
    // Centre (278, 204), outer ring 183.6 pixels; each step with the position it maps to.
    struct Step
    {
        juce::Point<float> point;
        float azimuth, distance;
    };
    // 45.9 pixels to the right of the centre is 45.9 / 183.6 = 0.25 at azimuth -90. The point 400
    // right and 400 up is about 566 pixels away, so its distance is cut to 1.
    const Step steps[] = {
        { { 278.0f, 204.0f - 91.8f }, 0.0f, 0.5f },
        { { 278.0f - 91.8f, 204.0f }, 90.0f, 0.5f },
        { { 278.0f + 45.9f, 204.0f }, -90.0f, 0.25f },
        { { 278.0f + 400.0f, 204.0f - 400.0f }, -45.0f, 1.0f }, // outside the map: the rim
        { { 278.0f + 400.0f, 204.0f - 400.0f }, -45.0f, 1.0f }, // a repeated event is reported again
        { { 278.0f, 204.0f }, 0.0f, 0.0f },                     // the centre (azimuth not checked)
    };

    // The press is about 2.2 pixels off the dot's centre. The steps still expect the exact pointer
    // positions, so this offset must not be carried along.
    std::vector<juce::Point<float>> points { map.objectToScreen (30.0f, 0.5f) + juce::Point<float> { 2.0f, -1.0f } };
    for (const auto& step : steps)
        points.push_back (step.point);
    dragThrough (map, points);

    const auto numSteps = std::size (steps);
    // Six moves plus selected, started and ended make 9 entries; the press itself reports no move.
    ASSERT_EQ (log.entries.size(), numSteps + 3);
    EXPECT_EQ (log.entries[0].what, "selected");
    EXPECT_EQ (log.entries[0].index, 5);
    EXPECT_EQ (log.entries[1].what, "started");
    EXPECT_EQ (log.entries[1].index, 5);
    for (size_t i = 0; i < numSteps; ++i)
    {
        SCOPED_TRACE (testing::Message() << "step " << i);
        const auto& entry = log.entries[i + 2];
        EXPECT_EQ (entry.what, "moved");
        EXPECT_EQ (entry.index, 5);
        if (steps[i].distance > 0.0f)
            EXPECT_NEAR (entry.azimuth, steps[i].azimuth, 0.01f);
        EXPECT_NEAR (entry.distance, steps[i].distance, 1.0e-4f);
    }
    EXPECT_EQ (log.entries.back().what, "ended");
    EXPECT_EQ (log.entries.back().index, 5);
    EXPECT_EQ (log.count ("ended"), 1);

    // The map holds the last step; elevation, enabled state and the other objects stay.
    EXPECT_EQ (map.objects[5].distance, 0.0f);
    EXPECT_EQ (map.objects[5].elevation, 25.0f);
    EXPECT_TRUE (map.objects[5].enabled);
    EXPECT_EQ (map.objects[8].azimuth, -120.0f);
    EXPECT_EQ (map.objects[8].distance, 0.8f);
    EXPECT_EQ (map.draggedObject, -1);
    // Selecting is the editor's answer to objectSelected, not the map's.
    EXPECT_EQ (map.selectedObject, -1);
}

TEST_F (SpatialMapMouse, PressOutsideEveryDotStartsNothing)
{
    // Object 5 at elevation 25 has D = 14 + 5 sin 25 = 16.1 and a hit radius of 10.06 pixels, so
    // 10.5 is just outside.
    const auto beside = map.objectToScreen (30.0f, 0.5f) + juce::Point<float> { 10.5f, 0.0f };
    const auto disabledDot = map.objectToScreen (0.0f, 0.5f); // object 0 is there, disabled
    // A copy of all objects, to compare with after the drags.
    const auto before = map.objects;

    // Two drag steps follow each press, so moving with no object held is covered as well.
    for (const auto start : { beside, disabledDot })
        dragThrough (map, { start, { 100.0f, 100.0f }, { 300.0f, 50.0f } });

    EXPECT_TRUE (log.entries.empty());
    EXPECT_EQ (map.draggedObject, -1);
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (map.objects[i].azimuth, before[i].azimuth);
        EXPECT_EQ (map.objects[i].distance, before[i].distance);
    }
}

TEST_F (SpatialMapMouse, ClickWithoutDragSelectsAndEndsWithoutMoving)
{
    const auto dot = map.objectToScreen (-120.0f, 0.8f);
    dragThrough (map, { dot });

    ASSERT_EQ (log.entries.size(), 3u);
    EXPECT_EQ (log.entries[0].what, "selected");
    EXPECT_EQ (log.entries[1].what, "started");
    EXPECT_EQ (log.entries[2].what, "ended");
    for (const auto& entry : log.entries)
        EXPECT_EQ (entry.index, 8);
    // Exact equality: a click must not send the position through pixels and back, which could
    // change its last digits.
    EXPECT_EQ (map.objects[8].azimuth, -120.0f);

    // Without callbacks a drag still moves the object and ends cleanly.
    map.onObjectDragStarted = nullptr;
    // Calling an empty std::function throws, so the map has to test both before use. The listener
    // stays attached and still logs the move.
    map.onObjectDragEnded = nullptr;
    log.entries.clear();
    dragThrough (map, { dot, { 278.0f, 204.0f - 91.8f } });
    EXPECT_EQ (log.count ("moved"), 1);
    EXPECT_NEAR (map.objects[8].distance, 0.5f, 1.0e-4f);
    EXPECT_EQ (map.draggedObject, -1);
}
} // namespace
