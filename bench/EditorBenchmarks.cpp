#include "editor/MorvaneEditor.h"
#include "processor/MorvaneProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// What the user waits for when the window opens, and what one refresh of the whole window costs
// (the editor's timer repaints it 30 times a second while it is visible). Painted into an image of
// the window's size, as the window's own buffer would be.
namespace
{
// The time from the host asking for the editor to the first complete picture of it.
void BM_EditorOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MorvaneProcessor processor (false);
    juce::Image image (juce::Image::ARGB, MorvaneEditor::editorWidth, MorvaneEditor::editorHeight, true);

    // The first window also loads the shared look-and-feel and its fonts; one kept open outside
    // the timing makes every measured opening a later one, as when a second window opens.
    const bool firstWindow = state.range (0) != 0;
    std::unique_ptr<MorvaneEditor> keepAlive;
    if (! firstWindow)
        keepAlive = std::make_unique<MorvaneEditor> (processor);

    for (auto _ : state)
    {
        auto editor = std::make_unique<MorvaneEditor> (processor);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        editor.reset();
    }
}

void BM_EditorPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    MorvaneProcessor processor (false);
    for (int object = 1; object <= MorvaneProcessor::numObjects; ++object)
        processor.parameters.getParameter ("object" + juce::String (object) + "_enabled")->setValueNotifyingHost (1.0f);

    MorvaneEditor editor (processor);
    editor.refreshObjectPositions();
    juce::Image image (juce::Image::ARGB, MorvaneEditor::editorWidth, MorvaneEditor::editorHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
} // namespace

BENCHMARK (BM_EditorOpen)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaint)->Unit (benchmark::kMillisecond);
