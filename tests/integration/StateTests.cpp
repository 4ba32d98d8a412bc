#include "MorvaneHostFixture.h"

using HostState = MorvaneHostFixture;

namespace
{
struct Change
{
    const char* name;
    const char* text;
};

// One change of each kind: a skewed float, a percentage, a choice, a switch and a per-object
// field that a fresh instance sets away from its default.
const Change changes[] = {
    { "Delay Time", "750 ms" },
    { "Feedback", "45%" },
    { "Sync Mode", "Triplet" },
    { "Tap 05 On", "On" },
    { "Tap 03 Azimuth", "12.5" },
    { "Tap 12 Input Channel", "L" },
};

void expectSameParameters (HostedPlugin& expected, HostedPlugin& actual)
{
    const auto& expectedParameters = expected.getInstance().getParameters();
    const auto& actualParameters = actual.getInstance().getParameters();
    ASSERT_EQ (expectedParameters.size(), actualParameters.size());

    for (int index = 0; index < expectedParameters.size(); ++index)
    {
        EXPECT_FLOAT_EQ (actualParameters[index]->getValue(), expectedParameters[index]->getValue())
            << expectedParameters[index]->getName (100);
        EXPECT_EQ (actualParameters[index]->getCurrentValueAsText(), expectedParameters[index]->getCurrentValueAsText())
            << expectedParameters[index]->getName (100);
    }
}
} // namespace

TEST_F (HostState, ChangedParametersSurviveSavingAndRestoringIntoAFreshInstance)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    for (const auto& change : changes)
        ASSERT_TRUE (original->setParameterText (change.name, change.text)) << change.name;

    EXPECT_EQ (original->findParameter ("Tap 03 Azimuth")->getCurrentValueAsText(),
               juce::String (juce::CharPointer_UTF8 ("12.5\xc2\xb0")));

    const auto state = original->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setState (state);

    for (const auto& change : changes)
        EXPECT_EQ (restored->findParameter (change.name)->getCurrentValueAsText(),
                   original->findParameter (change.name)->getCurrentValueAsText())
            << change.name;

    expectSameParameters (*original, *restored);
}

TEST_F (HostState, AStateFileRestoresWhatWasSaved)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (original->setParameterValue ("Dry/Wet", 0.8f));

    const juce::TemporaryFile file (".morvanestate");
    juce::String error;
    ASSERT_TRUE (original->saveState (file.getFile(), error)) << error;

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadState (file.getFile(), error)) << error;

    EXPECT_EQ (restored->findParameter ("Dry/Wet")->getCurrentValueAsText(), "80%");
    expectSameParameters (*original, *restored);
}

TEST_F (HostState, RestoringWhilePreparedKeepsProcessing)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (original->setParameterText ("Delay Time", "1.2 s"));
    const auto state = original->getState();

    auto running = createInstance();
    ASSERT_NE (running, nullptr);
    ASSERT_TRUE (prepare (*running));
    renderNoise (*running, 2);

    running->setState (state);
    renderNoise (*running, 2);

    EXPECT_EQ (running->findParameter ("Delay Time")->getCurrentValueAsText(), "1.20 s");
}
