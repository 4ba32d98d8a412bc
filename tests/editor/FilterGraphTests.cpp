#include "editor/FilterGraphComponent.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The graph as the editor lays it out.
constexpr int graphWidth = 232;
constexpr int graphHeight = 104;

struct SizedGraph : EditorTest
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

// Records every callback in order, as text.
struct RecordedGraph : SizedGraph
{
    RecordedGraph()
    {
        graph.onDragStarted = [this] (bool isHighPass) { log.push_back (isHighPass ? "start hp" : "start lp"); };
        graph.onDragEnded = [this] (bool isHighPass) { log.push_back (isHighPass ? "end hp" : "end lp"); };
        graph.onHighPassQChanged = [this] (float q) { log.push_back ("q hp"); qs.push_back (q); };
        graph.onLowPassQChanged = [this] (float q) { log.push_back ("q lp"); qs.push_back (q); };
        graph.onFrequenciesChanged = [this] (float hp, float lp)
        {
            log.push_back ("frequencies");
            frequencies.push_back ({ hp, lp });
        };
    }

    juce::Point<float> handle (float frequencyHz) const { return { graph.frequencyToX (frequencyHz), 50.0f }; }

    std::vector<std::string> log;
    std::vector<float> qs;
    std::vector<juce::Point<float>> frequencies;
};

using FilterGraphMouse = RecordedGraph;

TEST_F (FilterGraphMouse, DraggingTheHighPassHandleMovesItsFrequencyAndQ)
{
    // x sets the frequency, the vertical distance from the press the Q.
    const auto start = handle (50.0f) + juce::Point<float> (5.0f, 0.0f);
    struct Case { juce::Point<float> to; float expectedFrequency; float expectedQ; };
    const Case cases[] = {
        { { 116.0f, start.y }, std::pow (10.0f, 1.5f + 1.30103f), 0.707f },
        { { 232.0f, start.y - 16.5f }, 20000.0f, 0.707f * std::exp (16.5f * 0.042f) },
        { { -80.0f, start.y + 16.5f }, 20.0f, 0.707f * std::exp (-16.5f * 0.042f) },
        { { 500.0f, start.y - 400.0f }, 20000.0f, 8.0f },
        { { 40.0f, start.y + 400.0f }, graph.xToFrequency (40.0f), 0.1f },
    };
    for (const auto& c : cases)
    {
        graph.highPassFrequency = 50.0f;
        graph.highPassQ = 0.707f;
        log.clear();
        SyntheticMouse::drag (graph, start, { c.to });

        const std::vector<std::string> expectedLog { "start hp", "q hp", "frequencies", "end hp" };
        EXPECT_EQ (log, expectedLog);
        EXPECT_NEAR (graph.highPassFrequency, c.expectedFrequency, c.expectedFrequency * 1.0e-4f) << c.to.toString();
        EXPECT_NEAR (graph.highPassQ, c.expectedQ, 1.0e-4f) << c.to.toString();
        EXPECT_NEAR (qs.back(), c.expectedQ, 1.0e-4f);
        EXPECT_EQ (frequencies.back(), juce::Point<float> (graph.highPassFrequency, 5000.0f));
    }
}

TEST_F (FilterGraphMouse, EveryDragEventReportsAndTheLowPassHandleHasItsOwnQ)
{
    graph.lowPassQ = 2.0f;
    const auto start = handle (5000.0f) - juce::Point<float> (11.5f, 0.0f);
    SyntheticMouse::drag (graph, start, { { 150.0f, start.y }, { 120.0f, start.y }, { 30.0f, start.y } });

    const std::vector<std::string> expectedLog { "start lp", "q lp", "frequencies", "q lp", "frequencies",
                                                 "q lp", "frequencies", "end lp" };
    EXPECT_EQ (log, expectedLog);
    // Sideways only: the Q it started with, whatever the distance.
    for (const auto q : qs)
        EXPECT_FLOAT_EQ (q, 2.0f);
    // The two cut-offs may cross.
    EXPECT_NEAR (graph.lowPassFrequency, graph.xToFrequency (30.0f), 0.01f);
    EXPECT_LT (graph.lowPassFrequency, graph.highPassFrequency * 2.0f);
    EXPECT_FLOAT_EQ (graph.highPassFrequency, 50.0f);
    EXPECT_FLOAT_EQ (graph.highPassQ, 0.707f);
}

