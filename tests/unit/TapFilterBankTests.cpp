#include "engine/TapFilterBank.h"

#include "support/AllocationCounter.h"
#include "support/SineResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float butterworthQ = 0.70710678f;

// The bilinear biquads' magnitude, from the analogue prototypes at the pre-warped frequency.
double lowPassMagnitude (double frequencyHz, double cornerHz, double q, double sampleRate)
{
    const auto w = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * cornerHz / sampleRate);
    return 1.0 / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
}

double highPassMagnitude (double frequencyHz, double cornerHz, double q, double sampleRate)
{
    const auto w = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * cornerHz / sampleRate);
    return w * w / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
}

// A prepared bank whose user filters sit exactly at the given values (no glide left).
void settle (TapFilterBank& bank, double sampleRate, float lowPassHz, float highPassHz, float lowPassQ, float highPassQ)
{
    bank.setSmoothedValues (lowPassHz, highPassHz, lowPassQ, highPassQ);
    bank.invalidate();
    bank.update (sampleRate, lowPassHz, highPassHz, lowPassQ, highPassQ, true);
}

double tapGainDb (TapFilterBank& bank, int tap, double frequencyHz, double sampleRate)
{
    bank.reset();
    return gainToDb (measureSineGain ([&] (float x) { return bank.processTap (tap, x); }, frequencyHz, sampleRate));
}

double airGainDb (TapFilterBank& bank, int tap, double frequencyHz, double sampleRate)
{
    bank.reset();
    return gainToDb (measureSineGain ([&] (float x) { return bank.processAir (tap, x); }, frequencyHz, sampleRate));
}

struct MagnitudeCase
{
    float lowPassHz, highPassHz, q;
    double probeHz;
};

// The low-pass cases keep the high-pass at 20 Hz and the high-pass cases the low-pass at 20 kHz;
// the oracle includes both.
const MagnitudeCase magnitudeCases[] = {
    { 1000.0f, 20.0f, 0.707f, 1000.0 },  { 1000.0f, 20.0f, 0.707f, 500.0 },   { 1000.0f, 20.0f, 0.707f, 2000.0 },
    { 1000.0f, 20.0f, 0.707f, 4000.0 },  { 5000.0f, 20.0f, 2.0f, 5000.0 },    { 5000.0f, 20.0f, 0.3f, 3000.0 },
    { 20000.0f, 1000.0f, 0.707f, 1000.0 }, { 20000.0f, 1000.0f, 0.707f, 500.0 }, { 20000.0f, 1000.0f, 0.707f, 2000.0 },
    { 20000.0f, 1000.0f, 0.707f, 250.0 }, { 20000.0f, 200.0f, 4.0f, 200.0 },   { 20000.0f, 200.0f, 8.0f, 190.0 },
};
// A bank prepared at 48 kHz.
class TapFilterBankAt48k : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;

    void SetUp() override { bank.prepare (sampleRate); }

    void settleAt (float lowPassHz, float highPassHz, float lowPassQ, float highPassQ)
    {
        settle (bank, sampleRate, lowPassHz, highPassHz, lowPassQ, highPassQ);
    }

    TapFilterBank bank;
};
} // namespace

TEST_F (TapFilterBankAt48k, TapFiltersMatchTheBiquadResponseAroundTheCorner)
{
    for (const auto& c : magnitudeCases)
    {
        settleAt (c.lowPassHz, c.highPassHz, c.q, c.q);

        const auto expected = gainToDb (lowPassMagnitude (c.probeHz, c.lowPassHz, c.q, sampleRate)
                                        * highPassMagnitude (c.probeHz, c.highPassHz, c.q, sampleRate));
        EXPECT_NEAR (tapGainDb (bank, 5, c.probeHz, sampleRate), expected, 0.02)
            << "LP " << c.lowPassHz << " HP " << c.highPassHz << " Q " << c.q << " at " << c.probeHz << " Hz";
    }
}

TEST_F (TapFilterBankAt48k, ButterworthCornerIsThreeDecibelsDown)
{

    settleAt (1000.0f, 20.0f, 0.707f, 0.707f);
    EXPECT_NEAR (tapGainDb (bank, 0, 1000.0, sampleRate), -3.01, 0.03);

    settleAt (20000.0f, 1000.0f, 0.707f, 0.707f);
    EXPECT_NEAR (tapGainDb (bank, 11, 1000.0, sampleRate), -3.01, 0.03);
}

