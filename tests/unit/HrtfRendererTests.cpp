/*
 * Tests HrtfRenderer by itself on the measured data sets embedded in the build. The usual order is
 * prepare, load a profile, give a tap a direction, render; reset drops the directions, so they
 * must be given again. Most tests compare two outputs: against a separately opened SofaHandle,
 * between two renderers that differ in the shelf, or between two runs of one renderer. A test that
 * can't do without an absent data set skips.
 */
#include "engine/HrtfProfiles.h"
#include "engine/HrtfRenderer.h"
#include "engine/SofaHandle.h"
#include "resources/EmbeddedResources.h"

#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
// These ids index hrtfProfiles. Id 0 stands for no data set, so the loadable ones start at 1.
constexpr int studioRefProfile = 5;
constexpr int preciseProfile = 3; // HUTUBS: the quickest data set to open
constexpr int spatialProfile = 4;
// 10^(12 / 20) = 3.981, an amplitude ratio.
constexpr double studioRefShelfGain = 3.981072; // +12 dB
constexpr float halfPi = (float) (TestSignals::pi / 2.0);

EmbeddedResources::Resource dataSet (int profile)
{
    return EmbeddedResources::get (hrtfProfiles[(size_t) profile].resourceName);
}

constexpr const char* absentDataSet = "the data set is not in this build's data folder";

// Prepares the renderer and loads the profile's embedded data set; false when the set is absent.
bool openDataSet (HrtfRenderer& renderer, int profile, double sampleRate, int blockSize)
{
    // Tested before anything else, so a false return leaves the renderer untouched. True says only
    // that the bytes exist; whether they opened shows in getProfile.
    if (dataSet (profile).size == 0)
        return false;

    renderer.prepare (sampleRate, blockSize);
    renderer.loadProfile (profile);
    return true;
}

// The Studio Ref data set in two renderers: as its own profile, with its +12 dB low shelf, and as
// profile 1, without it. False when the set is absent.
bool openShelvedAndPlain (HrtfRenderer& shelved, HrtfRenderer& plain, double sampleRate, int blockSize)
{
    const auto kemar = dataSet (studioRefProfile);
    if (kemar.size == 0)
        return false;

    for (auto* renderer : { &shelved, &plain })
        renderer->prepare (sampleRate, blockSize);
    // The id and the bytes are passed separately: the id decides whether the shelf runs, the bytes
    // supply the responses. Equal bytes under two ids leave the shelf as the only difference.
    shelved.loadProfileData (studioRefProfile, kemar.data, kemar.size);
    plain.loadProfileData (1, kemar.data, kemar.size);
    return true;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders `input` through tap 0 (the other taps silent and inactive) in calls of blockSize.
Stereo renderTap (HrtfRenderer& renderer, const std::vector<float>& input, int blockSize)
{
    // The outputs are as long as the input, so a tail that rings on past the input's end isn't
    // captured; callers that need it pass a longer input.
    Stereo out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    // Silent taps keep null pointers, so the renderer must not read the input of an inactive tap.
    std::array<const float*, HrtfRenderer::numTaps> inputs {};
    std::array<bool, HrtfRenderer::numTaps> active {};
    active[0] = true;

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last call takes what is left: 3000 samples in blocks of 64 are 46 full calls and one
        // of 56. The renderer isn't reset here, so its history runs on from the previous call.
        const auto count = std::min ((size_t) blockSize, input.size() - start);
        inputs[0] = input.data() + start;
        renderer.render (inputs, active, (int) count, out.left.data() + start, out.right.data() + start);
    }
    return out;
}

Stereo renderImpulse (HrtfRenderer& renderer, float azimuthRad, float elevationRad, int numSamples = 4096)
{
    // Reset has to come before the direction. The other way round it would drop the pair just
    // chosen and the result would be silent.
    renderer.reset();
    renderer.updateTapDirections (0, azimuthRad, elevationRad);
    return renderTap (renderer, TestSignals::impulse (numSamples), 512);
}

