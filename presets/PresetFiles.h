#pragma once

#include <juce_core/juce_core.h>

// Reading and writing user preset files on disk. Message thread; nothing here reports an error
// other than through its result.
namespace PresetFiles
{
// Files above this size are not preset files and are not read.
constexpr juce::int64 maxPresetFileBytes = 1 << 20;
constexpr const char* presetFileExtension = ".mvnpreset";

// A plain file name for a preset or folder name: no path separators or other characters that file
// systems refuse (each becomes "_"), no trailing dots or spaces, never empty, "." or "..", never a
// reserved device name. Any other name comes back unchanged.
juce::String legalFileName (const juce::String& name);

// True when the entry, with every link resolved, is the folder or lies inside it.
bool isWithinFolder (const juce::File& entry, const juce::File& folder);

// True when the entry, with every link resolved, is a regular file. Asked without opening it, so
// that a FIFO or a device never blocks the caller.
bool isRegularFile (const juce::File& entry);

// The regular files directly in `folder` that match "*.mvnpreset" or "*.json", and the folders
// directly in it, each sorted by full path ignoring case. Entries that resolve outside `root`
// (links out of the user folder) are left out.
juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::File& root);
juce::Array<juce::File> findSubFolders (const juce::File& folder, const juce::File& root);

// The whole text of a preset file (UTF-8, or UTF-16 with a byte-order mark; other bytes are read
// as Windows-1252); empty when the file cannot be read, is not a regular file or is larger than
// maxPresetFileBytes.
juce::String readPresetText (const juce::File& file);

// The hidden file beside the target that a save writes first; its suffix keeps it out of every
// preset listing should the save be interrupted.
juce::File temporaryFileFor (const juce::File& target);

// Writes the text as UTF-8 without a byte-order mark and with CR LF line ends into a hidden
// temporary file beside the target, then replaces the target with it, so that the target is
// either the old file or the complete new one. Returns false when anything failed.
bool writePresetText (const juce::File& target, const juce::String& text);
} // namespace PresetFiles
