/*
 * Feeds synthetic signals through the pitch shifter and checks the bypass, the shifted path and
 * the moves between them. Exact comparisons hold wherever the output must equal the delayed input
 * or a second shifter's output; the shifted sound itself is judged by its spectrum, level or peak
 * position. A shifter carries state from sample to sample, so tests build a new one for each
 * independent case. The last tests compare block processing with sample processing, and shifters
 * sharing one scratch with shifters working alone.
 */
#include "engine/PitchShifter.h"

#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int frameSize = PitchShifter::frameSize;

// Runs the whole input at one fixed shift. Output i is what came out as input i went in, so
// latency shows up as an offset between the two vectors. The shifter is not reset, so a second
// call goes on from the state the first one left.
std::vector<float> shift (PitchShifter& shifter, const std::vector<float>& input, float semitones)
{
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = shifter.processSample (input[i], semitones);
    return output;
}

// The bin, in 2048-point DFT bins, that holds most of a stretch's energy.
int strongestBin (const float* samples)
{
    // Starts at bin 1 and stops short of half the frame, which leaves out DC and Nyquist. The
    // strict comparison below keeps the lower bin on a tie and returns 0 for silence, a bin no
    // test expects.
    int best = 0;
    double bestMagnitude = 0.0;
    for (int bin = 1; bin < frameSize / 2; ++bin)
    {
        const auto magnitude = TestSignals::windowedBinMagnitude (samples, frameSize, bin);
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = bin;
        }
    }
    return best;
}

// Sums five bins because the window spreads even a bin-centred sine over its neighbours. The
// centre must lie at least two bins inside the spectrum.
double bandEnergy (const float* samples, int centreBin)
{
    double sum = 0.0;
    for (int bin = centreBin - 2; bin <= centreBin + 2; ++bin)
    {
        const auto magnitude = TestSignals::windowedBinMagnitude (samples, frameSize, bin);
        sum += magnitude * magnitude;
    }
    return sum;
}

// A whole number of periods per frame, so the sine sits exactly on a bin and an octave moves it to
// another exact bin: 200 up, 50 down. It is a double so that dividing by frameSize gives a
// fraction and not an integer 0.
constexpr double sourceBin = 100.0;
} // namespace

TEST (PitchShifter, ZeroShiftIsTheInputDelayed)
{
    auto shifter = std::make_unique<PitchShifter>();
    const auto input = TestSignals::noise (3 * frameSize);
    const auto output = shift (*shifter, input, 0.0f);

    // The first outputs must be exactly 0, as the delay starts empty; after them each sample is
    // the input bit for bit. The index i - latency is unsigned, so it may only be formed once i
    // has reached the latency.
    constexpr auto latency = PitchShifter::bypassLatencySamples;
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < (size_t) latency ? 0.0f : input[i - latency]) << i;
    EXPECT_TRUE (shifter->isBypassed());
}

TEST (PitchShifter, OctaveShiftsMoveABinCentredSine)
{
    struct Case
    {
        float semitones;
        int expectedBin;
    };
    const Case cases[] = { { 12.0f, 200 }, { -12.0f, 50 } };

    // Eight frames leave the shifter time to settle, and only the last frame is measured. The
    // second check there asks for 100 times the energy of the source bin, 20 dB, so a shifted tone
    // mixed with the original would fail.
    const auto input = TestSignals::sine (8 * frameSize, sourceBin / frameSize, 0.5f);

    for (const auto& c : cases)
    {
        auto shifter = std::make_unique<PitchShifter>();
        const auto output = shift (*shifter, input, c.semitones);
        const auto* tail = output.data() + output.size() - frameSize;

        EXPECT_NEAR (strongestBin (tail), c.expectedBin, 1) << c.semitones << " semitones";
        EXPECT_GT (bandEnergy (tail, c.expectedBin), 100.0 * bandEnergy (tail, (int) sourceBin)) << c.semitones << " semitones";
    }
}

