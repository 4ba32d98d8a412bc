#include "processor/MorvaneProcessor.h"

void MorvaneProcessor::oscMessageReceived (const juce::OSCMessage&)
{
}
