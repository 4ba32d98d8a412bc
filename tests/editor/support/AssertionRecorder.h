#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

// Collects the "JUCE Assertion failure" lines that JUCE logs while it is installed as the current
// logger (the test build logs assertions also in release); other messages pass through to the
// logger it replaced. Install on the message thread; assertions may be logged from any thread.
class AssertionRecorder : public juce::Logger
{
public:
    AssertionRecorder();
    ~AssertionRecorder() override;

    std::vector<std::string> failures() const;
    void clear();

protected:
    void logMessage (const juce::String& message) override;

private:
    juce::Logger* const previous;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};
