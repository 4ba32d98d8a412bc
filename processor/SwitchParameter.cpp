/*
 * Derives the host's value from the boolean state, never the raw float.
 */
#include "processor/SwitchParameter.h"

float SwitchParameter::getValue() const
{
    return get() ? 1.0f : 0.0f;
}