TEST_F (FilterGraphMouse, PressesAwayFromBothHandlesStartNothing)
{
    struct Case { float offset; bool grabs; };
    const Case cases[] = { { 11.9f, true }, { -11.9f, true }, { 12.0f, false }, { -12.0f, false }, { 40.0f, false } };
    for (const auto& c : cases)
    {
        log.clear();
        const auto press = handle (1000.0f) + juce::Point<float> (c.offset, 0.0f);
        graph.highPassFrequency = 100.0f;
        graph.lowPassFrequency = 1000.0f;
        SyntheticMouse::drag (graph, press, { { 200.0f, -300.0f } });
        EXPECT_EQ (! log.empty(), c.grabs) << c.offset;
        if (! c.grabs)
        {
            EXPECT_FLOAT_EQ (graph.lowPassFrequency, 1000.0f);
            EXPECT_FLOAT_EQ (graph.lowPassQ, 0.707f);
        }
        graph.lowPassQ = 0.707f;
    }

    // Both handles in reach: the high-pass one wins, wherever the press is vertically.
    graph.highPassFrequency = 1000.0f;
    graph.lowPassFrequency = 1100.0f;
    log.clear();
    SyntheticMouse::drag (graph, { graph.frequencyToX (1100.0f), 100.0f }, {});
    const std::vector<std::string> expectedLog { "start hp", "end hp" };
    EXPECT_EQ (log, expectedLog);
}

TEST_F (FilterGraphMouse, StoredValuesChangeOnlyBeyondTheirThresholds)
{
    graph.setFrequencies (50.01f, 4999.99f);
    graph.setQs (0.7079f, 0.7061f);
    EXPECT_FLOAT_EQ (graph.highPassFrequency, 50.0f);
    EXPECT_FLOAT_EQ (graph.lowPassFrequency, 5000.0f);
    EXPECT_FLOAT_EQ (graph.highPassQ, 0.707f);
    EXPECT_FLOAT_EQ (graph.lowPassQ, 0.707f);

    // Either value changing far enough stores both.
    graph.setFrequencies (50.005f, 5000.02f);
    graph.setQs (0.7075f, 0.709f);
    EXPECT_FLOAT_EQ (graph.highPassFrequency, 50.005f);
    EXPECT_FLOAT_EQ (graph.lowPassFrequency, 5000.02f);
    EXPECT_FLOAT_EQ (graph.highPassQ, 0.7075f);
    EXPECT_FLOAT_EQ (graph.lowPassQ, 0.709f);
}

// Painting at the laid-out size with the editor's look-and-feel.
struct PaintedGraph : SizedGraph
{
    PaintedGraph() { graph.setLookAndFeel (lookAndFeel.get()); }
    ~PaintedGraph() override { graph.setLookAndFeel (nullptr); }

    juce::Image paint() { return ComponentImage::paintOver (graph, juce::Colours::black); }

    static juce::Colour over (juce::Colour base, juce::uint32 colour, float alpha)
    {
        return base.overlaidWith (juce::Colour (colour).withAlpha (alpha));
    }

    // The row in column x whose colour is closest to the curve's.
    static int curveRow (const juce::Image& image, int x)
    {
        const juce::Colour curve (Palette::filter);
        int bestRow = -1;
        float bestDistance = std::numeric_limits<float>::max();
        for (int y = 2; y < image.getHeight() - 2; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            const auto distance = std::abs (c.getFloatRed() - curve.getFloatRed())
                                  + std::abs (c.getFloatGreen() - curve.getFloatGreen())
                                  + std::abs (c.getFloatBlue() - curve.getFloatBlue());
            if (distance < bestDistance)
            {
                bestDistance = distance;
                bestRow = y;
            }
        }
        return bestRow;
    }

    std::shared_ptr<MVNLookAndFeel> lookAndFeel = getSharedLookAndFeel();
    const juce::Colour background { Palette::panel };
};

using FilterGraphPainting = PaintedGraph;

