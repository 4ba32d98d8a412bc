#include "engine/NearFieldFilterBank.h"

#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>

namespace
{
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

        const auto lowPass = Biquad::Coefficients::butterworthLowPass (rate, 120.0);
        EXPECT_NEAR (magnitudeAt (lowPass, 120.0, rate), 0.70710678, 1.0e-3);
        EXPECT_NEAR (magnitudeAt (lowPass, 1.0, rate), 1.0, 1.0e-3);
    }
}

TEST (NearFieldFilterBank, StartsAsUnitGainAllPasses)
{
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
                const auto c = NearFieldFilterBank::nearFieldCoefficients (m, metres, rate);
                const auto lowGain = magnitudeAt (c, 0.0, rate);
                // tan(x) ≈ x for the corners involved, so the low gain is about r / 1.5.
                EXPECT_NEAR (lowGain, metres / 1.5, 0.05 * metres / 1.5) << rate << " " << metres << " " << m;
                EXPECT_NEAR (magnitudeAt (c, rate / 2.0, rate), 1.0, 1.0e-5);
            }
}

TEST (NearFieldFilterBank, RetunesOnlyWhenTheSmoothedDistanceMoves)
{
    NearFieldFilterBank bank;
    bank.prepare (48000.0);

    // The first update always tunes, the smoothed distance having started at 0.
    bank.update (0, 0.3f, 3);
    EXPECT_NEAR (bank.getSmoothedDistanceMetres (0), 0.45f, 1.0e-6f);
    const auto tuned = bank.getFilter (0, 2).getCoefficients();
    const auto expected = NearFieldFilterBank::nearFieldCoefficients (2, 0.45f, 48000.0);
    EXPECT_EQ (tuned.b0, expected.b0);
    EXPECT_EQ (tuned.a1, expected.a1);
    // Orders above the encoding's keep the all-pass.
    EXPECT_EQ (bank.getFilter (0, 4).getCoefficients().b2, 1.0f);

    // Converge, then hold: no further re-tuning once the smoothing is within 1 cm.
    for (int block = 0; block < 200; ++block)
        bank.update (0, 0.3f, 3);
    const auto settled = bank.getFilter (0, 1).getCoefficients();
    bank.update (0, 0.3f, 3);
    EXPECT_EQ (bank.getFilter (0, 1).getCoefficients().b0, settled.b0);
    EXPECT_NEAR (bank.getSmoothedDistanceMetres (0), 3.0f, 1.0e-3f);
}

TEST (NearFieldFilterBank, RetuningAllocatesNothing)
{
    NearFieldFilterBank bank;
    bank.prepare (48000.0);
    AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
        for (int tap = 0; tap < 12; ++tap)
        {
            bank.update (tap, (float) ((block + tap) % 10) / 10.0f, 6);
            for (int m = 1; m <= 6; ++m)
                bank.processSample (tap, m, 0.5f);
        }
    EXPECT_EQ (counter.count(), 0u);
}
