/*
 * Turns decoded OSC messages into parameter changes, and opens, closes and reports the OSC receive
 * and send links. A message addresses either a global parameter or one object; the position forms,
 * whether angles or Cartesian, end in setObjectPositionFromOsc, and parameter writes go through
 * setParameterFromOsc. The link setters store the new value under oscMutex, mark the settings
 * dirty and reconnect where the link is in use. The connect functions leave the connected flags to
 * their callers, who take them from the return value.
 */
#include "processor/MorvaneProcessor.h"

#include "processor/OscMessageDecoder.h"

#include <cmath>

namespace
{
// The global tap offsets follow each other in the pointer cache in the order of their index.
static_assert (MorvaneProcessor::globalTapSpeedParameter - MorvaneProcessor::globalTapAzimuthParameter == numGlobalTapOffsets - 1);

constexpr float maxAzimuthDegrees = 180.0f;
constexpr float maxElevationDegrees = 90.0f;

constexpr const char* loopbackAddress = "127.0.0.1";
constexpr const char* portOutOfRange = "Port out of range";

// Stores a changed setting and marks the settings dirty; false when it was unchanged.
template <typename Value>
bool storeSetting (Value& setting, const Value& newValue, std::atomic<bool>& dirty)
{
    if (setting == newValue)
        return false;

    // The setting is a plain variable, so callers hold oscMutex around this call; only the dirty
    // flag is atomic.
    setting = newValue;
    dirty.store (true);
    return true;
}

bool isLoopback (const juce::String& address)
{
    return address.startsWith ("127.") || address == "localhost";
}
} // namespace

void MorvaneProcessor::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto command = OscMessageDecoder::decode (message);
    if (! command)
        return;

    const auto& values = command->values;

    if (const auto* global = command->globalName)
    {
        setParameterFromOsc (global->parameterId, values[0]);
        // A negative tap index marks a global parameter without a tap offset. The parameter has to
        // be set first, because setGlobalTapFromOsc reads its value back.
        if (global->tapIndex >= 0)
            setGlobalTapFromOsc (global->tapIndex);
        return;
    }

    const int index = command->objectIndex;
    const auto& object = objectParameterPointers[(size_t) index];
    // A message for one coordinate leaves the other two as they are now. With an object at azimuth
    // 30, elevation 10 and distance 0.5, an azimuth message of 90 sets 90, 10 and 0.5.
    const float azimuth = plainParameterValue (object.azimuth);
    const float elevation = plainParameterValue (object.elevation);
    const float distance = plainParameterValue (object.distance);

    switch (command->objectField->action)
    {
        case OscObjectAction::azimuth:   setObjectPositionFromOsc (index, values[0], elevation, distance); break;
        case OscObjectAction::elevation: setObjectPositionFromOsc (index, azimuth, values[0], distance); break;
        case OscObjectAction::distance:  setObjectPositionFromOsc (index, azimuth, elevation, values[0]); break;
        case OscObjectAction::aed:       setObjectPositionFromOsc (index, values[0], values[1], values[2]); break;

        case OscObjectAction::xyz:
        {
            const auto position = OscMessageDecoder::xyzToAed (values[0], values[1], values[2]);
            setObjectPositionFromOsc (index, position.azimuth, position.elevation, position.distance);
            break;
        }

        // Single Cartesian coordinates arrive one by one, so each is remembered and the position
        // is worked out again from the latest x, y and z.
        case OscObjectAction::x: oscObjectX[(size_t) index] = values[0]; setObjectPositionFromCartesian (index); break;
        case OscObjectAction::y: oscObjectY[(size_t) index] = values[0]; setObjectPositionFromCartesian (index); break;
        case OscObjectAction::z: oscObjectZ[(size_t) index] = values[0]; setObjectPositionFromCartesian (index); break;

        case OscObjectAction::parameter:
            setParameterFromOsc (ParameterLayout::objectParameterId (index, command->objectField->parameterField), values[0]);
            break;
    }
}