TEST_F (TapFilterBankAt48k, FeedbackPathAndEveryTapShareTheUserFilters)
{
    settleAt (2000.0f, 300.0f, 0.707f, 0.707f);

    const auto expected = gainToDb (lowPassMagnitude (1500.0, 2000.0, 0.707, sampleRate) * highPassMagnitude (1500.0, 300.0, 0.707, sampleRate));
    bank.reset();
    EXPECT_NEAR (gainToDb (measureSineGain ([&] (float x) { return bank.processGlobal (x); }, 1500.0, sampleRate)), expected, 0.02);

    for (int tap = 0; tap < TapFilterBank::numTaps; ++tap)
        EXPECT_NEAR (tapGainDb (bank, tap, 1500.0, sampleRate), expected, 0.02) << "tap " << tap;
}

TEST_F (TapFilterBankAt48k, LowPassGlidesThirtyPercentPerBlockAndTheFilterFollows)
{
    settleAt (20000.0f, 20.0f, 0.707f, 0.707f);

    auto expected = 20000.0;

    for (int block = 1; block <= 60; ++block)
    {
        bank.update (sampleRate, 1000.0f, 20.0f, 0.707f, 0.707f, true);
        expected += 0.3 * (1000.0 - expected);
        ASSERT_NEAR (bank.getSmoothedLowPassHz(), expected, 0.01 + 1.0e-5 * expected) << "block " << block;

        if (block == 9)
            EXPECT_GT (std::abs (bank.getSmoothedLowPassHz() - 1000.0f), 0.03f * 19000.0f);

        if (block == 10)
            EXPECT_LT (std::abs (bank.getSmoothedLowPassHz() - 1000.0f), 0.03f * 19000.0f);

        if (block == 3)
        {
            // Mid-glide the coefficients already belong to the glided corner.
            const auto corner = (double) bank.getSmoothedLowPassHz();
            EXPECT_NEAR (tapGainDb (bank, 2, corner, sampleRate), gainToDb (lowPassMagnitude (corner, corner, 0.707, sampleRate)), 0.03);
        }
    }

    EXPECT_NEAR (bank.getSmoothedLowPassHz(), 1000.0f, 0.01f);
    EXPECT_NEAR (tapGainDb (bank, 2, 1000.0, sampleRate), -3.01, 0.03);
}

TEST_F (TapFilterBankAt48k, SwitchedOffPassesAudioButKeepsFollowingTheKnobs)
{
    settleAt (20000.0f, 20.0f, 0.707f, 0.707f);

    for (int block = 0; block < 60; ++block)
        bank.update (sampleRate, 1000.0f, 20.0f, 0.707f, 0.707f, false);

    EXPECT_TRUE (bank.isBypassed());

    for (const auto x : { 1.0f, -0.5f, 0.25f, 3.0f })
    {
        EXPECT_EQ (bank.processTap (4, x), x);
        EXPECT_EQ (bank.processGlobal (x), x);
    }

    bank.update (sampleRate, 1000.0f, 20.0f, 0.707f, 0.707f, true);
    EXPECT_FALSE (bank.isBypassed());
    EXPECT_NEAR (tapGainDb (bank, 4, 1000.0, sampleRate), -3.01, 0.03);
}

TEST (TapFilterBank, FirstUpdateAfterPrepareAtANewRateRebuildsTheFilters)
{
    TapFilterBank bank;
    bank.prepare (48000.0);
    settle (bank, 48000.0, 1000.0f, 20.0f, 0.707f, 0.707f);

    bank.prepare (96000.0);
    bank.invalidate();
    bank.update (96000.0, 1000.0f, 20.0f, 0.707f, 0.707f, true);

    EXPECT_NEAR (tapGainDb (bank, 0, 1000.0, 96000.0), -3.01, 0.03);
}

