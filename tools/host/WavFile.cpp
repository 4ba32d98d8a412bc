/*
 * Moves whole WAV files between disk and float buffers in memory, with no streaming. Both
 * directions open a file stream, hand it to a JUCE reader or writer that takes ownership, and
 * transfer the samples in one call. Failures come back as a message containing the path or the
 * format that was refused.
 */
#include "tools/host/WavFile.h"

std::optional<WavFile::Contents> WavFile::read (const juce::File& file, juce::String& error)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return std::nullopt;
    }

    juce::WavAudioFormat format;
    // The stream passes to JUCE here; `true` makes it delete the stream even when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = file.getFullPathName() + " is not a WAV file";
        return std::nullopt;
    }

    // Buffers are sized with int, so the 64-bit length is checked before the casts below could cut
    // it.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = file.getFullPathName() + " is too long";
        return std::nullopt;
    }

    Contents contents;
    contents.sampleRate = reader->sampleRate;
    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return std::nullopt;
    }

    return contents;
}

bool WavFile::write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     juce::String& error)
{
    // A FileOutputStream on an existing file starts at its end, so the old file must go first or
    // the new data would be appended.
    if (file.exists() && ! file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot create " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    // The writer gets a plain pointer: if creation fails, the stream is still owned here and is
    // closed on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file with " + juce::String (audio.getNumChannels()) + " channels at "
              + juce::String (sampleRate) + " Hz";
        return false;
    }

    stream.release(); // the writer owns it now

    // The WAV header is completed when the writer is destroyed, so the file is finished once this
    // function has returned.
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "cannot write the samples of " + file.getFullPathName();
        return false;
    }

    return true;
}