void MorvaneProcessor::setObjectPositionFromCartesian (int objectIndex)
{
    const auto i = (size_t) objectIndex;
    const auto position = OscMessageDecoder::xyzToAed (oscObjectX[i], oscObjectY[i], oscObjectZ[i]);
    setObjectPositionFromOsc (objectIndex, position.azimuth, position.elevation, position.distance);
}

float MorvaneProcessor::plainParameterValue (const std::atomic<float>* value) const
{
    // A parameter without a cached pointer reads as 0.
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

void MorvaneProcessor::setParameterFromOsc (const juce::String& parameterId, float value)
{
    // Range limiting cannot turn a NaN into a usable number, so non-finite values are dropped
    // before it.
    if (! std::isfinite (value))
        return;

    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // The host expects a value from 0 to 1. In a linear range from 0 to 10, an incoming 12 is
    // first limited to 10 and then becomes 1.0.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

void MorvaneProcessor::setObjectPositionFromOsc (int objectIndex, float azimuthDegrees, float elevationDegrees, float distance)
{
    if (objectIndex < 0 || objectIndex >= numObjects)
        return;

    // All three are checked before the first write; otherwise one bad coordinate would be skipped
    // later while the other two still moved the object.
    if (! (std::isfinite (azimuthDegrees) && std::isfinite (elevationDegrees) && std::isfinite (distance)))
        return;

    // Angles are limited, not wrapped: an azimuth of 190 becomes 180, not -170.
    setParameterFromOsc (ParameterLayout::objectParameterId (objectIndex, "azimuth"),
                         juce::jlimit (-maxAzimuthDegrees, maxAzimuthDegrees, azimuthDegrees));
    setParameterFromOsc (ParameterLayout::objectParameterId (objectIndex, "elevation"),
                         juce::jlimit (-maxElevationDegrees, maxElevationDegrees, elevationDegrees));
    setParameterFromOsc (ParameterLayout::objectParameterId (objectIndex, "distance"), juce::jlimit (0.0f, 1.0f, distance));

    // An object that the trajectory engine moves keeps moving, around the new position.
    if (trajectoryEngine.isMoving (objectIndex))
        return;

    // Only an object that the trajectory engine leaves alone gets a hold, stamped with the time of
    // this message in milliseconds.
    oscHoldTimes[(size_t) objectIndex] = juce::Time::getMillisecondCounterHiRes();
    oscHoldFlags[(size_t) objectIndex].store (true, std::memory_order_relaxed);
}

void MorvaneProcessor::setGlobalTapFromOsc (int index)
{
    if (index < 0 || index >= numGlobalTapOffsets)
        return;

    // Remembers the value after limiting and snapping, not the raw number from the message. Index
    // 0 is the azimuth offset, and the others follow it in the cache.
    if (const auto* value = globalParameterPointers[(size_t) (globalTapAzimuthParameter + index)])
        lastGlobalTapValues[(size_t) index] = value->load (std::memory_order_relaxed);

    globalTapsChangedByOsc.store (true);
}

//==============================================================================
bool MorvaneProcessor::connectOscReceiver()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    // Starting from a closed receiver means that both failure exits below leave it closed. The
    // nested call locks oscMutex again, which works only because the mutex is recursive.
    disconnectOscReceiver();

    if (! OscDatagramReceiver::isValidPort (oscReceivePort))
    {
        oscReceiveProblem = portOutOfRange;
        return false;
    }

    // Another program, or another instance of this plug-in, holds the port.
    if (! oscReceiver.connect (oscReceivePort, oscReceiveBindAddress))
    {
        oscReceiveProblem = "Port " + juce::String (oscReceivePort) + " is in use";
        return false;
    }

    oscReceiveProblem.clear();
    // The listener is added only after a successful connect, and the disconnect above has removed
    // an earlier registration.
    oscReceiver.addListener (this);
    return true;
}

void MorvaneProcessor::disconnectOscReceiver()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);
    oscReceiver.disconnect();
    oscReceiver.removeListener (this);
}

