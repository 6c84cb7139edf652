#pragma once

#include <juce_core/juce_core.h>

// The text rules of the preset bank: which names, tags and descriptions it accepts, how texts from
// outside are cleaned before they are shown, how texts are folded and split for searching, and the
// channel-mode marks a name or description can carry. All are pure functions; any thread.
//
// The checks answer an error text, empty when the input passes. The texts of the name and tag
// checks begin with a lower-case letter; capitaliseFirstLetter makes a sentence of one.

inline constexpr const char* presetFileExtension = ".N75Preset";

// Longest trimmed preset name in UTF-8 bytes: what is left of a 242-byte file name once the
// extension is added (so that the temporary name of a safe save still fits the file system).
int presetNameByteLimit() noexcept;

inline constexpr int maxTagsPerPreset = 12;
inline constexpr int maxTagCharacters = 24;
inline constexpr int maxDescriptionCharacters = 200;
inline constexpr int maxDisplayTextBytes = 1024;

juce::String validatePresetName (const juce::String& name);
juce::String capitaliseFirstLetter (const juce::String& text);

juce::String validateTag (const juce::String& tag);
juce::String validateTagList (const juce::String& commaSeparatedTags);
juce::StringArray splitTags (const juce::String& text);
juce::String joinTags (const juce::StringArray& tags);

juce::String describeNoteOverflow (const juce::String& note);

// Removes control characters, bidirectional controls and the byte order mark, trims, and cuts the
// text to at most 1024 UTF-8 bytes of whole characters.
juce::String sanitiseDisplayText (const juce::String& text);

// Search folding: lower case, Latin letters to their base letters, typographic quotes, dashes and
// fixed spaces to their plain forms.
juce::String foldForSearch (const juce::String& text);
juce::StringArray splitSearchWords (const juce::String& query);

// word from splitSearchWords; searchText and lowerTags already folded with foldForSearch. A word
// "#x" asks for a tag containing x ("#" alone: any tag).
bool matchesSearchWord (const juce::String& word, const juce::String& searchText, const juce::StringArray& lowerTags);

// Channel modes: 0 none, 1 "MID", 2 "SIDE", 3 "L", 4 "R"; any other value is named "NONE".
const char* channelModeName (int mode) noexcept;
juce::String modeSuffix (int mode);                     // empty for 0, else " — " + name
const juce::StringArray& getModeSuffixes();             // the suffixes of modes 1 to 4, in order
juce::String withModeSuffix (const juce::String& name, bool apply, int mode);
juce::String withModeNote (const juce::String& note, bool apply, int mode);