TEST (TapFilterBank, AirCornerFollowsDistance)
{
    struct Case
    {
        float distance;
        float cornerHz;
    };

    const Case cases[] = { { 0.0f, 20000.0f }, { 0.5f, 9214.0f }, { 1.0f, 901.0f }, { 1.5f, 500.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (TapFilterBank::airAbsorptionTargetHz (c.distance), c.cornerHz, 0.5f) << "distance " << c.distance;
}

TEST_F (TapFilterBankAt48k, AirCornerGlidesOnlyWhileTheObjectMoves)
{

    // Switching on while still: one 20 % step.
    bank.updateAirAbsorption (3, sampleRate, 1.0f, true, false, true);
    const auto oneStep = 20000.0f + 0.2f * (TapFilterBank::airAbsorptionTargetHz (1.0f) - 20000.0f);
    EXPECT_NEAR (bank.getAirCutoffHz (3), oneStep, 0.01f);
    EXPECT_TRUE (bank.isAirOn());

    for (int block = 0; block < 20; ++block)
        bank.updateAirAbsorption (3, sampleRate, 1.0f, true, false, false);

    EXPECT_NEAR (bank.getAirCutoffHz (3), oneStep, 0.01f);

    for (int block = 0; block < 100; ++block)
        bank.updateAirAbsorption (3, sampleRate, 1.0f, true, true, false);

    EXPECT_NEAR (bank.getAirCutoffHz (3), 901.0f, 0.5f);
    EXPECT_NEAR (airGainDb (bank, 3, bank.getAirCutoffHz (3), sampleRate), -3.01, 0.03);

    // An object at distance 0 keeps the open 20 kHz corner.
    for (int block = 0; block < 100; ++block)
        bank.updateAirAbsorption (7, sampleRate, 0.0f, true, true, false);

    EXPECT_FLOAT_EQ (bank.getAirCutoffHz (7), 20000.0f);

    // Switched off: audio passes and the corner stays.
    bank.updateAirAbsorption (3, sampleRate, 0.0f, false, true, true);
    EXPECT_FALSE (bank.isAirOn());
    EXPECT_EQ (bank.processAir (3, 0.75f), 0.75f);
    EXPECT_NEAR (bank.getAirCutoffHz (3), 901.0f, 0.5f);
}

TEST (TapFilterBank, NeutralAndUserFiltersEqualTheFrameworkFiltersFromFortyKilohertzUp)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        TapFilterBank bank;
        bank.prepare (sampleRate);
        settle (bank, sampleRate, 20000.0f, 20.0f, 0.707f, 0.707f);
        bank.updateAirAbsorption (1, sampleRate, 1.0f, true, true, false);
        bank.resetAirFilter (1);

        Filter neutral (Coefficients::makeLowPass (sampleRate, 20000.0f));
        Filter lowPass (Coefficients::makeLowPass (sampleRate, 20000.0f, 0.707f));
        Filter highPass (Coefficients::makeHighPass (sampleRate, 20.0f, 0.707f));

        for (int n = 0; n < 256; ++n)
        {
            const auto x = n == 0 ? 1.0f : (n % 7 == 0 ? -0.3f : 0.0f);
            ASSERT_FLOAT_EQ (bank.processAir (1, x), neutral.processSample (x)) << sampleRate << " Hz, sample " << n;
            ASSERT_FLOAT_EQ (bank.processTap (1, x), highPass.processSample (lowPass.processSample (x))) << sampleRate << " Hz, sample " << n;
        }
    }
}

