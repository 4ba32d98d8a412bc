/*
 * Stores a render as a short header followed by its samples and loads it back. write and read walk
 * the same order, so a change to one needs the same change in the other. read checks the header
 * and the remaining length before it allocates the buffer.
 */
#include "RenderFixtureFile.h"

namespace
{
constexpr char magic[4] = { 'M', 'V', 'R', 'F' };
// Larger than any render a test stores; a corrupt header must not allocate gigabytes.
constexpr int maximumChannels = 64;
// 1048576 samples; with 64 channels of 4-byte floats a header can ask for at most 256 MiB.
constexpr int maximumSamples = 1 << 20;
} // namespace

namespace RenderFixtureFile
{
bool write (const juce::File& file, const juce::AudioBuffer<float>& render)
{
    // FileOutputStream appends to an existing file, so an old render would otherwise stay in front
    // of the new one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;

    stream.write (magic, sizeof (magic));
    stream.writeInt (render.getNumChannels());
    stream.writeInt (render.getNumSamples());
    for (int c = 0; c < render.getNumChannels(); ++c)
        for (int n = 0; n < render.getNumSamples(); ++n)
            stream.writeFloat (render.getSample (c, n));
    stream.flush();
    return stream.getStatus().wasOk();
}

std::optional<juce::AudioBuffer<float>> read (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;

    char header[4] {};
    if (stream.read (header, sizeof (header)) != (int) sizeof (header) || std::memcmp (header, magic, sizeof (magic)) != 0)
        return std::nullopt;

    const auto channels = stream.readInt();
    const auto samples = stream.readInt();
    // The length must match exactly: 2 channels of 480 samples need 3840 bytes. The first cast
    // makes the whole product 64-bit.
    if (channels <= 0 || channels > maximumChannels || samples <= 0 || samples > maximumSamples
        || stream.getNumBytesRemaining() != (juce::int64) channels * samples * (juce::int64) sizeof (float))
        return std::nullopt;

    juce::AudioBuffer<float> render (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            render.setSample (c, n, stream.readFloat());
    return render;
}
} // namespace RenderFixtureFile