TEST_F (FilterGraphPainting, BackgroundGridAndCurveWhereTheMappingsPutThem)
{
    const auto image = paint();
    using ComponentImage::near;
    using ComponentImage::pixel;

    // Away from grid lines and above the curve: the panel colour.
    EXPECT_TRUE (near (pixel (image, 116, 25), background, 2)) << ComponentImage::describe (pixel (image, 116, 25));

    // Decade lines at full strength, 500 Hz at half, 600 Hz at a quarter (x = 131, 108, 114).
    struct Line { float frequencyHz; float alpha; };
    for (const auto& line : { Line { 1000.0f, 1.0f }, Line { 500.0f, 0.5f }, Line { 600.0f, 0.25f } })
    {
        const auto x = (int) std::lround (graph.frequencyToX (line.frequencyHz));
        EXPECT_TRUE (near (pixel (image, x, 25), over (background, Palette::frame, line.alpha), 2))
            << line.frequencyHz << " Hz at x " << x << ": " << ComponentImage::describe (pixel (image, x, 25));
        EXPECT_TRUE (near (pixel (image, x + 1, 25), background, 2)) << line.frequencyHz;
    }

    // The +6 dB line (y = 35) at 0.3.
    EXPECT_TRUE (near (pixel (image, 116, 35), over (background, Palette::frame, 0.3f), 2))
        << ComponentImage::describe (pixel (image, 116, 35));

    // The curve runs through the response computed independently of the graph's mapping code.
    const auto independentY = [] (float x)
    {
        const double f = std::pow (10.0, 3.0 * x / graphWidth + std::log10 (20.0));
        const auto magnitude = [] (double ratio, double q, bool highPass)
        {
            const double d = std::sqrt ((1 - ratio * ratio) * (1 - ratio * ratio) + (ratio / q) * (ratio / q));
            return (highPass ? ratio * ratio : 1.0) / d;
        };
        const double db = 20.0 * std::log10 (magnitude (f / 50.0, 0.707, true) * magnitude (f / 5000.0, 0.707, false));
        return 52.0 - db * 50.0 / 18.0;
    };
    for (const int x : { 10, 20, 60, 116, 170, 200, 220 }) // away from the handles at x 31 and 185
        EXPECT_NEAR (curveRow (image, x), independentY ((float) x), 1.5) << "column " << x;
}

TEST_F (FilterGraphPainting, HandlesSitOnTheResponseAtTheirCutOffs)
{
    graph.setQs (4.0f, 0.707f);
    const auto image = paint();
    using ComponentImage::near;
    using ComponentImage::pixel;
    const juce::Colour handleColour (Palette::filter);

    // The high-pass handle, filled, rises with its resonance to 20 log10 4 = +12 dB (y 18.6).
    const auto hpX = (int) graph.frequencyToX (50.0f);
    const auto hpY = (int) graph.gainToY (graph.responseDb (50.0f));
    EXPECT_NEAR (graph.gainToY (graph.responseDb (50.0f)), 52.0f - 12.04f * 50.0f / 18.0f, 0.1f);
    EXPECT_TRUE (near (pixel (image, hpX, hpY - 3), handleColour, 2)) << ComponentImage::describe (pixel (image, hpX, hpY - 3));
    EXPECT_TRUE (near (pixel (image, hpX, hpY + 3), handleColour, 2));

    // The low-pass handle is a ring: its colour on the rim, not inside.
    const auto lpX = graph.frequencyToX (5000.0f);
    const auto lpY = graph.gainToY (graph.responseDb (5000.0f));
    EXPECT_TRUE (near (pixel (image, (int) lpX, (int) (lpY - 5.0f)), handleColour, 40))
        << ComponentImage::describe (pixel (image, (int) lpX, (int) (lpY - 5.0f)));
    EXPECT_FALSE (near (pixel (image, (int) lpX, (int) (lpY - 2.5f)), handleColour, 40));
}

TEST_F (FilterGraphPainting, DisabledGraphIsDrawnAtThirtyPercent)
{
    graph.enabled = false;
    const auto image = paint();
    using ComponentImage::near;
    using ComponentImage::pixel;

    const auto hpX = (int) graph.frequencyToX (50.0f);
    const auto hpY = (int) graph.gainToY (graph.responseDb (50.0f));
    EXPECT_TRUE (near (pixel (image, hpX, hpY - 3), over (background, Palette::filter, 0.3f), 3))
        << ComponentImage::describe (pixel (image, hpX, hpY - 3));
    const auto decadeX = (int) std::lround (graph.frequencyToX (1000.0f));
    EXPECT_TRUE (near (pixel (image, decadeX, 25), over (background, Palette::frame, 0.3f), 2));
    // The panel itself stays opaque.
    EXPECT_TRUE (near (pixel (image, 116, 25), background, 2));

    // Dimmed, the handles still drag.
    SyntheticMouse::drag (graph, { graph.frequencyToX (5000.0f), 40.0f }, { { 200.0f, 40.0f } });
    EXPECT_NEAR (graph.lowPassFrequency, graph.xToFrequency (200.0f), 0.1f);
}
} // namespace
