#pragma once

#include "processor/MorvaneProcessor.h"

#include "MessagePump.h"
#include "OscTestPeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// A prepared processor (its timer running) with an OSC test peer on loopback, for the tests of
// OSC receiving and sending. Everything runs on the test thread, which is the message thread.
class OscProcessorFixture : public ::testing::Test
{
protected:
    static constexpr int timeoutMs = 3000;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        juce::MessageManager::getInstance();
        processor = std::make_unique<MorvaneProcessor> (false);
        processor->oscReceiveBindAddress = "127.0.0.1";
        processor->prepareToPlay (48000.0, blockSize);
    }

    void TearDown() override
    {
        processor->releaseResources();
        processor.reset();
    }

    // Switches receiving on at a free loopback port and waits for the timer to connect.
    void startReceiving()
    {
        processor->setOscReceivePort (OscTestPeer::pickFreePort());
        processor->setOscReceiveEnabled (true);
        ASSERT_TRUE (MessagePump::runUntil ([this] { return processor->oscReceiverConnected; }, timeoutMs));
    }

    // One block of silence, as the audio thread would run it: the trajectory engine advances.
    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
                                         blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    float value (const juce::String& parameterId) const
    {
        return processor->parameters.getRawParameterValue (parameterId)->load();
    }

    std::map<juce::String, float> allValues() const
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = value (ranged->getParameterID());
        return values;
    }

    // Sends a message that moves the feedback to a new value and waits until it is applied:
    // whatever was sent before it on the same socket has been handled by then. Sent again now
    // and then, in case a flood before it made the socket drop it.
    void sendFenceAndWait()
    {
        static constexpr int resendMs = 200;
        fenceValue = fenceValue == 0.11f ? 0.12f : 0.11f;
        const auto arrived = [this] { return std::abs (value ("feedback") - fenceValue) < 1e-4f; };

        for (int waitedMs = 0; waitedMs < timeoutMs && ! arrived(); waitedMs += resendMs)
        {
            peer.send (processor->oscReceivePort, "/mvn/global/feedback", { OscTestArgument::floatArg (fenceValue) });
            MessagePump::runUntil (arrived, resendMs);
        }

        ASSERT_TRUE (arrived());
    }

    std::unique_ptr<MorvaneProcessor> processor;
    OscTestPeer peer;
    float fenceValue = 0.0f;
};