bool MorvaneProcessor::connectOscSender()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    disconnectOscSender();

    if (! OscDatagramReceiver::isValidPort (oscSendPort))
    {
        oscSendProblem = portOutOfRange;
        return false;
    }

    if (! openOscSenderSocket())
    {
        oscSendProblem = "Could not reach " + oscSendIP;
        return false;
    }

    oscSendProblem.clear();
    return true;
}

// Expects the caller to hold oscMutex and the old socket to be closed already.
bool MorvaneProcessor::openOscSenderSocket()
{
    if (! isLoopback (oscSendIP))
        return oscSender.connect (oscSendIP, oscSendPort);

    // Talking to this machine, the socket need not be reachable from any other.
    auto socket = std::make_unique<juce::DatagramSocket> (false);
    // Port 0 lets the system pick a free local port. The bind comes first, so the sender gets a
    // socket already tied to the loopback address.
    if (! socket->bindToPort (0, loopbackAddress) || ! oscSender.connectToSocket (*socket, oscSendIP, oscSendPort))
        return false;

    // The sender only refers to this socket and does not own it, so the member keeps it alive for
    // as long as the sender uses it.
    oscSendSocket = std::move (socket);
    return true;
}

void MorvaneProcessor::disconnectOscSender()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);
    // The sender lets go of the socket before the socket is destroyed; the reverse order would
    // leave it with a dangling reference.
    oscSender.disconnect();
    oscSendSocket.reset();
}

void MorvaneProcessor::setOscSendEnabled (bool shouldSend)
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    if (! storeSetting (oscSendEnabled, shouldSend, settingsDirty))
        return;

    if (shouldSend)
    {
        // A failed attempt leaves sending enabled but not connected, and getOscSendStatus then
        // shows the problem text.
        oscSenderConnected = connectOscSender();
    }
    else
    {
        disconnectOscSender();
        oscSenderConnected = false;
    }
}

void MorvaneProcessor::setOscSendIP (const juce::String& address)
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    // The store has to stand first in the condition: with sending off, the new address must still
    // be kept for the next connect.
    if (storeSetting (oscSendIP, address, settingsDirty) && oscSendEnabled)
        oscSenderConnected = connectOscSender();
}

void MorvaneProcessor::setOscSendPort (int port)
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    if (storeSetting (oscSendPort, port, settingsDirty) && oscSendEnabled)
        oscSenderConnected = connectOscSender();
}

void MorvaneProcessor::setOscReceivePort (int port)
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    if (! storeSetting (oscReceivePort, port, settingsDirty))
        return;

    // An open link moves to the new port at once. One that is enabled but not open is only marked
    // for another attempt, and with receiving off the port is merely stored.
    if (oscReceiverConnected)
        oscReceiverConnected = connectOscReceiver();
    else if (oscReceiveEnabled)
        oscReceiveRetryPending = true;
}

OscLinkStatus MorvaneProcessor::getOscReceiveStatus()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);

    // Until the timer has followed the switch or the new port, no attempt was made.
    const auto tried = lastOscReceiveEnabled && ! oscReceiveRetryPending;
    return { oscReceivePort, {}, oscReceiveEnabled, oscReceiverConnected,
             oscReceiveEnabled && tried && ! oscReceiverConnected ? oscReceiveProblem : juce::String() };
}

OscLinkStatus MorvaneProcessor::getOscSendStatus()
{
    const std::lock_guard<std::recursive_mutex> lock (oscMutex);
    // The send setters connect at once, so unlike the receive status this one has no pending
    // attempt to allow for.
    return { oscSendPort, oscSendIP, oscSendEnabled, oscSenderConnected,
             oscSendEnabled && ! oscSenderConnected ? oscSendProblem : juce::String() };
}

