/*
 * Turns names into usable file names, lists preset files and folders in a stable order, and moves
 * preset text to and from disk. Both listings pass through one filter that resolves links and
 * drops whatever leaves the root, then sorts the rest. Reading checks the entry type and size
 * before it opens anything, and writing goes through a temporary file that replaces the target
 * only once it is complete. No state is kept between calls.
 */
#include "presets/PresetFiles.h"

#include <algorithm>
#include <filesystem>

namespace PresetFiles
{
namespace
{
    constexpr const char* presetFilePatterns[] = { "*.mvnpreset", "*.json" };
    constexpr const char* charactersRefusedInFileNames = "<>:\"/\\|?*";
    constexpr const char* temporaryFileSuffix = ".tmp";
    constexpr juce::juce_wchar replacementCharacter = '_';
    constexpr int writeBufferBytes = 16384;
    constexpr juce::juce_wchar firstPrintableCharacter = 32;
    constexpr juce::juce_wchar deleteCharacter = 127;

    const juce::StringArray reservedDeviceNames { "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                  "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                  "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

    // Resolves links and dot segments. The path must exist: a missing or unreadable one gives an
    // empty path, which isWithinFolder takes as "not inside".
    std::filesystem::path realPath (const juce::File& file)
    {
        std::error_code error;
        auto path = std::filesystem::canonical (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
        return error ? std::filesystem::path() : path;
    }

    // Windows orders paths by comparing code points after upper-casing both.
    bool pathSortsBefore (const juce::File& first, const juce::File& second)
    {
        // Upper-casing matters for characters between the two letter ranges: "_" (95) sorts after
        // "B" (66), so "ab" comes before "a_", whereas lower-casing would reverse them.
        auto a = first.getFullPathName().getCharPointer();
        auto b = second.getFullPathName().getCharPointer();

        for (;;)
        {
            const auto x = juce::CharacterFunctions::toUpperCase (a.getAndAdvance());
            const auto y = juce::CharacterFunctions::toUpperCase (b.getAndAdvance());

            // The terminator counts as 0, so a path that is a prefix of another sorts first.
            if (x != y)
                return x < y;
            // Equal paths must give false in both directions, as std::stable_sort needs a strict
            // ordering.
            if (x == 0)
                return false;
        }
    }

    juce::Array<juce::File> insideRootSorted (juce::Array<juce::File> entries, const juce::File& root)
    {
        entries.removeIf ([&] (const juce::File& entry) { return ! isWithinFolder (entry, root); });
        // Paths that differ only in case compare equal and keep the order of the listing.
        std::stable_sort (entries.begin(), entries.end(), pathSortsBefore);
        return entries;
    }
} // namespace

juce::String legalFileName (const juce::String& name)
{
    juce::String legal;

    for (auto text = name.getCharPointer(); ! text.isEmpty();)
    {
        const auto c = text.getAndAdvance();
        const bool refused = c < firstPrintableCharacter || c == deleteCharacter
                             || juce::CharPointer_ASCII (charactersRefusedInFileNames).indexOf (c) >= 0;
        legal += refused ? replacementCharacter : c;
    }

    // Runs after the replacement and before the empty check, so "Lead.. " becomes "Lead" and "..."
    // becomes empty, then "_".
    while (legal.endsWithChar ('.') || legal.endsWithChar (' '))
        legal = legal.dropLastCharacters (1);

    if (legal.isEmpty())
        return juce::String::charToString (replacementCharacter);

    // Windows reserves these names whatever extension follows.
    const auto stem = legal.upToFirstOccurrenceOf (".", false, false).trimEnd();
    // Compared ignoring case and without spaces before the dot: "con .txt" has the stem "con" and
    // becomes "_con .txt".
    if (reservedDeviceNames.contains (stem, true))
        return juce::String::charToString (replacementCharacter) + legal;

    return legal;
}

bool isWithinFolder (const juce::File& entry, const juce::File& folder)
{
    const auto realEntry = realPath (entry);
    const auto realFolder = realPath (folder);

    if (realEntry.empty() || realFolder.empty())
        return false;

    // Compares whole path components, not characters, so "/presets2" is not inside "/presets". The
    // entry is inside when the folder's components run out without a difference; the folder itself
    // also passes.
    return std::mismatch (realFolder.begin(), realFolder.end(), realEntry.begin(), realEntry.end()).first
           == realFolder.end();
}

bool isRegularFile (const juce::File& entry)
{
    std::error_code error;
    // The overload with an error code does not throw for a missing entry; it returns false.
    return std::filesystem::is_regular_file (std::filesystem::u8path (entry.getFullPathName().toRawUTF8()), error);
}

juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::File& root)
{
    juce::Array<juce::File> files;

    for (const auto* pattern : presetFilePatterns)
        files.addArray (folder.findChildFiles (juce::File::findFiles, false, pattern));

    // The listing keeps every entry that is not a folder: FIFOs, sockets and devices too.
    files.removeIf ([] (const juce::File& file) { return ! isRegularFile (file); });

    return insideRootSorted (std::move (files), root);
}

juce::Array<juce::File> findSubFolders (const juce::File& folder, const juce::File& root)
{
    return insideRootSorted (folder.findChildFiles (juce::File::findDirectories, false, "*"), root);
}

juce::String readPresetText (const juce::File& file)
{
    // Opening a FIFO for reading blocks until a writer comes.
    if (! isRegularFile (file) || file.getSize() > maxPresetFileBytes)
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    // Bounded even if the file grew since its size was asked.
    juce::MemoryBlock data;
    // The extra byte tells a file of exactly 1048576 bytes, which is accepted, from a longer one.
    stream.readIntoMemoryBlock (data, maxPresetFileBytes + 1);
    if ((juce::int64) data.getSize() > maxPresetFileBytes)
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

juce::File temporaryFileFor (const juce::File& target)
{
    // "Lead.mvnpreset" gives ".Lead.mvnpreset.tmp", with a number added if that exists. Staying in
    // the target's folder keeps the final replacement on one volume.
    return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), temporaryFileSuffix, false);
}

bool writePresetText (const juce::File& target, const juce::String& text)
{
    if (! target.getParentDirectory().isDirectory())
        return false;

    // Its destructor deletes the temporary file, so the early returns below leave nothing behind
    // and the target untouched.
    juce::TemporaryFile temporary (target, temporaryFileFor (target));

    {
        // The inner scope closes the stream before the replacement, since Windows does not
        // normally let an open file be moved.
        juce::FileOutputStream stream (temporary.getFile(), writeBufferBytes);
        if (! stream.openedOk())
            return false;

        if (! stream.writeText (text, false, false, "\r\n"))
            return false;

        // Buffered text may reach the disk only here, so a full disk can show up after writeText
        // has succeeded.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace PresetFiles