int onset (const std::vector<float>& samples)
{
    // The threshold is a tenth of this ear's own peak, so a quiet far ear is timed like a loud
    // near one: a peak of 0.5 gives 0.05. An all-zero signal yields 0, because 0 >= 0 holds at
    // once; an empty one yields -1.
    auto peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));

    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) >= 0.1f * peak)
            return (int) i;
    return -1;
}

double totalEnergy (const Stereo& s)
{
    return TestSignals::energy (s.left.data(), (int) s.left.size()) + TestSignals::energy (s.right.data(), (int) s.right.size());
}

bool isSilent (const Stereo& s)
{
    // Exact zeros are asked for, not a small level: a tap that isn't heard must contribute nothing
    // at all.
    const auto silent = [] (const std::vector<float>& v) { return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; }); };
    return silent (s.left) && silent (s.right);
}

// The total energy of the twelve HRIRs of the six normalisation directions, as rendered.
double sixDirectionEnergy (HrtfRenderer& renderer)
{
    struct Direction
    {
        float azimuthDeg, elevationDeg;
    };
    const Direction directions[] = { { 0, 0 }, { 180, 0 }, { 90, 0 }, { -90, 0 }, { 0, 45 }, { 0, -45 } };

    // A unit impulse returns the filter itself, so the sum of squares is the filter's energy, and
    // a delay doesn't change it. That holds as long as the whole response fits into the 4096
    // rendered samples.
    auto energy = 0.0;
    for (const auto& d : directions)
        energy += totalEnergy (renderImpulse (renderer, juce::degreesToRadians (d.azimuthDeg), juce::degreesToRadians (d.elevationDeg)));
    return energy;
}

// The parameter is the profile id.
class HrtfDataSet : public ::testing::TestWithParam<int>
{
};
} // namespace

// Every data set opens at both common rates; the six normalisation directions then carry a total
// energy of 12 (a mean of 1 per HRIR), and a source at the left reaches the left ear first. The
// shelved profile's energy is checked without its shelf, in the shelf's test.
TEST_P (HrtfDataSet, OpensNormalisedWithTheLeftEarFirst)
{
    const auto profile = GetParam();

    for (const auto rate : { 44100.0, 48000.0 })
    {
        HrtfRenderer renderer;
        if (! openDataSet (renderer, profile, rate, 512))
            GTEST_SKIP() << absentDataSet;
        // Stops here if the bytes were found but didn't open, since the measurements below would
        // then describe silence.
        ASSERT_EQ (renderer.getProfile(), profile) << rate;
        ASSERT_GT (renderer.getHrirLength(), 0);

        if (! hrtfProfiles[(size_t) profile].lowShelf)
            EXPECT_NEAR (sixDirectionEnergy (renderer), 12.0, 0.01) << rate;

        const auto left = renderImpulse (renderer, halfPi, 0.0f);
        // Ten samples are 0.208 ms at 48 kHz and 0.227 ms at 44.1 kHz, so one limit serves both
        // rates.
        EXPECT_GT (onset (left.right) - onset (left.left), 10) << rate;
        // Four times the energy is twice the amplitude, or 6 dB.
        EXPECT_GT (TestSignals::energy (left.left.data(), 4096), 4.0 * TestSignals::energy (left.right.data(), 4096)) << rate;
    }
}

// Range leaves out its end, so this runs ids 1 to numHrtfProfiles - 1. The names must be unique
// and alphanumeric, such as Profile3.
INSTANTIATE_TEST_SUITE_P (AllProfiles, HrtfDataSet, ::testing::Range (1, numHrtfProfiles),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::string ("Profile") + std::to_string (info.param); });

