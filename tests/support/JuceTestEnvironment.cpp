#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// One JUCE initialisation for the whole test run. Tests that open their own scoped initialiser
// then only add a reference, so the message manager and its queue are never torn down and
// rebuilt between tests (messages posted after such a rebuild were never delivered).
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
} // namespace
