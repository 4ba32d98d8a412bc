/*
 * Moves all enabled objects together through global offsets. An offset is relative: a change is
 * added to each object's own field, so the objects keep their spacing. Two arrays hold the state
 * per offset: lastGlobalTapValues is the value asked for, and appliedGlobalTapValues is the part
 * the fields have already received. Their difference is work still to do, and setting both to the
 * same value marks it as done without moving an object.
 */
#include "processor/MorvaneProcessor.h"

#include <cmath>

namespace
{
constexpr float halfTurnDegrees = 180.0f;
constexpr float fullTurnDegrees = 360.0f;
// Changes of an offset this small are rounding, not a move.
constexpr float offsetChangeThreshold = 1.0e-6f;
// An object is on from this raw value of its switch.
constexpr float enabledThreshold = 0.5f;

bool isGlobalTapIndex (int index)
{
    return index >= 0 && index < numGlobalTapOffsets;
}

const GlobalTapOffsetSpec& specOf (int index)
{
    return globalTapOffsetSpecs[(size_t) index];
}

// The field parameters that offset `index` moves: those of the enabled objects, in object order.
juce::Array<juce::RangedAudioParameter*> enabledObjectFields (MorvaneProcessor& processor, int index)
{
    juce::Array<juce::RangedAudioParameter*> fields;

    for (int object = 0; object < MorvaneProcessor::numObjects; ++object)
    {
        const auto* enabled = processor.objectParameterPointers[(size_t) object].enabled;
        if (enabled == nullptr || enabled->load (std::memory_order_relaxed) < enabledThreshold)
            continue;

        if (auto* field = processor.parameters.getParameter (ParameterLayout::objectParameterId (object, specOf (index).objectField)))
            fields.add (field);
    }

    return fields;
}
} // namespace

// Adds one step to the field of each enabled object. Index and delta are checked first, since a
// NaN or infinity would otherwise spread to every field.
void MorvaneProcessor::applyGlobalTapDelta (int index, float delta)
{
    if (! isGlobalTapIndex (index) || ! std::isfinite (delta))
        return;

    const auto& spec = specOf (index);

    for (auto* field : enabledObjectFields (*this, index))
    {
        // The sum is made in the field's own units. Converting it back clips it to the field's
        // range, so an object at its limit stays there.
        auto value = field->convertFrom0to1 (field->getValue()) + delta * spec.scale;

        if (spec.wrapsAzimuth)
        {
            // Whole turns go first, exactly; a loop of steps would never end on a huge value.
            value = std::fmod (value, fullTurnDegrees);
            // The remainder lies between -360 and 360, so one turn is enough: 170 + 30 = 200
            // becomes -160.
            if (value > halfTurnDegrees)
                value -= fullTurnDegrees;
            if (value < -halfTurnDegrees)
                value += fullTurnDegrees;
        }

        field->setValueNotifyingHost (field->convertTo0to1 (value));
    }
}

void MorvaneProcessor::changeGlobalTapOffset (int index, float delta, float offset)
{
    if (! isGlobalTapIndex (index))
        return;

    applyGlobalTapDelta (index, delta);

    // Both arrays are set before the parameter notifies its listeners, so no pending difference is
    // left that could apply the same step twice.
    lastGlobalTapValues[(size_t) index] = offset;
    appliedGlobalTapValues[(size_t) index] = offset;

    if (auto* parameter = parameters.getParameter (specOf (index).parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (offset));
}

void MorvaneProcessor::applyPendingGlobalTapOffsets()
{
    for (int index = 0; index < numGlobalTapOffsets; ++index)
    {
        const auto i = (size_t) index;
        const float target = lastGlobalTapValues[i];
        auto change = target - appliedGlobalTapValues[i];

        // From 170 to -170 is 20 degrees on, not 340 back.
        if (specOf (index).wrapsAzimuth)
        {
            if (change > halfTurnDegrees)
                change -= fullTurnDegrees;
            if (change < -halfTurnDegrees)
                change += fullTurnDegrees;
        }

        // A change too small to apply leaves the applied value alone, so tiny changes add up until
        // they pass the threshold.
        if (std::abs (change) > offsetChangeThreshold)
        {
            applyGlobalTapDelta (index, change);
            appliedGlobalTapValues[i] = target;
        }
    }
}

void MorvaneProcessor::adoptGlobalTapParameters()
{
    for (int index = 0; index < numGlobalTapOffsets; ++index)
    {
        if (const auto* value = parameters.getRawParameterValue (specOf (index).parameterId))
        {
            const auto offset = value->load (std::memory_order_relaxed);
            lastGlobalTapValues[(size_t) index] = offset;
            appliedGlobalTapValues[(size_t) index] = offset;
        }
    }
}

void MorvaneProcessor::followGlobalTapOffsets()
{
    // The exchange reads and lowers the flag in one step, so a change signalled afterwards is kept
    // for the next call. Pending changes must go first: adopting overwrites both arrays and would
    // erase the difference.
    if (globalTapsChangedByOsc.exchange (false))
        applyPendingGlobalTapOffsets();

    adoptGlobalTapParameters();
}

// Sets the offsets to 0 but leaves the objects where they are. The gestures open before the first
// change and close after the last, so a host can take them as one edit.
void MorvaneProcessor::resetGlobalTaps()
{
    std::array<juce::RangedAudioParameter*, numGlobalTapOffsets> offsets {};
    for (int index = 0; index < numGlobalTapOffsets; ++index)
        offsets[(size_t) index] = parameters.getParameter (specOf (index).parameterId);

    for (auto* offset : offsets)
        if (offset != nullptr)
            offset->beginChangeGesture();

    for (size_t i = 0; i < offsets.size(); ++i)
    {
        lastGlobalTapValues[i] = 0.0f;
        appliedGlobalTapValues[i] = 0.0f;
        if (offsets[i] != nullptr)
            offsets[i]->setValueNotifyingHost (offsets[i]->convertTo0to1 (0.0f));
    }

    for (auto* offset : offsets)
        if (offset != nullptr)
            offset->endChangeGesture();
}

// Lists what a change of this offset writes to: the fields of the objects enabled now, then the
// offset itself.
juce::Array<juce::RangedAudioParameter*> MorvaneProcessor::getGlobalTapParameters (int index)
{
    if (! isGlobalTapIndex (index))
        return {};

    auto moved = enabledObjectFields (*this, index);

    if (auto* offset = parameters.getParameter (specOf (index).parameterId))
        moved.add (offset);

    return moved;
}