TEST (PitchShifter, BypassHysteresis)
{
    struct Case
    {
        float before;
        float after;
        bool bypassedAfter;
    };
    // Two thresholds with a gap between them. From bypass, shifting starts only above 0.02
    // semitones in either direction; once shifting, bypass returns only below 0.005. A value
    // between them keeps the current state: 0.01 stays bypassed after 0 but stays shifting after
    // 1.
    const Case cases[] = {
        { 0.0f, 0.01f, true },   { 0.0f, 0.02f, true },    { 0.0f, 0.021f, false }, { 0.0f, -0.03f, false },
        { 1.0f, 0.01f, false },  { 1.0f, 0.005f, false },  { 1.0f, 0.0049f, true }, { -1.0f, -0.01f, false },
        { -1.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        auto shifter = std::make_unique<PitchShifter>();
        shifter->processSample (0.0f, c.before);
        shifter->processSample (0.0f, c.after);
        EXPECT_EQ (shifter->isBypassed(), c.bypassedAfter) << c.before << " then " << c.after;
    }
}

TEST (PitchShifter, ShiftedOutputLagsByItsLatency)
{
    // A click after silence: the frames that hold it rebuild it with the analysed phases. A shift
    // just above the threshold keeps the bins close to where they were, so the click stays sharp.
    constexpr int clickAt = 3000;
    // Two frames of silence follow the click, room for its delayed copy to come out before the
    // input ends.
    const auto input = TestSignals::impulse (clickAt + 2 * frameSize, clickAt);

    auto shifter = std::make_unique<PitchShifter>();
    const auto output = shift (*shifter, input, 0.03f);

    size_t peak = 0;
    for (size_t i = 0; i < output.size(); ++i)
        if (std::abs (output[i]) > std::abs (output[peak]))
            peak = i;

    EXPECT_NEAR ((int) peak, clickAt + PitchShifter::shiftedLatencySamples, 2);
    EXPECT_GT (std::abs (output[peak]), 0.25f);
}

TEST (PitchShifter, FadesIntoBypassOver128Samples)
{
    const auto input = TestSignals::noise (6 * frameSize, 3);
    auto shifter = std::make_unique<PitchShifter>();

    constexpr int release = 4 * frameSize;
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = shifter->processSample (input[i], (int) i < release ? 5.0f : 0.0f);

    constexpr auto latency = PitchShifter::bypassLatencySamples;
    // The last sample of the fade, counting the release sample as the first. It must already be
    // the pure delayed input. The check just before it must still differ, which catches a fade
    // that is too short, and the loop from it onwards catches one that is too long.
    constexpr auto fadeEnd = release + PitchShifter::bypassFadeSamples - 1;
    EXPECT_NE (output[fadeEnd - 1], input[fadeEnd - 1 - latency]);
    for (size_t i = fadeEnd; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - latency]) << i;
}

TEST (PitchShifter, ResumingAfterBypassFadesToTheShiftedSignalWithoutAGap)
{
    const auto input = TestSignals::sine (12 * frameSize, sourceBin / frameSize, 0.5f);
    const auto inputRms = TestSignals::rms (input.data(), frameSize);

    constexpr int bypassAt = 3 * frameSize;
    // The extra 100 samples make the resume fall between multiples of the frame size, where a
    // start that relied on alignment would show.
    constexpr int resumeAt = 6 * frameSize + 100;
    auto shifter = std::make_unique<PitchShifter>();
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = shifter->processSample (input[i], (int) i >= bypassAt && (int) i < resumeAt ? 0.0f : 12.0f);

    constexpr int window = 256;
    // The windows cover the fade into bypass, the bypass and the way back to shifting. A gap at
    // either change would pull the level of some window below half the input's.
    for (int start = bypassAt; start + window <= (int) output.size(); start += window)
        EXPECT_GT (TestSignals::rms (output.data() + start, window), 0.5 * inputRms) << "window at " << start;

    const auto* tail = output.data() + output.size() - frameSize;
    EXPECT_NEAR (strongestBin (tail), 200, 1);
}

TEST (PitchShifter, ResetReturnsToSilentBypass)
{
    auto shifter = std::make_unique<PitchShifter>();
    shift (*shifter, TestSignals::noise (3 * frameSize), 7.0f);
    shifter->reset();
    EXPECT_TRUE (shifter->isBypassed());

    // Noise from another seed than the run before the reset. Anything left in the delay would
    // appear among the first outputs, which must be exactly 0.
    const auto input = TestSignals::noise (frameSize + 10, 8);
    const auto output = shift (*shifter, input, 0.0f);
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < (size_t) PitchShifter::bypassLatencySamples ? 0.0f : input[i - PitchShifter::bypassLatencySamples]) << i;
}