// Each ear arrives at its HRIR's own onset plus the smaller of the two onsets; at 192 kHz the later
// ear's onset is well over a hundred samples.
TEST (HrtfRenderer, InterauralDelayHoldsAt192kHz)
{
    constexpr double rate = 192000.0;

    HrtfRenderer renderer;
    if (! openDataSet (renderer, spatialProfile, rate, 512))
        GTEST_SKIP() << absentDataSet;
    ASSERT_EQ (renderer.getProfile(), spatialProfile);

    // A second reading of the same bytes at the same rate gives the onsets to expect without going
    // through the renderer.
    SofaHandle reference;
    ASSERT_TRUE (reference.open (dataSet (spatialProfile).data, dataSet (spatialProfile).size, rate));
    const auto length = reference.getFilterLength();
    ASSERT_EQ (length, renderer.getHrirLength());

    // The last angle, 2.5 rad or about 143 degrees, lies behind on the left; the two sides between
    // them make each ear the late one once.
    for (const auto azimuth : { halfPi, -halfPi, 0.0f, 2.5f })
    {
        std::vector<float> left ((size_t) length), right ((size_t) length);
        float delayLeft = 0, delayRight = 0;
        // The direction goes in as a unit vector with x to the front and y to the left: azimuth 0
        // is (1, 0, 0), pi / 2 is (0, 1, 0).
        reference.fetch (std::cos (azimuth), std::sin (azimuth), 0.0f, left.data(), right.data(), delayLeft, delayRight);
        const auto onsetLeft = onset (left), onsetRight = onset (right);
        // With onsets of 40 and 160, say, the common part is 40 and the ears are expected at 80
        // and 200: the shared delay grows, the difference of 120 stays.
        const auto common = std::min (onsetLeft, onsetRight);

        // Twice the usual length, because the same response takes about four times the samples at
        // 192 kHz as at 48 kHz.
        const auto rendered = renderImpulse (renderer, azimuth, 0.0f, 8192);
        EXPECT_EQ (onset (rendered.left), onsetLeft + common) << "azimuth " << azimuth;
        EXPECT_EQ (onset (rendered.right), onsetRight + common) << "azimuth " << azimuth;

        // Makes sure the case is a demanding one: 100 samples at 192 kHz are 0.52 ms, so a
        // renderer with too short a delay range would fail above.
        if (azimuth == halfPi)
            EXPECT_GT (onsetRight - onsetLeft, 100);
    }
}

TEST (HrtfRenderer, SmallDirectionChangesKeepThePair)
{
    HrtfRenderer renderer;
    if (! openDataSet (renderer, preciseProfile, 44100.0, 512))
        GTEST_SKIP() << absentDataSet;

    struct Step
    {
        float azimuthRad, elevationRad;
    };
    struct Case
    {
        const char* name;
        // Directions given after the first one, in order and before any audio is rendered.
        std::vector<Step> laterSteps;
        bool keepsPair;
    };

    constexpr float azimuth = 0.3f, elevation = 0.1f;
    // The change is measured from the direction of the pair in use, not from the last call. In the
    // third case both steps are 0.01 rad, which alone keeps the pair, yet their sum of 0.02
    // changes it. The limit lies above 0.016 and at or below 0.02, and elevation counts as well.
    const Case cases[] = {
        { "0.01 rad", { { azimuth + 0.01f, elevation } }, true },
        { "0.016 rad in two steps", { { azimuth + 0.01f, elevation }, { azimuth + 0.016f, elevation } }, true },
        { "0.02 rad in two steps", { { azimuth + 0.01f, elevation }, { azimuth + 0.02f, elevation } }, false },
        { "0.02 rad of elevation", { { azimuth, elevation + 0.02f } }, false },
    };

    const auto input = TestSignals::noise (8 * 512, 4);
    const auto run = [&] (const std::vector<Step>& laterSteps) {
        // Each run starts from a cleared renderer, so earlier cases leave neither history nor a
        // pair behind.
        renderer.reset();
        renderer.updateTapDirections (0, azimuth, elevation);
        for (const auto& step : laterSteps)
            renderer.updateTapDirections (0, step.azimuthRad, step.elevationRad);
        return renderTap (renderer, input, 512);
    };

    const auto reference = run ({});
    for (const auto& c : cases)
    {
        const auto output = run (c.laterSteps);
        // Compared bit by bit: the same pair and input repeat the same arithmetic, while another
        // pair gives other samples. The flag therefore shows whether the pair was kept, without
        // access to it.
        const auto same = output.left == reference.left && output.right == reference.right;
        EXPECT_EQ (same, c.keepsPair) << c.name;
    }
}

