/*
 * Installs itself as JUCE's current logger while it lives and restores the one it replaced, so
 * nested recorders must be destroyed in reverse order of creation.
 */
#include "editor/support/AssertionRecorder.h"

AssertionRecorder::AssertionRecorder() : previous (juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger (this);
}

AssertionRecorder::~AssertionRecorder()
{
    juce::Logger::setCurrentLogger (previous);
}

std::vector<std::string> AssertionRecorder::failures() const
{
    // The result is a copy made under the lock, so a caller can walk it while other threads still
    // log.
    const std::lock_guard<std::mutex> lock (mutex);
    return lines;
}

void AssertionRecorder::clear()
{
    const std::lock_guard<std::mutex> lock (mutex);
    lines.clear();
}

void AssertionRecorder::logMessage (const juce::String& message)
{
    if (message.startsWith ("JUCE Assertion failure"))
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.push_back (message.toStdString());
        return;
    }

    if (previous != nullptr)
        previous->writeToLog (message);
    else
        juce::Logger::outputDebugString (message);
}
