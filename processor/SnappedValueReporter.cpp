/*
 * Notes a snapped host value in a flag, then repeats the parameter's own value to the host inside
 * a gesture.
 */
#include "processor/SnappedValueReporter.h"

SnappedValueReporter::SnappedValueReporter (juce::AudioProcessorParameter& watchedParameter)
    : parameter (watchedParameter)
{
    parameter.addListener (this);
}

SnappedValueReporter::~SnappedValueReporter()
{
    cancelPendingUpdate();
    parameter.removeListener (this);
}

void SnappedValueReporter::reportIfHostValueWasSnapped()
{
    // The exchange lets only one caller report each snapped value.
    if (! needsReport.exchange (false))
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getValue());
    parameter.endChangeGesture();
}

void SnappedValueReporter::parameterValueChanged (int, float newValue)
{
    // Also ends the notification that the report itself causes, which carries the parameter's own
    // value.
    if (newValue == parameter.getValue())
        return;

    needsReport.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void SnappedValueReporter::handleAsyncUpdate()
{
    reportIfHostValueWasSnapped();
}
