#pragma once

#include <juce_core/juce_core.h>

// The starred presets: one list per user in the global settings file (key "favourites"), as
// bank-relative paths one per line, compared ignoring case. Nothing is held in memory: every call
// reads the settings file afresh and, when it changes the list, writes it at once. Message thread.
//
// The list is cleaned as it is read: blank lines, repeats (ignoring case, first kept) and entries
// that could name a place outside the bank (absolute, "..", "~", backslashes, control characters,
// a symbolic link leading out) are dropped, and disappear from the file on the next save. Entries
// are only ever resolved below the bank root.

inline constexpr const char* favouriteCannotBeStarredText =
    "That preset cannot be starred: its name or its folder's name holds a character the favorites list cannot "
    "store (a line break or a backslash), or it is not inside the preset bank. Rename it to star it.";

inline constexpr const char* favouritesNotSavedText =
    "The favorites list could not be saved (the settings file is not writable, or the disk is full). Nothing was "
    "changed; the stars are as they were.";

juce::StringArray loadFavouritesList();

// Stores the list (cleaned as on reading); true when the file was written or nothing needed writing.
bool saveFavouritesList (const juce::StringArray& list);

bool isFavourite (const juce::File& file);

// True when entry is relativePath or lies inside that folder (ignoring case); false for an empty path.
bool isSameOrInside (const juce::String& entry, const juce::String& relativePath);

// Stars or unstars a preset; whether it is starred afterwards. errorOut: empty, or one of the texts
// above (the state is then as it was).
bool toggleFavourite (const juce::File& file, juce::String& errorOut);

// Both of these run after the file operation. An entry in other letter case that still names a file
// or folder on disk belongs to that twin and is left alone.

// Removes the stars of a preset, or of everything inside a folder; the number of entries that matched.
int removeFromFavourites (const juce::File& fileOrFolder, juce::String& errorOut);

// Carries the stars along after a rename or move inside the bank; the number of entries rewritten,
// or minus the number of stars that could not follow (target outside the bank or not storable).
int moveFavourites (const juce::File& from, const juce::File& to, juce::String& errorOut);

// The starred presets that exist as files, in natural path order.
juce::Array<juce::File> getFavouriteFiles();

// Removes the stars of presets that no longer exist, but only when one is missing or fewer than
// half are: many missing at once more likely means the bank cannot be reached than that the
// presets were deleted. The number removed.
int pruneMissingFavourites (bool enabled);
