#pragma once

#include "editor/ReverseSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The slide-out drawer beside the spatial map with six knobs that offset every enabled object at
// once (AZIM, ELEV, DIST, PITCH, DOPPLER, SPEED, by offset index 0 to 5). Closed it is a narrow
// strip with a vertical "GLOBAL" tab; a click on the strip slides it open to show the knob column.
// The drawer knows nothing of objects or parameters: it reports each knob movement as a delta
// from the knob's previous value, and the editor applies it, moves the knobs back through
// setOffset and resetOffsets without feedback, and places the drawer at currentWidth whenever
// onOpenStateChanged fires.
//
// Message thread only. Widths in pixels; offsets in the units of their knobs (degrees, 0..1
// distance, semitones, percent, Hz).
class GlobalTapDrawerComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int numOffsets = 6;
    static constexpr int closedWidth = 14;
    static constexpr int openWidth = 78;
    static constexpr int handleWidth = 16;
    static constexpr int animationIntervalMs = 16;

    explicit GlobalTapDrawerComponent (juce::LookAndFeel* lookAndFeel);

    // Moves a knob (index 0..5, others ignored) without reporting a change; the next change the
    // user makes is measured from this value.
    void setOffset (int index, float value);
    // The knob's value, 0 for an index outside 0..5.
    float getOffset (int index) const;
    // All six knobs to 0 without reporting a change.
    void resetOffsets();

    // Nothing when the state is unchanged. Animated: slides over the following timer ticks;
    // otherwise jumps to the new width and calls onOpenStateChanged at once.
    void setOpen (bool shouldBeOpen, bool animate);

    // The text a knob shows for a value with the given decimal places (none: the value rounded
    // to an integer); a zero never shows a minus sign.
    static juce::String formatOffsetText (double value, int decimalPlaces);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    // One animation step: the width moves a quarter of the way to the target, rounded up to a
    // whole pixel, and lands on it once it is within a pixel; then the timer stops.
    void timerCallback() override;

    // Each called only when set. onOpenStateChanged fires after every animation tick and after a
    // non-animated setOpen.
    std::function<void (int offsetIndex, float delta)> onOffsetChanged;
    std::function<void()> onOpenStateChanged;
    std::function<void (int offsetIndex)> onDragStarted;
    std::function<void (int offsetIndex)> onDragEnded;

    // Read by the editor to store the state and to place the drawer.
    bool open = false;
    int currentWidth = closedWidth;

private:
    // The knob column; paints its own background and the separator between the position and the
    // motion knobs.
    class KnobPanel : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    bool isInHandle (juce::Point<float> position) const;
    void setHovered (bool shouldBeHovered);
    void knobValueChanged (int index);
    void layoutKnobPanel();
    void drawDrawerArrow (juce::Graphics& g, float centreX, float y) const;

    bool suppressCallbacks = false;
    bool hovered = false;
    juce::LookAndFeel* lookAndFeel = nullptr;
    int targetWidth = closedWidth;

    KnobPanel knobPanel;
    ReverseSlider azimuthKnob;
    juce::Slider elevationKnob, distanceKnob, pitchKnob, dopplerKnob, speedKnob;
    const std::array<juce::Slider*, numOffsets> knobs { &azimuthKnob, &elevationKnob, &distanceKnob,
                                                        &pitchKnob, &dopplerKnob, &speedKnob };
    std::array<juce::Label, numOffsets> captionLabels;
    std::array<float, numOffsets> lastValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalTapDrawerComponent)
};
