/*
 * Checks the biquad designs and the bank of near-field filters, which holds one filter per tap and
 * order. Coefficients are judged by evaluating their transfer function, by comparison with the
 * JUCE filters, or by exact equality where two routes must agree. In the bank, prepare comes first
 * and leaves all-passes; update then smooths a tap's distance and retunes its orders, and the
 * processing calls run samples through them. Filter state carries over from call to call, so the
 * comparison of processing variants gives each its own bank.
 */
#include "engine/NearFieldFilterBank.h"

#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>

namespace
{
// Evaluates the transfer function on the unit circle. The variable z holds the one-sample delay, z
// to the power -1, hence the negative angle, and the leading denominator coefficient is taken as
// 1. At 0 Hz z is 1 and the gain is (b0 + b1 + b2) / (1 + a1 + a2); at half the sample rate z is
// -1 and the signs of b1 and a1 flip.
double magnitudeAt (const Biquad::Coefficients& c, double frequencyHz, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * frequencyHz / sampleRate);
    const auto numerator = (double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z;
    const auto denominator = 1.0 + (double) c.a1 * z + (double) c.a2 * z * z;
    return std::abs (numerator / denominator);
}

// The same filter run through the framework's IIR filter, as an independent reference.
void expectSameImpulseResponse (const Biquad::Coefficients& ours, juce::dsp::IIR::Coefficients<float>::Ptr reference)
{
    Biquad biquad;
    biquad.setCoefficients (ours);
    juce::dsp::IIR::Filter<float> filter (reference);
    for (int n = 0; n < 2000; ++n)
    {
        // A single 1 followed by zeros gives the impulse response, which fully describes a linear
        // filter starting from rest. The ASSERT leaves this helper at the first mismatch, so a
        // wrong design reports one sample and not up to 2000, while the calling test goes on.
        const auto x = n == 0 ? 1.0f : 0.0f;
        ASSERT_NEAR (biquad.processSample (x), filter.processSample (x), 2.0e-5f) << n;
    }
}
} // namespace

TEST (Biquad, LowPassAndAllPassMatchTheFrameworkDesigns)
{
    for (const auto rate : { 22050.0, 48000.0, 192000.0 })
    {
        expectSameImpulseResponse (Biquad::Coefficients::butterworthLowPass (rate, 120.0),
                                   juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 120.0f, 0.70710678f));
        expectSameImpulseResponse (Biquad::Coefficients::allPass (rate, 1000.0),
                                   juce::dsp::IIR::Coefficients<float>::makeAllPass (rate, 1000.0f, 0.70710678f));

        // Checked without the reference as well: a Butterworth low-pass is down to 1 / sqrt(2) at
        // its corner and passes frequencies far below it unchanged.
        const auto lowPass = Biquad::Coefficients::butterworthLowPass (rate, 120.0);
        EXPECT_NEAR (magnitudeAt (lowPass, 120.0, rate), 0.70710678, 1.0e-3);
        EXPECT_NEAR (magnitudeAt (lowPass, 1.0, rate), 1.0, 1.0e-3);
    }
}

TEST (NearFieldFilterBank, StartsAsUnitGainAllPasses)
{
    // No update is called, so these are the filters prepare leaves behind. An all-pass shifts
    // phase but has unit gain at every frequency, so three spread-out frequencies are enough to
    // expose another kind of filter.
    NearFieldFilterBank bank;
    bank.prepare (48000.0);
    for (int m = 1; m <= NearFieldFilterBank::maximumOrder; ++m)
        for (const auto frequency : { 20.0, 1000.0, 15000.0 })
            EXPECT_NEAR (magnitudeAt (bank.getFilter (3, m).getCoefficients(), frequency, 48000.0), 1.0, 1.0e-4);
}

TEST (NearFieldFilterBank, ScalesLowFrequenciesByDistanceOverReferenceAndPassesHighOnes)
{
    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto metres : { 0.5f, 1.5f, 5.0f })
            for (int m = 1; m <= 6; ++m)
            {
                // Worked out for two distances: 0.5 m should give a low gain of about 0.333 and 5
                // m about 3.33, each within 5 percent. The order changes the corners but not this
                // target.
                const auto c = NearFieldFilterBank::nearFieldCoefficients (m, metres, rate);
                const auto lowGain = magnitudeAt (c, 0.0, rate);
                // tan(x) ≈ x for the corners involved, so the low gain is about r / 1.5.
                EXPECT_NEAR (lowGain, metres / 1.5, 0.05 * metres / 1.5) << rate << " " << metres << " " << m;
                // Half the sample rate is the highest frequency there is, and the distance must
                // have no effect there.
                EXPECT_NEAR (magnitudeAt (c, rate / 2.0, rate), 1.0, 1.0e-5);
            }
}

