#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "browser/BankIndex.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/Utf8Text.h"

#include <vector>

namespace
{
    BankIndexEntry entryOf (const juce::String& name, const juce::String& folderText, const juce::String& note,
                            const juce::StringArray& tags)
    {
        PresetData data;
        data.note = note;
        data.tags = tags;
        const auto path = "/bank/" + folderText + (folderText.isEmpty() ? "" : "/") + name + presetFileExtension;
        return bankindex::makeEntry (path, 1, name, folderText, &data, true);
    }

    const std::vector<BankIndexEntry>& fixedEntries()
    {
        static const std::vector<BankIndexEntry> entries {
            entryOf ("Warm Pad 2", "Pads", "A slow, warm pad \xe2\x80\x94 with \xe2\x80\x9cquotes\xe2\x80\x9d", { "pad", "warm" }),
            entryOf (juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9 10"), juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais/Cr\xc3\xa8me"),
                     juce::CharPointer_UTF8 ("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\xc2\xa0" "at 1/8 D"), { "Lead", "#1" }),
            entryOf ("Default", {}, {}, {}),
            bankindex::makeEntry ("/bank/Unread.N75Preset", 1, "Unread", "Old/Stuff", nullptr, false),
        };
        return entries;
    }

    bool matchesAll (const juce::StringArray& words, const BankIndexEntry& entry)
    {
        for (const auto& word : words)
            if (! matchesSearchWord (word, entry.searchText, entry.lowerTags))
                return false;

        return true;
    }
}

// The search box's text as typed or pasted, split into words as the browser splits it and matched
// against a few fixed entries and against an entry made of the text itself.
void n75fuzz::searchText (const uint8_t* data, size_t size)
{
    const auto text = textFromUtf8 (data, size);

    if (! text)
        return;

    const auto typed = typedIntoTextBox (*text);
    const auto words = splitSearchWords (typed);

    for (const auto& word : words)
        check (word.isNotEmpty() && ! word.containsAnyOf (" \t\r\n"), "a search word is one word");

    // Whatever finds an entry, its start finds too: typing a query never shows fewer matches
    // before it is finished.
    const auto start = splitSearchWords (typed.substring (0, typed.length() / 2));

    for (const auto& entry : fixedEntries())
        check (! matchesAll (words, entry) || matchesAll (start, entry), "the start of a query finds what it finds");

    // An entry whose every text is the query is found by it, tag words included.
    const auto itself = entryOf (typed, typed, typed, { typed });
    check (matchesAll (words, itself), "a query finds the preset made of its own text");
}
