/*
 * Checks the fixed tables of output formats and speaker layouts, and the functions that pick a row
 * from them. Format ids double as row numbers in the format table, while layouts are stored in an
 * order of their own and reached through speakerLayoutForFormat(). The tests hold the two tables
 * against each other, so a format's channel count, LFE and height flags must agree with its
 * layout. Expected values are written out here, so an intended change to a table has to be
 * repeated in this code.
 */
#include "engine/OutputFormatChoice.h"
#include "engine/OutputFormatTable.h"
#include "engine/SpeakerLayoutTable.h"
#include "engine/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Unscoped on purpose of use: the names convert to int and can be compared with ids and passed as
// ids without casts.
enum FormatId
{
    binaural = 0,
    stereo = 1,
    quad = 2,
    surround50 = 3,
    surround51 = 4,
    surround70 = 5,
    surround71 = 6,
    surround91 = 7,
    octaphonic = 8,
    atmos512 = 9,
    atmos514 = 10,
    atmos712 = 11,
    atmos714 = 12,
    atmos716 = 13,
    atmos914 = 14,
    atmos916 = 15,
    tarnwick131 = 16,
    firstOrderAmbi = 17,
    secondOrderAmbi = 18,
    thirdOrderAmbi = 19,
    fourthOrderAmbi = 20,
    // Id 21, the fifth order, has no name here because no case uses it by name; the loops over all
    // ids still cover it.
    sixthOrderAmbi = 22,
};
} // namespace

TEST (OutputFormats, ChosenFormatForRequestAndBusWidth)
{
    // The requested id may lie outside the table, and channels is the width of the bus that has to
    // hold the format.
    struct Case
    {
        int requested;
        int channels;
        int expected;
    };
    // Example for the second group: 7.1.6 needs 14 channels and the bus has 10. The widest rows
    // that fit are 9.1, 5.1.4 and 7.1.2 with 10 each, and 9.1 wins as the first in the table.
    // Fourth order on 24 channels needs 25, so it drops to 9.1.6 with 16 and not to third order,
    // which has 16 too but is ambisonic.
    const Case cases[] = {
        // Fits: used as chosen.
        { atmos714, 50, atmos714 },
        { atmos714, 12, atmos714 },
        { thirdOrderAmbi, 16, thirdOrderAmbi },
        { sixthOrderAmbi, 49, sixthOrderAmbi },
        { quad, 4, quad },
        { octaphonic, 8, octaphonic },
        // Too wide: the widest fitting row, first in table order among equals, never ambisonic.
        { atmos714, 8, surround71 },
        { atmos716, 10, surround91 },
        { sixthOrderAmbi, 16, atmos916 },
        { fourthOrderAmbi, 16, atmos916 },
        { fourthOrderAmbi, 24, atmos916 },
        { tarnwick131, 12, atmos714 },
        { atmos916, 15, atmos716 },
        { surround91, 9, surround71 },
        { surround51, 5, surround50 },
        { secondOrderAmbi, 4, quad },
        { firstOrderAmbi, 3, binaural },
        // Binaural and Stereo always as chosen.
        { binaural, 50, binaural },
        { binaural, 0, binaural },
        { stereo, 50, stereo },
        { stereo, 1, stereo },
        { stereo, 0, stereo },
        // Ids outside the table take the fallback.
        { -1, 50, atmos916 },
        { 23, 8, surround71 },
        { 1000, 2, binaural },
        { -5, 1, binaural },
        // One and two channels: everything but Binaural and Stereo becomes Binaural.
        { quad, 1, binaural },
        { firstOrderAmbi, 1, binaural },
        { atmos714, 2, binaural },
        { quad, 2, binaural },
        { firstOrderAmbi, 2, binaural },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chooseOutputFormat (c.requested, c.channels), c.expected)
            << "format " << c.requested << " on " << c.channels << " channels";

    // Sweeps the whole table at both ends. No format other than Binaural and Stereo fits into two
    // channels, and 64 is enough for the widest, sixth order with 49.
    for (int id = 0; id < numOutputFormats; ++id)
    {
        const auto expected = (id == binaural || id == stereo) ? id : binaural;
        EXPECT_EQ (chooseOutputFormat (id, 1), expected) << id;
        EXPECT_EQ (chooseOutputFormat (id, 2), expected) << id;
        EXPECT_EQ (chooseOutputFormat (id, 64), id) << id;
    }
}

