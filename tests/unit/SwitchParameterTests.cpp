#include "processor/MorvaneProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A switch that a host left between 0 and 1 before each way in which its value can be set again.
constexpr float hostValueBetween = 0.8699f;

void expectEverySwitchExact (MorvaneProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->isBoolean())
        {
            const auto value = parameter->getValue();
            EXPECT_TRUE (value == 0.0f || value == 1.0f) << parameter->getName (100) << " reports " << value;
        }
}
} // namespace

// Each way a switch is set leaves it reporting exactly 0 or 1: a host's value in between, a state
// restore that brings back the value it rounds to (the framework skips such a value), a preset.
TEST (SwitchParameter, ReportsExactlyZeroOrOneHoweverItIsSet)
{
    MorvaneProcessor source (false);
    const auto savedWithEveryTapOn = [&] {
        for (int object = 0; object < MorvaneProcessor::numObjects; ++object)
            source.parameters.getParameter (ParameterLayout::objectParameterId (object, "enabled"))->setValueNotifyingHost (1.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }();

    const struct
    {
        const char* what;
        std::function<void (MorvaneProcessor&)> set;
    } ways[] = {
        { "a host's value", [] (MorvaneProcessor&) {} },
        { "a state restore", [&] (MorvaneProcessor& processor) {
             processor.setStateInformation (savedWithEveryTapOn.getData(), (int) savedWithEveryTapOn.getSize());
         } },
        { "a preset", [] (MorvaneProcessor& processor) { processor.loadPreset (0); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        MorvaneProcessor processor (false);
        for (auto* parameter : processor.getParameters())
            if (parameter->isBoolean())
                parameter->setValueNotifyingHost (hostValueBetween);

        way.set (processor);
        expectEverySwitchExact (processor);
    }
}
