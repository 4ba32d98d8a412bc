#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The magnitude response of the global high-pass and low-pass filters on a logarithmic 20 Hz to
// 20 kHz axis with a ±18 dB scale. Dragging a cut-off handle sideways moves its frequency and
// vertically its resonance. The graph holds only a display copy of the four values: the editor
// writes them every tick through setFrequencies and setQs, sets `enabled` directly, and turns the
// callbacks into parameter changes.
//
// Message thread only. Frequencies in Hz, Q plain, gains in dB, positions in component pixels.
class FilterGraphComponent : public juce::Component
{
public:
    static constexpr float minFrequencyHz = 20.0f;
    static constexpr float maxFrequencyHz = 20000.0f;
    static constexpr float minQ = 0.1f;
    static constexpr float maxQ = 8.0f;

    FilterGraphComponent();

    // Store and repaint only on a real change (more than 0.01 Hz, more than 0.001 in Q), since
    // the editor calls these every tick.
    void setFrequencies (float highPass, float lowPass);
    void setQs (float newHighPassQ, float newLowPassQ);

    // Axis and level mappings at the current size.
    float frequencyToX (float frequencyHz) const;
    float xToFrequency (float x) const;
    float gainToY (float gainDb) const;

    // Second-order magnitudes at frequency f of a filter with cut-off fc and resonance q.
    static float highPassMagnitude (float f, float fc, float q);
    static float lowPassMagnitude (float f, float fc, float q);
    // Both filters at frequency f, in dB (floored at -80 dB).
    float responseDb (float frequencyHz) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Each called only when set.
    std::function<void (float highPass, float lowPass)> onFrequenciesChanged;
    std::function<void (float q)> onHighPassQChanged;
    std::function<void (float q)> onLowPassQChanged;
    std::function<void (bool isHighPass)> onDragStarted;
    std::function<void (bool isHighPass)> onDragEnded;

    float highPassFrequency = 50.0f;
    float lowPassFrequency = 5000.0f;
    float highPassQ = 0.707f;
    float lowPassQ = 0.707f;

    // Written by the editor from the filter switch (followed by a repaint): a disabled graph is
    // drawn dimmed and stays draggable.
    bool enabled = true;

private:
    enum DragTarget { noTarget = 0, highPassTarget = 1, lowPassTarget = 2 };

    void paintScale (juce::Graphics& g, float alpha);
    void paintCurve (juce::Graphics& g, float alpha) const;
    void paintHandles (juce::Graphics& g, float alpha) const;

    int dragTarget = noTarget;
    float dragStartY = 0.0f;
    float dragStartQ = 0.707f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphComponent)
};
