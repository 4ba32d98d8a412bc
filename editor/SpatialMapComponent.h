#pragma once

#include "editor/MapStar.h"
#include "editor/TrajectoryPreview.h"
#include "processor/ObjectPosition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class MorvaneProcessor;

// The top-down map of the twelve objects: azimuth 0 points up, positive azimuth to the left, the
// distance 0..1 runs from the centre to the outer ring. Clicking a dot selects its object,
// dragging it changes the object's azimuth and distance (never its elevation).
//
// Message thread only. The map owns no parameters: the editor writes the positions, trajectory
// state, levels and selection into the public members every tick and repaints; the map reports
// the user's gestures through its listeners and the two drag callbacks. Object indices 0..11.
class SpatialMapComponent : public juce::Component
{
public:
    static constexpr int numObjects = 12;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Every drag step of an object: its new azimuth (degrees -180..180) and distance (0..1).
        virtual void objectMoved (int objectIndex, float azimuthDeg, float distance) = 0;
        // The mouse went down on the object's dot.
        virtual void objectSelected (int objectIndex) = 0;
    };

    struct MapPosition
    {
        float azimuth = 0.0f;
        float distance = 0.0f;
    };

    SpatialMapComponent();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Stores one object's position and repaints; an index outside 0..11 is ignored.
    void setObjectPosition (int index, float azimuth, float elevation, float distance, bool enabled);
    // Once per visible editor tick, after levels was written: advances each object's pulse.
    void updatePulses();

    juce::Point<float> objectToScreen (float azimuthDeg, float distance) const;
    MapPosition screenToObject (juce::Point<float> point) const;
    // The object whose dot lies under the point: the selected one first, then 11 down to 0; -1.
    int findObjectAt (juce::Point<float> point) const;
    bool hitsObject (int index, juce::Point<float> point) const;

    // Called with the object index when a drag begins and when the mouse is released after it.
    std::function<void (int)> onObjectDragStarted;
    std::function<void (int)> onObjectDragEnded;

    std::array<ObjectPosition, numObjects> objects {};
    std::array<TrajectoryPreview, numObjects> previews {};
    std::array<bool, numObjects> oscHeld {};
    int selectedObject = -1;
    // -1 while no drag is in progress.
    int draggedObject = -1;
    // Only the "Random" preview reads it, for the random shape of the processor's trajectory
    // engine; may stay null.
    MorvaneProcessor* processor = nullptr;
    juce::ListenerList<Listener> listeners;
    // The same sky in every instance, generated once.
    std::vector<MapStar> stars;
    // Seconds; the editor advances it while its window is visible.
    float animationTime = 0.0f;
    // Smoothed output level of each object.
    std::array<float, numObjects> levels {};
    // 0..1 through each object's level pulse.
    std::array<float, numObjects> pulsePhases {};

private:
    // The fonts of one paint, from the look-and-feel the map has at that moment.
    struct MapFonts
    {
        juce::Font ringLabel, directionLetter, objectNumber, oscTag, elevationLabel;
    };

    MapFonts makeFonts();
    void paintSky (juce::Graphics& g);
    void paintGrid (juce::Graphics& g, const MapFonts& fonts) const;
    void paintTrajectoryPreview (juce::Graphics& g) const;
    void paintObject (juce::Graphics& g, int index, const MapFonts& fonts) const;

    float mapRadius() const;
    juce::Point<float> centre() const;
    float dotDiameter (int index) const;

    void createStars();
    static float nextStarRandom (std::uint32_t& state);

    // The field and its darkening towards the edges depend only on the size: drawn once per size,
    // since filling the gradient is most of a paint's cost.
    juce::Image fieldImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpatialMapComponent)
};
