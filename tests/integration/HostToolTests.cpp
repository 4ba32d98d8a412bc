/*
 * These tests check the host tools by themselves, without loading a plug-in: the WAV reader and
 * writer, the signal generator, the play head and the mapping from channel counts to layouts.
 * Results are compared with values that can be worked out by hand or, for WAV files, with the
 * samples that were written. The other integration tests build on several of these tools, so a
 * failure here can explain failures there.
 */
#include "support/Signals.h"
#include "tools/host/HostPlayHead.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/SignalGenerator.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>

TEST (HostTools, WavFilesKeepEverySampleOfEveryChannel)
{
    constexpr int numChannels = 16;
    constexpr double rate = 44100.0;

    auto audio = Signals::noise (numChannels, 1000, 3, 0.9f);
    // Each channel gets a level of its own, from 1 for channel 0 down to 1/16 for channel 15, so
    // channels that change places in the file show up.
    for (int channel = 0; channel < numChannels; ++channel)
        audio.applyGain (channel, 0, audio.getNumSamples(), 1.0f / (float) (channel + 1));

    // The temporary file is deleted when this object goes out of scope, also when a failed ASSERT
    // leaves the test early.
    const juce::TemporaryFile file (".wav");
    juce::String error;
    ASSERT_TRUE (WavFile::write (file.getFile(), audio, rate, error)) << error;

    const auto read = WavFile::read (file.getFile(), error);
    ASSERT_TRUE (read.has_value()) << error;
    EXPECT_DOUBLE_EQ (read->sampleRate, rate);
    ASSERT_EQ (read->audio.getNumChannels(), numChannels);
    ASSERT_EQ (read->audio.getNumSamples(), audio.getNumSamples());

    // The comparison is exact, with no tolerance, so rounding the samples to a coarser format on
    // the way to disk would fail here.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (read->audio.getSample (channel, i), audio.getSample (channel, i)) << channel << ", " << i;
}

TEST (HostTools, AMissingOrForeignFileIsAnErrorNotACrash)
{
    juce::String error;
    EXPECT_FALSE (WavFile::read (juce::File ("/nonexistent/morvane.wav"), error).has_value());
    EXPECT_TRUE (error.isNotEmpty());

    const juce::TemporaryFile file (".wav");
    ASSERT_TRUE (file.getFile().replaceWithText ("RIFF but not really"));
    // Without clearing, the message left by the first failed read would satisfy the last check
    // even if the second read reported nothing.
    error.clear();
    EXPECT_FALSE (WavFile::read (file.getFile(), error).has_value());
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (HostTools, GeneratedSignalsMatchTheirDefinitions)
{
    constexpr double rate = 48000.0;
    SignalGenerator::Settings settings;

    settings.kind = SignalGenerator::Kind::impulse;
    const auto impulse = SignalGenerator::generate (settings, 2, 64, rate);
    EXPECT_EQ (impulse.getSample (1, 0), settings.amplitude);
    EXPECT_FLOAT_EQ (Signals::peak (impulse), settings.amplitude);
    // One sample of amplitude a among 64 gives an RMS of sqrt(a * a / 64), which is a / 8; any
    // further non-zero sample would raise it.
    EXPECT_FLOAT_EQ (Signals::rms (impulse, 1), settings.amplitude / 8.0f);

    settings.kind = SignalGenerator::Kind::sine;
    settings.frequencyHz = 1000.0;
    // At 48 kHz a 1 kHz period is 48 samples, so 4800 samples hold exactly 100 periods and the RMS
    // comes to a / sqrt(2) with no part of a period left over.
    const auto sine = SignalGenerator::generate (settings, 1, 4800, rate);
    EXPECT_NEAR (Signals::rms (sine, 0), settings.amplitude / std::sqrt (2.0f), 1.0e-4f);
    EXPECT_NEAR (sine.getSample (0, 12), settings.amplitude, 1.0e-6f); // a quarter period

    settings.kind = SignalGenerator::Kind::noise;
    const auto first = SignalGenerator::generate (settings, 1, 256, rate);
    const auto again = SignalGenerator::generate (settings, 1, 256, rate);
    // The same settings must give the same noise bit for bit, which keeps renders repeatable; only
    // the seed differs for the third buffer, so the seed alone must change the samples.
    settings.seed += 1;
    const auto other = SignalGenerator::generate (settings, 1, 256, rate);
    EXPECT_EQ (std::memcmp (first.getReadPointer (0), again.getReadPointer (0), 256 * sizeof (float)), 0);
    EXPECT_NE (std::memcmp (first.getReadPointer (0), other.getReadPointer (0), 256 * sizeof (float)), 0);
    EXPECT_LE (Signals::peak (first), settings.amplitude);

    settings.kind = SignalGenerator::Kind::silence;
    EXPECT_EQ (Signals::peak (SignalGenerator::generate (settings, 2, 64, rate)), 0.0f);

    // Each name must lead to a kind and back to the same name. The dereference relies on all four
    // being known, whereas an unknown name yields an empty optional.
    for (const auto* name : { "impulse", "sine", "noise", "silence" })
        EXPECT_EQ (SignalGenerator::nameOf (*SignalGenerator::kindFromName (name)), name);
    EXPECT_FALSE (SignalGenerator::kindFromName ("pink").has_value());
}

TEST (HostTools, ThePlayHeadMovesOnlyWhilePlaying)
{
    HostPlayHead playHead;
    playHead.setSampleRate (48000.0);
    playHead.setTempo (120.0);
    playHead.setPositionSamples (48000);

    // 48000 + 24000 samples is 72000, or 1.5 s at 48 kHz, and at 120 bpm that is quarter note 3,
    // still inside the first bar. Playing is never switched on here, so a new play head must start
    // out playing.
    playHead.advance (24000);
    auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (*position->getTimeInSamples(), 72000);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 1.5);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 3.0); // two beats a second
    EXPECT_DOUBLE_EQ (*position->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 0.0);

    playHead.setPlaying (false);
    // A stopped transport ignores the advance: the position stays at 72000 instead of moving to
    // 96000.
    playHead.advance (24000);
    position = playHead.getPosition();
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_EQ (*position->getTimeInSamples(), 72000);
}

TEST (HostTools, ChannelCountsMapToNamedLayoutsWhereTheyExist)
{
    EXPECT_EQ (HostedPlugin::channelSetFor (0), juce::AudioChannelSet::disabled());
    EXPECT_EQ (HostedPlugin::channelSetFor (1), juce::AudioChannelSet::mono());
    EXPECT_EQ (HostedPlugin::channelSetFor (2), juce::AudioChannelSet::stereo());
    EXPECT_EQ (HostedPlugin::channelSetFor (6), juce::AudioChannelSet::create5point1());
    EXPECT_EQ (HostedPlugin::channelSetFor (12), juce::AudioChannelSet::create7point1point4());
    // Sixteen channels would also fit third-order ambisonics and nine would fit second order, but
    // the mapping gives a speaker layout or discrete channels. Code that wants an ambisonic bus
    // has to ask for that set itself.
    EXPECT_EQ (HostedPlugin::channelSetFor (16), juce::AudioChannelSet::create9point1point6());
    EXPECT_EQ (HostedPlugin::channelSetFor (9), juce::AudioChannelSet::discreteChannels (9));
}