TEST (PitchShifter, ProcessingAllocatesNothingAfterConstruction)
{
    auto shifter = std::make_unique<PitchShifter>();
    const auto input = TestSignals::noise (10 * frameSize);

    AllocationCounter allocations;
    for (size_t i = 0; i < input.size(); ++i)
    {
        // Changes every 4000 samples between bypass, up and down. The 20480 samples give six
        // stretches, so each setting comes round twice and the resumed path is counted as well as
        // the first start.
        const auto semitones = (i / 4000) % 3 == 0 ? 0.0f : ((i / 4000) % 3 == 1 ? 7.0f : -5.0f);
        shifter->processSample (input[i], semitones);
    }
    shifter->reset();
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (PitchShifter, BlocksGiveWhatSamplesGive)
{
    // Whole blocks take their own ways (a steady bypass only delays, steady shifting moves
    // samples between frames): they must give processSample's output bit for bit, through
    // engaging, releasing and resuming, with a ratio below one half (three bins onto one) too.
    struct Case
    {
        const char* name;
        int blockSize;
        float (*semitones) (int block);
    };
    // The schedules return semitones by block number. In "toggling", each setting lasts seven
    // blocks, and -0.01 follows 3.3: it lies inside the hysteresis gap, so the shifter keeps
    // shifting at almost no shift. A shift of -14 gives a ratio of about 0.445. Block sizes of
    // 480, 100 and 3000 do not divide the input, so these cases end on a shorter block.
    const Case cases[] = {
        { "steady fifth", 512, [] (int) { return 7.0f; } },
        { "steady, odd blocks", 480, [] (int) { return -5.5f; } },
        { "below an octave down", 256, [] (int) { return -14.0f; } },
        { "toggling", 512, [] (int b) { return (b / 7) % 3 == 0 ? 0.0f : ((b / 7) % 3 == 1 ? 3.3f : -0.01f); } },
        { "toggling, short blocks", 100, [] (int b) { return (b / 30) % 2 == 0 ? 0.0f : 2.0f; } },
        { "toggling, long blocks", 3000, [] (int b) { return b % 3 == 1 ? 0.0f : 9.0f; } },
    };

    const auto input = TestSignals::noise (40 * frameSize, 11);
    for (const auto& c : cases)
    {
        auto bySample = std::make_unique<PitchShifter>();
        auto byBlock = std::make_unique<PitchShifter>();
        auto output = input;
        for (size_t start = 0; start < input.size(); start += (size_t) c.blockSize)
        {
            const auto count = std::min ((size_t) c.blockSize, input.size() - start);
            const auto semitones = c.semitones ((int) (start / (size_t) c.blockSize));
            byBlock->processBlock (output.data() + start, (int) count, semitones);
            for (size_t i = start; i < start + count; ++i)
                ASSERT_EQ (output[i], bySample->processSample (input[i], semitones)) << c.name << ", sample " << i;
        }
        // Two silent outputs would also be equal, so the end of the signal must carry some level.
        EXPECT_GT (TestSignals::rms (output.data() + output.size() - frameSize, frameSize), 0.1) << c.name;
    }
}

TEST (PitchShifter, ShiftersSharingAScratchGiveWhatLoneOnesGive)
{
    // Taps shifted by different amounts (one bypassed, one toggling) take turns on one scratch,
    // block by block as a processor runs them; each must give what it gives on its own, bit for bit.
    constexpr int blockSize = 512;
    const std::vector<float (*) (int)> schedules = {
        [] (int) { return 7.0f; },
        [] (int) { return 0.0f; },
        [] (int b) { return (b / 5) % 2 == 0 ? -4.0f : 0.0f; },
        [] (int) { return -14.0f; },
    };

    // Declared before the shifters that are given its address, so it is destroyed after them.
    PitchShifter::Scratch scratch;
    std::vector<std::unique_ptr<PitchShifter>> sharing, alone;
    std::vector<std::vector<float>> inputs, shared, own;
    for (size_t t = 0; t < schedules.size(); ++t)
    {
        sharing.push_back (std::make_unique<PitchShifter>());
        sharing.back()->prepare (&scratch);
        alone.push_back (std::make_unique<PitchShifter>());
        alone.back()->prepare();
        inputs.push_back (TestSignals::noise (30 * frameSize, (std::uint32_t) (20 + t)));
        shared.push_back (inputs.back());
        own.push_back (inputs.back());
    }

    // The taps alternate within each block, so every tap finds the scratch as another one left it;
    // running one tap to its end first would hide data wrongly kept there. Each tap also has its
    // own noise seed, so a mix-up changes the result. The length is a whole number of blocks,
    // 61440 / 512 = 120, and needs no short last block.
    for (int start = 0, b = 0; start < 30 * frameSize; start += blockSize, ++b)
        for (size_t t = 0; t < schedules.size(); ++t)
        {
            sharing[t]->processBlock (shared[t].data() + start, blockSize, schedules[t] (b));
            alone[t]->processBlock (own[t].data() + start, blockSize, schedules[t] (b));
        }

    for (size_t t = 0; t < schedules.size(); ++t)
    {
        EXPECT_EQ (shared[t], own[t]) << "tap " << t;
        EXPECT_GT (TestSignals::rms (shared[t].data() + shared[t].size() - frameSize, frameSize), 0.1) << "tap " << t;
    }
}
