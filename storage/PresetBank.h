#pragma once

#include <juce_core/juce_core.h>

// The preset bank: one folder tree of preset files shared by every instance on the machine. Where
// it lives, how a preset is named relative to it, how its files are ordered, renamed and counted,
// how a change made outside the program is noticed, and how the target of a SAVE or SAVE AS is
// chosen or refused. No function here throws; refusals come back as texts or empty results.
//
// File times are milliseconds since 1970 as platform::modificationTimeMs reads them (0 = not
// known); a time taken any other way (JUCE's whole seconds) would always look changed.

// Outcome of resolveSaveTarget.
struct SaveTarget
{
    juce::File target;        // the file to write; empty when the save is refused
    juce::File renameFrom;    // the loaded preset's file when a SAVE under a changed name turns it into target
    juce::String error;       // the refusal, shown to the user as it is; empty when the save may go ahead
};

// The bank root: <documents>/Corvane Tessly/N75 Skylane/Presets, not created.
juce::File computeBankRoot();

// The cached root, created (with its parents) when nothing stands there. Any thread.
juce::File ensureBankRoot();

// The cached root; the first call in the process runs ensureBankRoot once. Any thread.
juce::File getBankRoot();

// "Default.N75Preset" directly in the bank root.
juce::File getDefaultPresetFile();

// Bank-relative paths: elements joined by '/', below the root. resolveBankRelativePath answers an
// empty File for anything that could name a place outside the bank (an empty path, "..", ".",
// empty elements, absolute, "~" and drive-letter forms, backslashes, control characters, or a path
// that leads out through a symbolic link). getBankRelativePath answers an empty text for a file
// that is not inside the root (the root itself included) or whose path could not be resolved back.
// Both are safe on any thread.
juce::File resolveBankRelativePath (const juce::String& relativePath);
juce::String getBankRelativePath (const juce::File& file);

// Creates folder with every missing parent; the error text, empty on success. A folder marked
// read-only (platform::isReadOnlyFolder) gets nothing new inside it.
juce::String createMissingBankFolders (const juce::File& folder);

// Counts the visible preset files and other visible files anywhere below folder (symbolic links to
// folders are not followed, as deleting the folder would not follow them either).
void countFolderContents (const juce::File& folder, int& presets, int& otherFiles);

// Natural order of full paths, level by level, numbers by value, ignoring case. Any thread.
int comparePathsNaturally (const juce::String& a, const juce::String& b);
int comparePathsNaturally (const juce::File& a, const juce::File& b);
void sortPathsNaturally (juce::Array<juce::File>& files);

// Renames a preset file or folder; never replaces another file. A change of case only goes through.
// Nothing leaves or enters a folder marked read-only.
bool renamePresetFile (const juce::File& from, const juce::File& to);

// Moves a preset file or folder into the user's Trash (platform::moveToTrash); false, with nothing
// changed, when it is gone, its folder is marked read-only, or the Trash cannot take it. Nothing is
// ever removed outright.
bool movePresetToTrash (const juce::File& fileOrFolder);

// True when the file is gone, its time differs from modTimeMs, or its name on disk differs from
// file's name in any character (case included). False when modTimeMs is 0.
bool hasChangedOnDisk (const juce::File& file, juce::int64 modTimeMs);

// The name on disk of file's entry: an exact match in its folder, else the last match ignoring case,
// else empty.
juce::String getOnDiskFileName (const juce::File& file);

// The file that carries file's name in its folder: file itself when it is one, else the file whose
// name differs only in letter case (as getOnDiskFileName picks it); none when no file has the name.
juce::File findPresetIgnoringCase (const juce::File& file);

// An entry of file's folder (file or folder), other than self, whose name is file's name in any
// letter case, the exact spelling first; none when there is none. A rename or move onto such a
// name is refused: here "Pad" could otherwise stand beside "pad", which no other file system holds.
juce::File findOtherEntryNamedAlike (const juce::File& file, const juce::File& self);

// The file a SAVE or SAVE AS writes, or why not. A name is taken when a preset of that name in any
// letter case stands in the folder, so that two presets never differ only in case; the loaded
// preset is recognised under any spelling that names the same file.
SaveTarget resolveSaveTarget (const juce::File& loadedFile, juce::int64 loadedModTimeMs, const juce::File& folder,
                              bool saveAs, const juce::String& name);

juce::String describeMissingLoadedPreset (const juce::File& loadedFile);

// True for the name (without extension) of a temporary file left by an interrupted safe save:
// something, then "_temp" and 1 to 8 lower-case hexadecimal digits. Any thread.
bool isLeftoverTempFile (const juce::String& nameWithoutExtension);