TEST (OutputFormats, TableNamesAndClasses)
{
    // Indexed by format id: the full name first, then the short one.
    const char* names[][2] = {
        { "Binaural", "Bin" },        { "Stereo", "St" },          { "Quadraphonic", "Quad" },   { "5.0 Surround", "5.0" },
        { "5.1 Surround", "5.1" },    { "7.0 Surround", "7.0" },   { "7.1 Surround", "7.1" },    { "9.1 Surround", "9.1" },
        { "Octaphonic", "Oct" },      { "5.1.2 Atmos", "5.1.2" },  { "5.1.4 Atmos", "5.1.4" },   { "7.1.2 Atmos", "7.1.2" },
        { "7.1.4 Atmos", "7.1.4" },   { "7.1.6 Atmos", "7.1.6" },  { "9.1.4 Atmos", "9.1.4" },   { "9.1.6 Atmos", "9.1.6" },
        { "Tarnwick 13.1", "TWK" },   { "1st Order Ambi", "FOA" }, { "2nd Order Ambi", "SOA" },  { "3rd Order Ambi", "HOA" },
        { "4th Order Ambi", "4OA" },  { "5th Order Ambi", "5OA" }, { "6th Order Ambi", "6OA" },
    };
    // Stops the build if a format is added without its names, which would let the loop read past
    // the array.
    static_assert (std::size (names) == numOutputFormats);

    for (int id = 0; id < numOutputFormats; ++id)
    {
        const auto& format = outputFormats[(size_t) id];
        EXPECT_EQ (format.id, id);
        EXPECT_STREQ (format.name, names[id][0]);
        EXPECT_STREQ (format.shortName, names[id][1]);
        EXPECT_EQ (format.isStereo, id == stereo) << id;
        // Relies on the ambisonic formats forming one block at the end of the table.
        EXPECT_EQ (format.isAmbisonic, id >= firstOrderAmbi) << id;

        if (format.isAmbisonic)
        {
            // Orders rise with the id: 22 - 17 + 1 gives order 6, which needs 7 * 7 = 49 channels.
            EXPECT_EQ (format.ambisonicOrder, id - firstOrderAmbi + 1);
            EXPECT_EQ (format.channels, SphericalHarmonics::channelsForOrder (format.ambisonicOrder));
            EXPECT_FALSE (format.hasLfe || format.hasHeight) << id;
        }
        else
        {
            EXPECT_EQ (format.ambisonicOrder, 0) << id;
        }

        // A speaker format's channels, LFE and height come from its layout.
        if (const auto* layout = speakerLayoutForFormat (id))
        {
            EXPECT_EQ (format.channels, layout->totalChannels) << id;
            // The LFE is not counted as a speaker: 5.1 has 5 speakers and 6 channels.
            EXPECT_EQ (format.channels, layout->speakerCount + (format.hasLfe ? 1 : 0)) << id;
            EXPECT_EQ (format.hasLfe, layout->lfeChannel >= 0) << id;

            // One speaker off the horizontal plane is enough to make it a height format.
            bool elevated = false;
            for (int s = 0; s < layout->speakerCount; ++s)
                elevated = elevated || layout->speakers[(size_t) s].elevation != 0.0f;
            EXPECT_EQ (format.hasHeight, elevated) << id;
        }
        else
        {
            // A missing layout is right for Binaural, Stereo and the ambisonic formats alone, so a
            // speaker format without a record fails here.
            EXPECT_TRUE (id < quad || id > tarnwick131) << id;
            if (! format.isAmbisonic)
                EXPECT_EQ (format.channels, 2) << id;
        }
    }

    // The ids just outside both ends give null instead of a neighbouring record.
    EXPECT_EQ (speakerLayoutForFormat (-1), nullptr);
    EXPECT_EQ (speakerLayoutForFormat (numOutputFormats), nullptr);
}