TEST (NearFieldFilterBank, RetunesOnlyWhenTheSmoothedDistanceMoves)
{
    NearFieldFilterBank bank;
    bank.prepare (48000.0);

    // The first update always tunes, the smoothed distance having started at 0.
    bank.update (0, 0.3f, 3);
    // The target for 0.3 is 3 m, as the settled value at the end shows, so one update covers 15
    // percent of the way from 0: 0.15 * 3 = 0.45.
    EXPECT_NEAR (bank.getSmoothedDistanceMetres (0), 0.45f, 1.0e-6f);
    const auto tuned = bank.getFilter (0, 2).getCoefficients();
    // The equality is exact, so the update has to tune to the smoothed 0.45 m and not to the 3 m
    // it is heading for.
    const auto expected = NearFieldFilterBank::nearFieldCoefficients (2, 0.45f, 48000.0);
    EXPECT_EQ (tuned.b0, expected.b0);
    EXPECT_EQ (tuned.a1, expected.a1);
    // Orders above the encoding's keep the all-pass.
    EXPECT_EQ (bank.getFilter (0, 4).getCoefficients().b2, 1.0f);

    // Converge, then hold: no further re-tuning once the smoothing is within 1 cm.
    for (int block = 0; block < 200; ++block)
        bank.update (0, 0.3f, 3);
    const auto settled = bank.getFilter (0, 1).getCoefficients();
    // One more update with the same distance must leave the coefficient identical to the last bit;
    // even a tiny retuning would show.
    bank.update (0, 0.3f, 3);
    EXPECT_EQ (bank.getFilter (0, 1).getCoefficients().b0, settled.b0);
    // The tolerance of 1 mm is finer than the 1 cm threshold, so the smoothing has to go on after
    // the retuning has stopped.
    EXPECT_NEAR (bank.getSmoothedDistanceMetres (0), 3.0f, 1.0e-3f);
}

TEST (NearFieldFilterBank, RetuningAllocatesNothing)
{
    NearFieldFilterBank bank;
    bank.prepare (48000.0);
    // Created after prepare, so that only the updates and the processing are counted.
    AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
        for (int tap = 0; tap < 12; ++tap)
        {
            // The distance steps through 0.0 to 0.9 and wraps, offset by tap: tap 3 gets 0.9 in
            // block 6 and 0.0 in block 7. The target keeps moving, so the retuning path really
            // runs.
            bank.update (tap, (float) ((block + tap) % 10) / 10.0f, 6);
            for (int m = 1; m <= 6; ++m)
                bank.processSample (tap, m, 0.5f);
        }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (NearFieldFilterBank, TapsSideBySideGiveTheSameSamplesAsOneTapAtATime)
{
    // Bit for bit, for one, two and four taps at once, tuned (first-order) filters and the
    // untuned all-passes of a fresh bank, block lengths with and without a remainder of four.
    constexpr int order = 3;
    // 203 is 3 * 64 + 11. Blocks of 64 divide evenly by four, while the last block of 11 and the
    // single block of 203 each leave a remainder of three.
    constexpr int length = 203;
    // Each tap gets its own noise, so results written to the wrong tap would not match.
    std::array<std::vector<float>, 4> inputs;
    juce::Random random (7);
    for (auto& input : inputs)
        for (int n = 0; n < length; ++n)
            input.push_back (2.0f * random.nextFloat() - 1.0f);

    for (const auto tuned : { true, false })
        for (const auto blockLength : { 64, 203 })
        {
            // All three banks receive the same updates, so they start with equal coefficients and
            // state. The four distances, 0.2 to 0.8, give each tap different filters.
            NearFieldFilterBank single, paired, grouped;
            for (auto* bank : { &single, &paired, &grouped })
            {
                bank->prepare (48000.0);
                if (tuned)
                    for (int tap = 0; tap < 4; ++tap)
                        bank->update (tap, 0.2f + 0.2f * (float) tap, order);
            }

            using Outputs = std::array<std::array<std::vector<float>, order>, 4>;
            // Indexed by tap, then by order minus one, since orders count from 1.
            Outputs expected, fromPairs, fromGroup;
            for (auto* outputs : { &expected, &fromPairs, &fromGroup })
                for (auto& tap : *outputs)
                    for (auto& samples : tap)
                        samples.assign (length, 0.0f);

            // Every bank goes through all blocks in sequence, so state wrongly saved at the end of
            // one block would show in the next.
            for (int start = 0; start < length; start += blockLength)
            {
                const auto count = std::min (blockLength, length - start);
                std::array<std::array<float*, order>, 4> e {}, p {}, g {};
                std::array<const float*, 4> x {};
                for (size_t t = 0; t < 4; ++t)
                {
                    x[t] = inputs[t].data() + start;
                    for (size_t m = 0; m < (size_t) order; ++m)
                    {
                        e[t][m] = expected[t][m].data() + start;
                        p[t][m] = fromPairs[t][m].data() + start;
                        g[t][m] = fromGroup[t][m].data() + start;
                    }
                }
                // The same four taps three ways: one by one, as two pairs, and as one group.
                for (int t = 0; t < 4; ++t)
                    single.processOrders (t, order, x[(size_t) t], e[(size_t) t].data(), count);
                paired.processOrders (0, 1, order, x[0], x[1], p[0].data(), p[1].data(), count);
                paired.processOrders (2, 3, order, x[2], x[3], p[2].data(), p[3].data(), count);
                grouped.processOrders ({ 0, 1, 2, 3 }, order, x, { g[0].data(), g[1].data(), g[2].data(), g[3].data() }, count);
            }

            for (size_t t = 0; t < 4; ++t)
                for (size_t m = 0; m < (size_t) order; ++m)
                {
                    // Comparing the vectors covers all 203 samples without tolerance, so even a
                    // different rounding in one variant fails.
                    EXPECT_EQ (fromPairs[t][m], expected[t][m]) << "tap " << t << " order " << m + 1 << " tuned " << tuned;
                    EXPECT_EQ (fromGroup[t][m], expected[t][m]) << "tap " << t << " order " << m + 1 << " tuned " << tuned;
                }
        }
}