TEST (HrtfRenderer, TapsWithoutAPairOrInactiveAreSilent)
{
    HrtfRenderer renderer;
    if (! openDataSet (renderer, preciseProfile, 44100.0, 256))
        GTEST_SKIP() << absentDataSet;

    const auto input = TestSignals::noise (2048, 6);
    EXPECT_TRUE (isSilent (renderTap (renderer, input, 256))) << "before the first direction";

    renderer.updateTapDirections (0, 1.0f, 0.0f);
    // Shows that this setup can be heard at all, so the silent results around it mean something.
    EXPECT_FALSE (isSilent (renderTap (renderer, input, 256)));

    renderer.reset();
    EXPECT_TRUE (isSilent (renderTap (renderer, input, 256))) << "after reset";

    // Only tap 0 is active and fed, and it has had no direction since the reset. Tap 1's pair must
    // not be used for it.
    renderer.updateTapDirections (1, 1.0f, 0.0f);
    EXPECT_TRUE (isSilent (renderTap (renderer, input, 256))) << "a pair on an idle tap";
}

TEST (HrtfRenderer, UnreadableDataLeavesProfileZero)
{
    const auto garbage = TestSignals::noise (16384, 12);
    // Starts with the eight signature bytes of an HDF5 file, so a check of the first bytes alone
    // would accept it; the failure has to be caught while the contents are read.
    std::vector<unsigned char> hdf5Header (4096, 0x5a);
    const unsigned char signature[] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };
    std::copy (std::begin (signature), std::end (signature), hdf5Header.begin());

    struct Case
    {
        const char* name;
        const void* data;
        std::size_t size;
    };
    // The first two cases tell a null pointer from a valid pointer with size 0.
    std::vector<Case> cases = {
        { "no data", nullptr, 0 },
        { "empty", hdf5Header.data(), 0 },
        { "noise", garbage.data(), garbage.size() * sizeof (float) },
        { "HDF5 signature, then garbage", hdf5Header.data(), hdf5Header.size() },
    };
    const auto real = dataSet (preciseProfile);
    // A third of a real file has a genuine beginning, so reading gets further than with made-up
    // bytes before it fails.
    if (real.size > 0)
        cases.push_back ({ "a data set cut short", real.data, real.size / 3 });

    // A data set missing from this build's data folder is embedded empty and opens nothing.
    for (int profile = 1; profile < numHrtfProfiles; ++profile)
    {
        // Only the absent sets are tried here; the present ones are covered by the HrtfDataSet
        // tests.
        if (dataSet (profile).size > 0)
            continue;

        HrtfRenderer renderer;
        renderer.loadProfile (profile);
        EXPECT_EQ (renderer.getProfile(), 0) << hrtfProfiles[(size_t) profile].resourceName;
    }

    for (const auto& c : cases)
    {
        HrtfRenderer renderer;
        renderer.prepare (44100.0, 512);
        // Where possible a good set is loaded and heard first, so the failed load has something to
        // remove. Without one the renderer starts out empty and the same results are expected.
        if (real.size > 0)
        {
            renderer.loadProfile (preciseProfile);
            renderer.updateTapDirections (0, 0.0f, 0.0f);
        }

        // The id equals the one already loaded, so treating it as unchanged and returning early
        // would leave profile 3 in place and fail the test.
        renderer.loadProfileData (preciseProfile, c.data, c.size);
        EXPECT_EQ (renderer.getProfile(), 0) << c.name;
        EXPECT_FALSE (renderer.hasDataSet()) << c.name;
        EXPECT_EQ (renderer.getHrirLength(), 0) << c.name;
        // Tap 0 may have had a direction, but with the data set gone it must fall silent and not
        // go on with old filters.
        EXPECT_TRUE (isSilent (renderTap (renderer, TestSignals::noise (1024), 512))) << c.name;
    }
}

