#include "processor/MorvaneProcessor.h"

#include "engine/OutputFormatChoice.h"
#include "engine/OutputFormatTable.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
// A block holds a layout only while processBlock runs; waiting longer means the audio thread is
// stuck, and the build is given up rather than hanging the message thread.
constexpr auto maximumWaitForLayout = std::chrono::milliseconds (250);
constexpr auto layoutPollInterval = std::chrono::milliseconds (1);
} // namespace

void MorvaneProcessor::applyOutputFormat (int requestedFormatId)
{
    // prepareToPlay may build into the same idle layout from a host thread meanwhile.
    const std::lock_guard<std::mutex> preparing (hrtfPrepareMutex);
    buildOutputLayoutIfChanged (requestedFormatId);
}

void MorvaneProcessor::applyRestoredOutputFormat()
{
    const std::lock_guard<std::mutex> preparing (hrtfPrepareMutex);

    // Before the first prepareToPlay the bus width is not known; that prepare builds the layout.
    if (preparedBlockSize > 0)
        buildOutputLayoutIfChanged (configOutputFormat.load (std::memory_order_relaxed));
}

void MorvaneProcessor::buildOutputLayoutIfChanged (int requestedFormatId)
{
    const auto formatId = chooseOutputFormat (clampOutputFormatId (requestedFormatId), outputChannelCount);
    const auto active = activeOutputLayout.load (std::memory_order_seq_cst);

    if (formatId != outputLayouts[(size_t) active].formatId)
        buildOutputLayout (formatId);
}

int MorvaneProcessor::keepAlgorithmInOutputClass()
{
    // The algorithm first, then the layout: a restore publishes its layout before its algorithm,
    // so an algorithm read here is judged against its own layout or a later one, never an
    // earlier one.
    auto algorithm = configAlgorithm.load (std::memory_order_acquire);
    const auto formatId = outputLayouts[(size_t) activeOutputLayout.load (std::memory_order_seq_cst)].formatId;
    const auto* format = juce::isPositiveAndBelow (formatId, numOutputFormats) ? &outputFormats[(size_t) formatId] : nullptr;
    const auto stereo = format != nullptr && format->isStereo;
    if (formatId == OutputFormatIds::binaural || (format != nullptr && format->isAmbisonic))
        return algorithm;

    auto inClass = algorithm;
    if (stereo && algorithm < AlgorithmIds::firstStereoMode)
        inClass = AlgorithmIds::firstStereoMode;
    else if (! stereo && algorithm >= AlgorithmIds::firstStereoMode)
        inClass = AlgorithmIds::constantPower;

    // A restore that stored another algorithm meanwhile keeps it.
    if (inClass != algorithm && ! configAlgorithm.compare_exchange_strong (algorithm, inClass))
        return algorithm;

    return inClass;
}

bool MorvaneProcessor::buildOutputLayout (int formatId)
{
    const auto target = idleOutputLayout;

    // Right after a build the audio thread may still render a block with the block that was
    // active before it, which is the idle one now: wait for that block to end.
    const auto giveUpAt = std::chrono::steady_clock::now() + maximumWaitForLayout;
    while (outputLayoutInUse.load (std::memory_order_seq_cst) == target)
    {
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return false;

        std::this_thread::sleep_for (layoutPollInterval);
    }

    outputLayouts[(size_t) target].build (formatId);
    activeOutputLayout.store (target, std::memory_order_seq_cst);
    idleOutputLayout = 1 - target;
    return true;
}

const OutputLayout& MorvaneProcessor::takeUpOutputLayout() noexcept
{
    // Announce, then confirm that the index did not change meanwhile: a build that checked before
    // the announcement has published another index, which the next round takes up instead.
    auto index = activeOutputLayout.load (std::memory_order_seq_cst);
    for (;;)
    {
        outputLayoutInUse.store (index, std::memory_order_seq_cst);
        const auto confirmed = activeOutputLayout.load (std::memory_order_seq_cst);
        if (confirmed == index)
            return outputLayouts[(size_t) index];

        index = confirmed;
    }
}

void MorvaneProcessor::releaseOutputLayout() noexcept
{
    outputLayoutInUse.store (-1, std::memory_order_seq_cst);
}
