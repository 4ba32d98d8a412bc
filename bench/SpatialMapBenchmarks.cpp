#include "editor/MVNLookAndFeel.h"
#include "editor/SpatialMapComponent.h"
#include "engine/TrajectoryShape.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// One editor tick of the map at its laid-out size: twelve sounding objects moving round the
// listener, the selected one with its trajectory preview, three held by OSC, the sky drifting;
// then a full paint into an image, as the editor's repaint does.
void BM_SpatialMapPaintTwelveMovingObjects (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto lookAndFeel = getSharedLookAndFeel();

    SpatialMapComponent map;
    map.setLookAndFeel (lookAndFeel.get());
    map.setSize (556, 408);
    map.selectedObject = 3;
    for (int i = 0; i < SpatialMapComponent::numObjects; ++i)
    {
        map.previews[(size_t) i] = { 30.0f * (float) i, 10.0f, 0.5f, TrajectoryShape::circle, 0.0f, true, 0.0f };
        map.oscHeld[(size_t) i] = i % 4 == 1;
    }

    juce::Image image (juce::Image::ARGB, map.getWidth(), map.getHeight(), true);
    int tick = 0;
    for (auto _ : state)
    {
        const auto time = (float) tick / 30.0f;
        map.animationTime = time;
        for (int i = 0; i < SpatialMapComponent::numObjects; ++i)
        {
            const auto fi = (float) i;
            map.setObjectPosition (i, std::fmod (30.0f * fi + 40.0f * time, 360.0f) - 180.0f, 40.0f * std::sin (time + fi),
                                   0.3f + 0.6f * std::abs (std::sin (0.5f * time + fi)), true);
            map.levels[(size_t) i] = 0.5f + 0.4f * std::sin (2.0f * time + fi);
            map.previews[(size_t) i].phase = std::fmod (0.1f * time, 1.0f);
        }
        map.updatePulses();

        juce::Graphics g (image);
        map.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
        ++tick;
    }

    map.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (BM_SpatialMapPaintTwelveMovingObjects)->Unit (benchmark::kMicrosecond);
