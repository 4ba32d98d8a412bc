#include "editor/FilterGraphComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The graph as the editor lays it out.
constexpr int graphWidth = 232;
constexpr int graphHeight = 104;

struct SizedGraph : ::testing::Test
{
    SizedGraph() { graph.setSize (graphWidth, graphHeight); }
    FilterGraphComponent graph;
};

using FilterGraphMapping = SizedGraph;

TEST_F (FilterGraphMapping, FrequencyAxisIsThreeDecadesFromTwentyHertzAcrossTheWidth)
{
    struct Case { float frequencyHz; float expectedX; };
    const Case cases[] = {
        { 20.0f, 0.0f },
        { 200.0f, graphWidth / 3.0f },
        { 2000.0f, graphWidth * 2.0f / 3.0f },
        { 20000.0f, (float) graphWidth },
        { 1000.0f, graphWidth * (float) std::log10 (50.0) / 3.0f },
        { 5.0f, 0.0f },              // below the axis: pinned to the left edge
        { 96000.0f, (float) graphWidth }, // above it: pinned to the right edge
    };
    for (const auto& c : cases)
        EXPECT_NEAR (graph.frequencyToX (c.frequencyHz), c.expectedX, 1.0e-3f) << c.frequencyHz << " Hz";

    for (const float x : { 0.0f, 1.0f, 57.5f, 116.0f, 231.0f, 232.0f })
        EXPECT_NEAR (graph.frequencyToX (graph.xToFrequency (x)), x, 2.0e-3f) << "x " << x;
    EXPECT_NEAR (graph.xToFrequency (0.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (graph.xToFrequency ((float) graphWidth), 20000.0f, 1.0f);
}

TEST_F (FilterGraphMapping, LevelScaleSpansEighteenDecibelsBetweenTheMargins)
{
    // Half-height (104 - 4) / 2 = 50 pixels per 18 dB, 0 dB at y = 52.
    struct Case { float gainDb; float expectedY; };
    const Case cases[] = {
        { 0.0f, 52.0f },
        { 18.0f, 2.0f },
        { -18.0f, 102.0f },
        { 9.0f, 27.0f },
        { -6.0f, 52.0f + 50.0f / 3.0f },
        { 40.0f, 2.0f },                   // above the scale: held at the top margin
        { -80.0f, 52.0f + 80.0f * 50.0f / 18.0f }, // below it: runs off the bottom
    };
    for (const auto& c : cases)
        EXPECT_NEAR (graph.gainToY (c.gainDb), c.expectedY, 1.0e-3f) << c.gainDb << " dB";
}

TEST (FilterGraphResponse, SecondOrderMagnitudes)
{
    constexpr float butterworthQ = 0.70710678f;
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float f; float fc; float q; float highPass; float lowPass; };
    const Case cases[] = {
        // At the cut-off both factors equal Q.
        { 1000.0f, 1000.0f, butterworthQ, butterworthQ, butterworthQ },
        { 1000.0f, 1000.0f, 4.0f, 4.0f, 4.0f },
        // An octave away: |1 - x²|² + (x/Q)² = 9 + 8 at x = 2, 9/16 + 1/2 at x = 1/2.
        { 2000.0f, 1000.0f, butterworthQ, 4.0f / std::sqrt (17.0f), 1.0f / std::sqrt (17.0f) },
        { 500.0f, 1000.0f, butterworthQ, 0.25f / std::sqrt (1.0625f), 1.0f / std::sqrt (1.0625f) },
        // A cut-off below 1 Hz: the high-pass passes everything, the low-pass nothing.
        { 100.0f, 0.5f, butterworthQ, 1.0f, 0.0f },
        // A vanishing radicand gives 0 instead of dividing by zero.
        { 1000.0f, 1000.0f, inf, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "f " << c.f << " fc " << c.fc << " q " << c.q);
        EXPECT_NEAR (FilterGraphComponent::highPassMagnitude (c.f, c.fc, c.q), c.highPass, 1.0e-5f);
        EXPECT_NEAR (FilterGraphComponent::lowPassMagnitude (c.f, c.fc, c.q), c.lowPass, 1.0e-5f);
    }
}

TEST (FilterGraphResponse, CombinesBothFiltersAndFloorsAtMinusEighty)
{
    FilterGraphComponent graph;
    // Defaults: high-pass 50 Hz, low-pass 5 kHz, both Butterworth.
    EXPECT_NEAR (graph.responseDb (1000.0f), 0.0f, 0.05f);
    EXPECT_NEAR (graph.responseDb (50.0f), -3.01f, 0.05f);
    EXPECT_NEAR (graph.responseDb (5000.0f), -3.01f, 0.05f);
    EXPECT_NEAR (graph.responseDb (20.0f), 20.0f * std::log10 (0.16f / std::sqrt (0.7056f + 0.32f)), 0.01f);

    graph.lowPassFrequency = 0.5f;
    EXPECT_FLOAT_EQ (graph.responseDb (1000.0f), -80.0f);
}
} // namespace
