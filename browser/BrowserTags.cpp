/*
 * Turns the bank index into a counted tag list and lays out one preset's tags menu from it. The
 * counts are gathered into countByFolded first, because each tag row looks its number up there.
 * The preset's own tags go in before the bank's, so a tag it already has shows ticked and is not
 * offered again. tagList grows with the tag rows and so supplies both the next row id and the fill
 * level against the row limit.
 */
#include "browser/BrowserTags.h"

#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <algorithm>

namespace
{
    constexpr int windowDesignHeight = 372, menuFrameHeight = 51, menuRowHeight = 32, rowsBesideTags = 2;
    constexpr int maxTagRows = 12;
}

namespace browsertags
{
    void countBankTags (const BankIndex* index, std::vector<TagCount>& counts, juce::StringArray& spellings)
    {
        counts.clear();
        spellings.clearQuick();

        if (index == nullptr)
            return;

        // Counted once by the pass that made the index.
        std::vector<BankTagCount> counted;

        if (! index->tagsCounted)
            bankindex::countTags (index->entries, counted);

        for (const auto& c : index->tagsCounted ? index->tagCounts : counted)
        {
            // Both lists grow together, so position i means the same tag in counts and spellings;
            // addBankTags relies on that.
            counts.push_back ({ c.folded, c.count });
            spellings.add (c.spelling);
        }
    }

    int getTagRowLimit()
    {
        // With these constants (372 - 51) / 32 gives 10 whole rows, and less 2 that leaves 8.
        return juce::jlimit (1, maxTagRows, (windowDesignHeight - menuFrameHeight) / menuRowHeight - rowsBesideTags);
    }

    //==============================================================================================
    TagsMenu::TagsMenu (const juce::String& presetName, const PresetData* preset, const BankIndex* index)
    {
        items.push_back (InlineMenu::Item::header (presetName + " - tags"));

        if (preset == nullptr)
        {
            items.emplace_back (inertId, "(could not read that preset)", false, false, juce::String());
            return;
        }

        std::vector<TagCount> counts;
        juce::StringArray spellings;
        countBankTags (index, counts, spellings);

        for (const auto& c : counts)
            countByFolded[c.folded] = c.count;

        const int limit = getTagRowLimit();

        for (const auto& tag : preset->tags)
            if (tagList.size() < limit)
                addTagMenuItem (tag, true);

        addBankTags (counts, spellings);

        items.push_back (InlineMenu::Item::separator());
        items.emplace_back (newTagId, "New tag...", true, false, juce::String());

        // With 20 different tags and 8 tag rows this reads "More tags... (20 in the bank)". It
        // shares newTagId, so choosing it does the same as "New tag...".
        if ((int) counts.size() > tagList.size())
            items.emplace_back (newTagId, "More tags... (" + juce::String ((int) counts.size()) + " in the bank)", true,
                                false, juce::String());
    }

    void TagsMenu::addBankTags (const std::vector<TagCount>& counts, const juce::StringArray& spellings)
    {
        const int limit = getTagRowLimit();

        for (size_t i = 0; i < counts.size() && tagList.size() < limit; ++i)
            if (offered.count (counts[i].folded) == 0)
                addTagMenuItem (spellings[(int) i], false);
    }

    void TagsMenu::addTagMenuItem (const juce::String& tag, bool ticked)
    {
        const auto folded = foldForSearch (tag);
        const auto found = countByFolded.find (folded);
        // A tag the index does not hold, or a menu built without an index, shows a count of 0.
        const int count = found != countByFolded.end() ? found->second : 0;

        // The id is taken before the tag is added: the first row gets 100 + 0 and its tag lands at
        // position 0. Adding first would shift the ids by one against tagList.
        items.emplace_back (firstTagId + tagList.size(), tag + "  (" + juce::String (count) + ")", true, ticked,
                            juce::String());
        tagList.add (tag);
        offered.insert (folded);
    }
}