TEST (TapFilterBank, CornersStayBelowNyquist)
{
    EXPECT_FLOAT_EQ (TapFilterBank::limitCornerHz (22050.0, 20000.0f), 10804.5f);
    EXPECT_FLOAT_EQ (TapFilterBank::limitCornerHz (32000.0, 20000.0f), 15680.0f);
    EXPECT_FLOAT_EQ (TapFilterBank::limitCornerHz (44100.0, 20000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (TapFilterBank::limitCornerHz (22050.0, 5000.0f), 5000.0f);
    // A damaged preset's zero corner.
    EXPECT_FLOAT_EQ (TapFilterBank::limitCornerHz (48000.0, 0.0f), 20.0f);
}

TEST (TapFilterBank, ImpulseResponsesStayBoundedWithEveryCornerAtItsMaximum)
{
    for (const auto sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        TapFilterBank bank;
        bank.prepare (sampleRate);
        settle (bank, sampleRate, 20000.0f, 20000.0f, 8.0f, 8.0f);
        bank.updateAirAbsorption (0, sampleRate, 0.0f, true, true, true);

        const auto length = static_cast<int> (sampleRate);
        auto peak = 0.0f, tail = 0.0f;

        for (int n = 0; n < length; ++n)
        {
            const auto x = n == 0 ? 1.0f : 0.0f;
            const auto outputs = { bank.processTap (0, x), bank.processGlobal (x), bank.processAir (0, x), bank.processAir (1, x) };

            for (const auto y : outputs)
            {
                ASSERT_TRUE (std::isfinite (y)) << sampleRate << " Hz, sample " << n;
                peak = std::max (peak, std::abs (y));

                if (n >= length - 1000)
                    tail = std::max (tail, std::abs (y));
            }
        }

        EXPECT_LT (peak, 16.0f) << sampleRate << " Hz";
        EXPECT_LT (tail, 1.0e-6f) << sampleRate << " Hz";
    }
}

TEST_F (TapFilterBankAt48k, DamagedPresetValuesGiveFiniteFilters)
{
    settleAt (0.0f, 0.0f, 0.0f, 0.0f);

    for (int n = 0; n < 4800; ++n)
    {
        const auto x = n == 0 ? 1.0f : 0.0f;
        ASSERT_TRUE (std::isfinite (bank.processTap (0, x)));
        ASSERT_TRUE (std::isfinite (bank.processGlobal (x)));
    }
}

TEST_F (TapFilterBankAt48k, BlockCallsDoNotAllocate)
{
    bank.invalidate();

    AllocationCounter counter;
    auto sink = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        const auto sweep = static_cast<float> (block) / 40.0f;
        bank.update (sampleRate, 20000.0f - 19000.0f * sweep, 20.0f + 2000.0f * sweep, 0.5f + sweep, 4.0f - sweep, block % 5 != 0);

        for (int tap = 0; tap < TapFilterBank::numTaps; ++tap)
        {
            bank.updateAirAbsorption (tap, sampleRate, sweep, true, true, block == 0);

            if (block % 9 == tap)
                bank.resetAirFilter (tap);
        }

        for (int n = 0; n < 64; ++n)
        {
            const auto x = n == 0 ? 1.0f : 0.0f;
            sink += bank.processGlobal (x);

            for (int tap = 0; tap < TapFilterBank::numTaps; ++tap)
                sink += bank.processAir (tap, bank.processTap (tap, x));
        }

        if (block == 20)
        {
            bank.reset();
            bank.resetGlobal();
            bank.setSmoothedValues (5000.0f, 50.0f, 0.707f, 0.707f);
            bank.invalidate();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

TEST (TapFilterBank, TheOnePassChainEqualsAirThenTapFilterSampleBySample)
{
    // Every combination of the two switches, over blocks that carry the filter state on.
    constexpr double sampleRate = 48000.0;
    juce::Random random (9);
    for (const auto [airOn, filtersOn] : { std::pair { true, true }, { true, false }, { false, true }, { false, false } })
    {
        TapFilterBank bank, reference;
        for (auto* b : { &bank, &reference })
        {
            b->prepare (sampleRate);
            settle (*b, sampleRate, 3000.0f, 200.0f, 2.0f, 0.9f);
            b->update (sampleRate, 3000.0f, 200.0f, 2.0f, 0.9f, filtersOn);
            b->updateAirAbsorption (4, sampleRate, 0.6f, airOn, true, true);
            b->reset();
        }

        for (int block = 0; block < 3; ++block)
        {
            float samples[100];
            for (auto& x : samples)
                x = 2.0f * random.nextFloat() - 1.0f;
            float expected[100];
            for (int n = 0; n < 100; ++n)
                expected[n] = reference.processTap (4, reference.processAir (4, samples[n]));

            bank.processAirAndTapBlock (4, samples, 100);
            for (int n = 0; n < 100; ++n)
                ASSERT_EQ (samples[n], expected[n]) << airOn << filtersOn << ", block " << block << ", sample " << n;
        }
    }
}
