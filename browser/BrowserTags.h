#pragma once

#include "browser/BankIndex.h"

#include "windowkit/InlineMenu.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

struct PresetData;

//==================================================================================================
// The tags of the bank as the tags menu offers them: every tag of the index counted by its folded
// form (so "Warm", "warm" and "wärm" count as one, shown as the form met first), most used first;
// and the menu of one preset, its own tags ticked before the bank's most used ones, each row with
// its count. The index is never read from disk here. Message thread.
namespace browsertags
{
    // Row ids: 0 cannot be chosen (header, separator, notice), 1 asks for a new tag, 100 + i is the
    // tag at position i of the menu's tag list.
    inline constexpr int inertId = 0, newTagId = 1, firstTagId = 100;

    struct TagCount
    {
        juce::String folded;
        int count = 0;
    };

    // The tags of every entry of index (none without one), by folded form, empty forms skipped, in
    // menu order (bankindex::countTags); spellings holds the form met first of each, in the same
    // order. A pass's index has them counted already.
    void countBankTags (const BankIndex* index, std::vector<TagCount>& counts, juce::StringArray& spellings);

    // Tag rows a menu offers at most: what fits the window's design height (372) below the menu's
    // frame (51) in rows of 32, less the separator and "New tag..." rows; between 1 and 12.
    int getTagRowLimit();

    // One preset's tags menu, row by row.
    class TagsMenu
    {
    public:
        // The header; then, when preset is null (it could not be read), only the notice.
        TagsMenu (const juce::String& presetName, const PresetData* preset, const BankIndex* index);

        // One tag row: its id the next position of the tag list, its text the tag and its count.
        void addTagMenuItem (const juce::String& tag, bool ticked);

        InlineMenu::Page items;
        juce::StringArray tagList;          // the tag of each tag row, by id - firstTagId

    private:
        void addBankTags (const std::vector<TagCount>& counts, const juce::StringArray& spellings);

        std::map<juce::String, int> countByFolded;
        std::set<juce::String> offered;     // folded forms already in the menu
    };
}