TEST (HrtfRenderer, ProfileZeroUnloadsAndUnknownIdsDoNothing)
{
    HrtfRenderer renderer;
    if (! openDataSet (renderer, preciseProfile, 44100.0, 512))
        GTEST_SKIP() << absentDataSet;
    ASSERT_EQ (renderer.getProfile(), preciseProfile);

    // One below the range, one just past its end and one far outside. Unknown ids keep the loaded
    // set, unlike unreadable data, which unloads it.
    for (const auto unknown : { -1, numHrtfProfiles, 99 })
    {
        renderer.loadProfile (unknown);
        EXPECT_EQ (renderer.getProfile(), preciseProfile) << unknown;
    }

    renderer.loadProfile (0);
    EXPECT_EQ (renderer.getProfile(), 0);
    EXPECT_FALSE (renderer.hasDataSet());
}

// Studio Ref adds a +12 dB low shelf at 200 Hz: the same data set loaded as another profile gives
// the unshelved output, and the ratio of the two is the shelf's gain.
TEST (HrtfRenderer, StudioRefShelfGainAtDcAndNearNyquist)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    HrtfRenderer shelved, plain;
    if (! openShelvedAndPlain (shelved, plain, rate, blockSize))
        GTEST_SKIP() << absentDataSet;
    ASSERT_EQ (shelved.getProfile(), studioRefProfile);
    ASSERT_EQ (plain.getProfile(), 1);

    // The shelf's response from the published biquad formulas (A = sqrt of the gain).
    const auto expectedGain = [&] (double frequencyHz) {
        // The formulas use the square root of the gain, about 1.995. At 0 Hz, z is 1 and the
        // quotient reduces to a * a = 3.981; at half the sample rate it reduces to 1.
        const auto a = std::sqrt (studioRefShelfGain);
        const auto w0 = 2.0 * TestSignals::pi * 200.0 / rate;
        const auto alpha = std::sin (w0) / (2.0 * 0.7);
        const auto c = std::cos (w0), rootA = std::sqrt (a);
        const double b[] = { a * ((a + 1) - (a - 1) * c + 2 * rootA * alpha), 2 * a * ((a - 1) - (a + 1) * c),
                             a * ((a + 1) - (a - 1) * c - 2 * rootA * alpha) };
        const double den[] = { (a + 1) + (a - 1) * c + 2 * rootA * alpha, -2 * ((a - 1) + (a + 1) * c),
                               (a + 1) + (a - 1) * c - 2 * rootA * alpha };
        // z stands for a delay of one sample, so b[1] * z weighs the previous input and z * z the
        // one before it.
        const auto z = std::polar (1.0, -2.0 * TestSignals::pi * frequencyHz / rate);
        return std::abs ((b[0] + b[1] * z + b[2] * z * z) / (den[0] + den[1] * z + den[2] * z * z));
    };

    struct Case
    {
        const char* name;
        double frequencyHz;
    };
    const Case cases[] = { { "DC", 0.0 }, { "0.45 of the sample rate", 0.45 * rate } };

    for (const auto& c : cases)
    {
        std::vector<float> input (16 * blockSize);
        // A cosine, because at 0 Hz it is a constant 1 where a sine would be silence. The second
        // case is 19845 Hz.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (float) std::cos (2.0 * TestSignals::pi * c.frequencyHz / rate * (double) i);

        std::vector<double> ratios;
        for (auto* renderer : { &shelved, &plain })
        {
            renderer->reset();
            renderer->updateTapDirections (0, 0.4f, 0.0f);
            const auto out = renderTap (*renderer, input, blockSize);
            // Only the last 2048 of 8192 samples are measured, after filters and shelf have
            // settled. The list holds two levels, shelved then plain; their quotient is the
            // shelf's gain, since the response of the direction is the same in both.
            ratios.push_back (TestSignals::rms (out.left.data() + out.left.size() - 2048, 2048));
        }

        const auto expected = expectedGain (c.frequencyHz);
        EXPECT_NEAR (ratios[0] / ratios[1], expected, 0.005 * expected) << c.name;
    }

    // Checks the expectation itself at 0 Hz, so a slip in the formula can't pass unnoticed.
    EXPECT_NEAR (expectedGain (0.0), studioRefShelfGain, 1.0e-6);
    // The energy check for the Studio Ref data, done on the renderer without the shelf, which
    // would raise the sum above 12.
    EXPECT_NEAR (sixDirectionEnergy (plain), 12.0, 0.01);
}