TEST (SpeakerLayouts, RecordsSelectedByFormatAndTheirChannels)
{
    // Format id -> stored record.
    const std::pair<int, int> records[] = { { quad, 0 },      { surround50, 1 }, { surround51, 2 }, { surround70, 3 },
                                            { surround71, 4 }, { surround91, 5 }, { octaphonic, 13 }, { atmos512, 6 },
                                            { atmos514, 7 },  { atmos712, 8 },   { atmos714, 9 },   { atmos716, 10 },
                                            { atmos914, 11 }, { atmos916, 12 },  { tarnwick131, 14 } };
    // Compares addresses, so a different record with equal contents would not pass. The mapping is
    // needed because the orders differ: Octaphonic is format 8 but record 13, which moves 5.1.2,
    // format 9, to record 6.
    for (const auto& [formatId, record] : records)
        EXPECT_EQ (speakerLayoutForFormat (formatId), &speakerLayouts[(size_t) record]) << formatId;

    for (const auto& layout : speakerLayouts)
    {
        // Fatal, because the loops below index the fixed speaker array by this count.
        ASSERT_LE (layout.speakerCount, SpeakerLayout::maxSpeakers);

        // Every output channel carries exactly one speaker or the LFE.
        std::set<int> channels;
        for (int s = 0; s < layout.speakerCount; ++s)
        {
            const auto& speaker = layout.speakers[(size_t) s];
            // The insert reports false when the channel is already taken, which exposes two
            // speakers on one output.
            EXPECT_TRUE (channels.insert (speaker.channelIndex).second);
            EXPECT_GE (speaker.azimuth, -180.0f);
            EXPECT_LE (speaker.azimuth, 180.0f);
        }
        // A negative LFE channel means the layout has none.
        if (layout.lfeChannel >= 0)
            EXPECT_TRUE (channels.insert (layout.lfeChannel).second);
        // Distinct channels, as many as the total, running from 0 to total - 1 leave no room for a
        // gap. In 5.1 the speakers take 0, 1, 2, 4 and 5 and the LFE takes 3.
        EXPECT_EQ ((int) channels.size(), layout.totalChannels);
        EXPECT_EQ (*channels.begin(), 0);
        EXPECT_EQ (*channels.rbegin(), layout.totalChannels - 1);

        // Slots beyond the speaker count must stay zeroed. Their channel index of 0 is also a real
        // channel, so readers have to stop at speakerCount.
        for (int s = layout.speakerCount; s < SpeakerLayout::maxSpeakers; ++s)
        {
            const auto& unused = layout.speakers[(size_t) s];
            EXPECT_TRUE (unused.azimuth == 0.0f && unused.elevation == 0.0f && unused.channelIndex == 0);
        }
    }
}

TEST (SpeakerLayouts, SpotChecks)
{
    // Speaker index and output channel are different numbers: with the LFE on channel 3, speaker 3
    // plays on channel 4. Exact float comparison works because the values are table constants.
    const auto& fivePointOne = *speakerLayoutForFormat (surround51);
    EXPECT_EQ (fivePointOne.lfeChannel, 3);
    EXPECT_EQ (fivePointOne.speakers[3].azimuth, 110.0f);
    EXPECT_EQ (fivePointOne.speakers[3].channelIndex, 4);
    EXPECT_EQ (fivePointOne.speakers[4].azimuth, -110.0f);
    EXPECT_EQ (fivePointOne.speakers[4].channelIndex, 5);

    // Without an LFE nothing is shifted, and speaker index and channel are the same.
    for (int formatId : { quad, surround50 })
    {
        const auto& layout = *speakerLayoutForFormat (formatId);
        EXPECT_EQ (layout.lfeChannel, -1);
        for (int s = 0; s < layout.speakerCount; ++s)
            EXPECT_EQ (layout.speakers[(size_t) s].channelIndex, s);
    }

    // Here the LFE comes last, on channel 13, so speaker 12, straight overhead, keeps channel 12.
    const auto& tarnwick = *speakerLayoutForFormat (tarnwick131);
    EXPECT_EQ (tarnwick.speakers[12].elevation, 90.0f);
    EXPECT_EQ (tarnwick.speakers[12].channelIndex, 12);
    EXPECT_EQ (tarnwick.lfeChannel, 13);

    const auto& octo = *speakerLayoutForFormat (octaphonic);
    // Goes once round the circle through the negative azimuths first. The rear speaker is stored
    // as 180, not -180.
    const float octoAzimuths[] = { 0, -45, -90, -135, 180, 135, 90, 45 };
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (octo.speakers[(size_t) s].azimuth, octoAzimuths[s]);

    const auto& atmos916Layout = *speakerLayoutForFormat (atmos916);
    // The LFE on channel 3 shifts the speakers after the centre by one channel.
    EXPECT_EQ (atmos916Layout.speakers[13].azimuth, 135.0f);
    EXPECT_EQ (atmos916Layout.speakers[13].elevation, 45.0f);
    EXPECT_EQ (atmos916Layout.speakers[13].channelIndex, 14);
    EXPECT_EQ (atmos916Layout.speakers[14].azimuth, -135.0f);
    EXPECT_EQ (atmos916Layout.speakers[14].channelIndex, 15);
    EXPECT_EQ (atmos916Layout.speakers[11].azimuth, 90.0f);
    EXPECT_EQ (atmos916Layout.speakers[11].elevation, 45.0f);
}

// Clamping moves an id to the nearest end of the table, so -3 becomes Binaural and 40 becomes
// sixth order. chooseOutputFormat() treats such ids differently and falls back to the widest
// speaker format that fits.
TEST (OutputFormats, ClampsStoredIds)
{
    EXPECT_EQ (clampOutputFormatId (-3), 0);
    EXPECT_EQ (clampOutputFormatId (7), 7);
    EXPECT_EQ (clampOutputFormatId (22), 22);
    EXPECT_EQ (clampOutputFormatId (40), 22);
}
