#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// One JUCE initialisation for the whole test run. Tests that open their own scoped initialiser
// then only add a reference, so the message manager and its queue are never torn down and
// rebuilt between tests (messages posted after such a rebuild were never delivered).
// The run also gets a home folder of its own, so that no processor a test builds reads or writes
// presets in the real user's folder.
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // JUCE's own temporary folder lives under the home folder, so ask the system instead.
        const juce::File systemTemp { juce::String (std::filesystem::temp_directory_path().string()) };
        home = systemTemp.getNonexistentChildFile ("morvane-test-home", "");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        initialiser.reset();
        home.deleteRecursively();
    }

private:
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
} // namespace