// The shelf runs all heard ears side by side: with three taps (a partly filled set of lanes) at
// fixed directions and blocks of 61 samples, the shelved output is the unshelved one through the
// published biquad, computed in double here (the fixed delays commute with the shelf).
TEST (HrtfRenderer, StudioRefShelfOfSeveralTapsMatchesOneBiquadOnTheirSum)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 61;
    constexpr int numBlocks = 60;

    HrtfRenderer shelved, plain;
    if (! openShelvedAndPlain (shelved, plain, rate, blockSize))
        GTEST_SKIP() << absentDataSet;
    ASSERT_EQ (shelved.getProfile(), studioRefProfile);

    constexpr int heardTaps[] = { 0, 3, 7 };
    std::array<std::vector<float>, HrtfRenderer::numTaps> inputs;
    std::array<bool, HrtfRenderer::numTaps> active {};
    for (const auto t : heardTaps)
    {
        // Seeds 5, 8 and 12 give the taps different noise, so a mix-up between taps changes the
        // sum.
        inputs[(size_t) t] = TestSignals::noise (blockSize * numBlocks, (std::uint32_t) (5 + t));
        active[(size_t) t] = true;
        // Both renderers get the same directions: azimuths -1.0, 0.8 and 3.2 rad with elevations
        // 0, 0.3 and 0.7. They are set once and never moved, as the comparison needs fixed delays.
        for (auto* renderer : { &shelved, &plain })
            renderer->updateTapDirections (t, -1.0f + 0.6f * (float) t, 0.1f * (float) t);
    }

    // Like renderTap but with three taps sounding at once; the inputs of the other taps stay null.
    const auto render = [&] (HrtfRenderer& renderer) {
        Stereo out { std::vector<float> ((size_t) (blockSize * numBlocks)), std::vector<float> ((size_t) (blockSize * numBlocks)) };
        for (int b = 0; b < numBlocks; ++b)
        {
            std::array<const float*, HrtfRenderer::numTaps> blockInputs {};
            for (const auto t : heardTaps)
                blockInputs[(size_t) t] = inputs[(size_t) t].data() + b * blockSize;
            renderer.render (blockInputs, active, blockSize, out.left.data() + b * blockSize, out.right.data() + b * blockSize);
        }
        return out;
    };
    const auto shelvedOut = render (shelved);
    const auto plainOut = render (plain);

    // The low shelf from the published formulas (A = sqrt of the gain), normalised to a0 = 1.
    const auto a = std::sqrt (studioRefShelfGain);
    const auto w0 = 2.0 * TestSignals::pi * 200.0 / rate;
    const auto alpha = std::sin (w0) / (2.0 * 0.7);
    const auto c = std::cos (w0), rootA = std::sqrt (a);
    const auto a0 = (a + 1) + (a - 1) * c + 2 * rootA * alpha;
    const double b[] = { a * ((a + 1) - (a - 1) * c + 2 * rootA * alpha) / a0, 2 * a * ((a - 1) - (a + 1) * c) / a0,
                         a * ((a + 1) - (a - 1) * c - 2 * rootA * alpha) / a0 };
    // Only the two feedback terms are kept, because the division by a0 turned the first into 1.
    const double den[] = { -2 * ((a - 1) + (a + 1) * c) / a0, ((a + 1) + (a - 1) * c - 2 * rootA * alpha) / a0 };

    const std::pair<const std::vector<float>*, const std::vector<float>*> ears[] = { { &plainOut.left, &shelvedOut.left },
                                                                                   { &plainOut.right, &shelvedOut.right } };
    // The shelf is linear, so filtering each tap's ear and adding gives the same as adding first
    // and filtering once. One reference filter per ear is therefore enough.
    for (const auto& [plainEar, shelvedEar] : ears)
    {
        const auto& x = *plainEar;
        const auto& y = *shelvedEar;
        // The history starts at zero, as it does in the newly prepared renderers.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 0, worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The difference equation: weighted inputs minus weighted past outputs. It runs in
            // double and feeds on its own results, not on the renderer's, so errors under test
            // can't leak into the reference.
            const auto expected = b[0] * x[i] + b[1] * x1 + b[2] * x2 - den[0] * y1 - den[1] * y2;
            // The older value moves on before the newer one is overwritten; in the other order
            // both would hold the same sample.
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = expected;
            peak = std::max (peak, std::abs (expected));
            worst = std::max (worst, std::abs (expected - (double) y[i]));
        }
        // Keeps a silent render from passing, since the error limit below scales with this peak.
        EXPECT_GT (peak, 0.1);
        // The float recursion's rounding, its poles close to the unit circle, stays below this.
        EXPECT_LT (worst, 1.0e-4 * peak);
    }
}

