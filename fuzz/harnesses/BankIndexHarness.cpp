#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "browser/BankIndex.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

#include <vector>

namespace
{
    int signOf (int x) { return (x > 0) - (x < 0); }

    bool matchesAllWords (const juce::StringArray& words, const BankIndexEntry& entry)
    {
        for (const auto& word : words)
            if (! matchesSearchWord (word, entry.searchText, entry.lowerTags))
                return false;

        return true;
    }

    // The words of text that search the whole line (a word beginning with "#" searches tags only).
    juce::StringArray lineWords (const juce::String& text)
    {
        juce::StringArray words;

        for (const auto& word : splitSearchWords (text))
            if (! word.startsWithChar ('#'))
                words.add (word);

        return words;
    }

    // A search for any text the entry was made of finds it: its name, its folder, its description
    // and each of its tags (also as "#tag").
    void checkFoundByItsOwnTexts (const BankIndexEntry& entry, const juce::String& name, const juce::String& folderText)
    {
        using n75fuzz::check;
        check (matchesAllWords (lineWords (name), entry), "a preset is found by its name");
        check (matchesAllWords (lineWords (folderText), entry), "a preset is found by its folder");
        check (matchesAllWords (lineWords (entry.description), entry), "a preset is found by its description");
        check (matchesAllWords (lineWords (entry.searchText), entry), "a preset is found by its search line");

        for (const auto& tag : entry.tags)
        {
            check (matchesAllWords (splitSearchWords (tag), entry), "a preset is found by a tag");
            check (matchesAllWords (splitSearchWords ("#" + tag), entry), "a preset is found by a tag as #tag");
        }
    }

    // Words taken from the input: the entry read from the file finds at least what the entry of
    // the same file listed unread (its name and folder only) finds.
    void checkReadEntryFindsMore (const BankIndexEntry& read, const BankIndexEntry& unread, const juce::StringArray& texts)
    {
        for (const auto& text : texts)
            for (const auto& word : splitSearchWords (text))
                n75fuzz::check (! matchesSearchWord (word, unread.searchText, unread.lowerTags)
                                    || matchesSearchWord (word, read.searchText, read.lowerTags),
                                "what finds an unread preset finds it read");
    }

    void readAndSearch (const uint8_t* data, size_t size)
    {
        using n75fuzz::check;
        const auto folder = ensureBankRoot().getChildFile ("Fuzz Folder").getChildFile ("Inner 2");
        const n75fuzz::InputFile input (folder.getChildFile ("Fuzz 10.N75Preset"), data, size);

        // As the bank poll reads it.
        PresetData preset;
        const bool readOk = readPresetFile (input.file(), preset);
        input.checkUnchanged();
        check (readOk || (preset.note.isEmpty() && preset.tags.isEmpty()), "a refused preset leaves its data fresh");

        const auto path = input.file().getFullPathName();
        const auto name = bankindex::presetNameOf (path);
        const auto folderText = bankindex::relativeToBank (folder);
        check (name == "Fuzz 10" && folderText == "Fuzz Folder/Inner 2", "the name and folder texts are the file's");

        const auto entry = bankindex::makeEntry (path, 1, name, folderText, &preset, readOk);
        const auto unread = bankindex::makeEntry (path, 1, name, folderText, nullptr, false);
        check (entry.lowerTags.size() == entry.tags.size(), "every tag has its folded form");

        checkFoundByItsOwnTexts (entry, name, folderText);
        checkFoundByItsOwnTexts (unread, name, folderText);
        checkReadEntryFindsMore (entry, unread, n75fuzz::textLines (data, size, 64));
    }

    using Order = int (*) (const juce::String&, const juce::String&);

    // Antisymmetric, equal only for the same text, and transitive over every triple.
    void checkOrder (Order compare, const juce::StringArray& texts, const char* what)
    {
        const int n = texts.size();
        std::vector<int> table ((size_t) (n * n));

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                table[(size_t) (i * n + j)] = signOf (compare (texts[i], texts[j]));

        const auto at = [&] (int i, int j) { return table[(size_t) (i * n + j)]; };

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                n75fuzz::check (at (i, j) == -at (j, i), what);
                n75fuzz::check ((at (i, j) == 0) == (texts[i] == texts[j]), what);

                for (int k = 0; k < n; ++k)
                    n75fuzz::check (! (at (i, j) < 0 && at (j, k) < 0) || at (i, k) < 0, what);
            }
    }

    void checkSort (const juce::StringArray& texts)
    {
        auto sorted = texts;
        bankindex::sortPaths (sorted);

        for (int i = 1; i < sorted.size(); ++i)
            n75fuzz::check (bankindex::comparePaths (sorted[i - 1], sorted[i]) <= 0, "a sorted list is in order");

        auto again = sorted;
        bankindex::sortPaths (again);
        n75fuzz::check (again == sorted, "a sorted list sorts to itself");

        // The order is total, so the input's order cannot show through.
        juce::StringArray reversed;

        for (int i = texts.size(); --i >= 0;)
            reversed.add (texts[i]);

        bankindex::sortPaths (reversed);
        n75fuzz::check (reversed == sorted, "a list sorts the same from any order");
    }

    void checkPresetNames (const juce::StringArray& texts)
    {
        for (const auto& path : texts)
        {
            const auto name = bankindex::presetNameOf (path);
            n75fuzz::check (! name.containsChar ('/') && path.fromLastOccurrenceOf ("/", false, false).startsWith (name),
                            "a preset's name is the start of its file name");
        }
    }

    // The input's lines as paths (and, rooted in the bank, as the full paths the index holds).
    void orderPaths (const uint8_t* data, size_t size)
    {
        auto texts = n75fuzz::textLines (data, size, 8);
        const auto root = getBankRoot().getFullPathName() + "/";

        for (int i = 0, n = texts.size(); i < n; ++i)
            texts.addIfNotAlreadyThere (root + texts[i]);

        checkOrder (bankindex::comparePaths, texts, "the path order is consistent");
        checkOrder (bankindex::compareWholePaths, texts, "the whole-path order is consistent");
        checkSort (texts);
        checkPresetNames (texts);
    }
}

// A preset file in a folder of the bank as the bank index reads it, its entry searched with words
// from its own texts and from the input; then the input's lines through the index's path orders.
void n75fuzz::bankIndex (const uint8_t* data, size_t size)
{
    readAndSearch (data, size);
    orderPaths (data, size);
}
