/*
 * Holds the constant table of output formats, in which a format's id is also its row, so other
 * code indexes it directly instead of searching. The named ids split the rows into binaural,
 * stereo, speaker layouts and ambisonic formats. The assertions at the end stop the build when ids
 * and rows disagree or when a checked boundary id lands on the wrong kind of row.
 */
#pragma once

#include <array>
#include <cstddef>

// One output format as the editor lists it and the engine renders it. Constant data.
struct OutputFormatInfo
{
    int id;
    const char* name;
    const char* shortName;
    // Counts the LFE channel too: 5.1 has 6. Ambisonic rows have (order + 1) squared channels, so
    // order 3 has 16.
    int channels;
    bool hasLfe;
    // Describes speaker layouts; the ambisonic rows leave it false.
    bool hasHeight;
    bool isAmbisonic;
    // 0 in the rows that are not ambisonic.
    int ambisonicOrder;
    // Tells Stereo from Binaural, which also has two channels. chooseOutputFormat grants a stereo
    // row whatever the bus width.
    bool isStereo;
};

namespace OutputFormatIds
{
// Both ranges are inclusive and contiguous, so a row inserted in the table moves every later id
// and these bounds with it.
constexpr int binaural = 0;
constexpr int stereo = 1;
constexpr int firstSpeakerLayout = 2;
constexpr int lastSpeakerLayout = 16;
constexpr int firstAmbisonic = 17;
constexpr int lastAmbisonic = 22;
} // namespace OutputFormatIds

constexpr int numOutputFormats = 23;

// The output formats in the order of the editor's list (item id = id + 1).
inline constexpr std::array<OutputFormatInfo, numOutputFormats> outputFormats { {
    { 0, "Binaural", "Bin", 2, false, false, false, 0, false },
    { 1, "Stereo", "St", 2, false, false, false, 0, true },
    { 2, "Quadraphonic", "Quad", 4, false, false, false, 0, false },
    { 3, "5.0 Surround", "5.0", 5, false, false, false, 0, false },
    { 4, "5.1 Surround", "5.1", 6, true, false, false, 0, false },
    { 5, "7.0 Surround", "7.0", 7, false, false, false, 0, false },
    { 6, "7.1 Surround", "7.1", 8, true, false, false, 0, false },
    { 7, "9.1 Surround", "9.1", 10, true, false, false, 0, false },
    { 8, "Octaphonic", "Oct", 8, false, false, false, 0, false },
    { 9, "5.1.2 Atmos", "5.1.2", 8, true, true, false, 0, false },
    { 10, "5.1.4 Atmos", "5.1.4", 10, true, true, false, 0, false },
    { 11, "7.1.2 Atmos", "7.1.2", 10, true, true, false, 0, false },
    { 12, "7.1.4 Atmos", "7.1.4", 12, true, true, false, 0, false },
    { 13, "7.1.6 Atmos", "7.1.6", 14, true, true, false, 0, false },
    { 14, "9.1.4 Atmos", "9.1.4", 14, true, true, false, 0, false },
    { 15, "9.1.6 Atmos", "9.1.6", 16, true, true, false, 0, false },
    { 16, "Tarnwick 13.1", "TWK", 14, true, true, false, 0, false },
    { 17, "1st Order Ambi", "FOA", 4, false, false, true, 1, false },
    { 18, "2nd Order Ambi", "SOA", 9, false, false, true, 2, false },
    { 19, "3rd Order Ambi", "HOA", 16, false, false, true, 3, false },
    { 20, "4th Order Ambi", "4OA", 25, false, false, true, 4, false },
    { 21, "5th Order Ambi", "5OA", 36, false, false, true, 5, false },
    { 22, "6th Order Ambi", "6OA", 49, false, false, true, 6, false },
} };

// Also catches a table with too few rows: the missing ones are zero-filled, and their id 0 differs
// from their index.
constexpr bool outputFormatIdsMatchRows()
{
    for (int i = 0; i < numOutputFormats; ++i)
        if (outputFormats[(size_t) i].id != i)
            return false;
    return true;
}

static_assert (outputFormatIdsMatchRows(), "a format's id is its row index");
static_assert (outputFormats[OutputFormatIds::stereo].isStereo);
static_assert (outputFormats[OutputFormatIds::firstAmbisonic].isAmbisonic
               && outputFormats[OutputFormatIds::lastAmbisonic].isAmbisonic
               && ! outputFormats[OutputFormatIds::lastSpeakerLayout].isAmbisonic);