TEST (HrtfRenderer, BlocksLongerThanPreparedRenderLikeShortOnes)
{
    HrtfRenderer renderer;
    if (! openDataSet (renderer, preciseProfile, 44100.0, 64))
        GTEST_SKIP() << absentDataSet;

    const auto input = TestSignals::noise (3000, 21);
    // The reset and the repeated direction give every block size the same starting state.
    const auto run = [&] (int blockSize) {
        renderer.reset();
        renderer.updateTapDirections (0, -0.7f, 0.2f);
        return renderTap (renderer, input, blockSize);
    };

    const auto reference = run (64);
    // Against a prepared 64, 1000 is 15 full blocks and 40 samples, so the end of a call falls
    // inside a block; 3000 puts the whole input into one call.
    for (const auto blockSize : { 1000, 3000 })
    {
        const auto output = run (blockSize);
        for (size_t i = 0; i < input.size(); ++i)
        {
            // A small tolerance, since other block boundaries may round differently. ASSERT ends
            // the test at the first deviation instead of reporting thousands of samples.
            ASSERT_NEAR (output.left[i], reference.left[i], 1.0e-5f) << blockSize << " at " << i;
            ASSERT_NEAR (output.right[i], reference.right[i], 1.0e-5f) << blockSize << " at " << i;
        }
    }
}

TEST (HrtfRenderer, MovingTapsAllocateNothing)
{
    constexpr int blockSize = 256;

    HrtfRenderer renderer;
    if (! openDataSet (renderer, preciseProfile, 44100.0, blockSize))
        GTEST_SKIP() << absentDataSet;

    const auto input = TestSignals::noise (4 * blockSize, 13);
    std::array<const float*, HrtfRenderer::numTaps> inputs {};
    std::array<bool, HrtfRenderer::numTaps> active {};
    // All taps read the same noise, so every one of them is active and has something to convolve.
    inputs.fill (input.data());
    active.fill (true);
    // Sized for the longest call of 1024 samples, and created before the counter so that these
    // allocations don't count.
    std::vector<float> left (input.size()), right (input.size());

    AllocationCounter allocations;
    for (int block = 0; block < 40; ++block)
    {
        // Each tap turns by 0.05 rad per block, more than the 0.02 that already changes the pair,
        // so new filters are needed throughout.
        for (int tap = 0; tap < HrtfRenderer::numTaps; ++tap)
            renderer.updateTapDirections (tap, 0.05f * (float) (block + tap), 0.01f * (float) block);

        // Blocks 9, 19, 29 and 39 are four times the prepared length; that case must get by
        // without growing a buffer too.
        const auto count = block % 10 == 9 ? 4 * blockSize : blockSize;
        renderer.render (inputs, active, count, left.data(), right.data());
    }
    // Still within the counted span, so reset is held to the same rule.
    renderer.reset();
    EXPECT_EQ (allocations.count(), 0u);
}
