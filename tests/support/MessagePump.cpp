#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The dispatcher behind MessageManager::runDispatchLoopUntil, which this build (without modal
// loops) does not offer.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessagePump
{
bool runUntil (const std::function<bool()>& done, int timeoutMs)
{
    juce::MessageManager::getInstance();
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= endMs)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void runFor (int durationMs)
{
    runUntil ([] { return false; }, durationMs);
}
} // namespace MessagePump
