#include "processor/MorvaneProcessor.h"

void MorvaneProcessor::timerCallback()
{
}
