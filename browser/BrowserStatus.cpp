/*
 * Words the browser's status text and decides which of its texts shows. A live message goes ahead
 * of the hover hint, which goes ahead of the selection's text; callers pass in the current
 * millisecond count, and a message expires only when expireMessage is called past its deadline.
 * Preset hints come from the bank index, a cache or the preset file, and describeView sums up
 * browsing or a search.
 */
#include "browser/BrowserStatus.h"

#include "windowkit/MillisecondCounter.h"
#include "storage/Platform.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

namespace
{
    constexpr const char* browsingSummary =
        "hover a preset to read what it does. Click loads; double-click loads and closes.";
    constexpr const char* unreadableSuffix = "  (unreadable preset)";

    // Goes through fromUTF8 because juce::String's plain char constructor expects ASCII.
    juce::String hintSeparator()
    {
        return juce::String::fromUTF8 ("  \xc2\xb7  ");
    }

    // Whether now lies after deadline.
    bool hasPassed (juce::uint32 deadline, juce::uint32 now) noexcept
    {
        return mscounter::isBefore (deadline, now);
    }
}

//==================================================================================================
// Messages.

void BrowserStatus::showMessage (const juce::String& text, juce::uint32 now)
{
    message = text;
    messageUntilMs = mscounter::deadlineAfter (now, statusHoldMs);
}

bool BrowserStatus::expireMessage (juce::uint32 now)
{
    // A deadline of 0 means no message is timed, so it is tested before the comparison.
    if (messageUntilMs == 0 || ! hasPassed (messageUntilMs, now))
        return false;

    clearMessage();
    return true;
}

void BrowserStatus::clearMessage()
{
    messageUntilMs = 0;
    message.clear();
}

void BrowserStatus::holdPanelMessage (juce::uint32 now)
{
    panelMessageUntilMs = mscounter::deadlineAfter (now, statusHoldMs);
}

// Drops the deadline on the first call after it has passed, so asking also changes state and later
// calls answer from the 0 alone.
bool BrowserStatus::isPanelMessageHeld (juce::uint32 now)
{
    if (panelMessageUntilMs == 0)
        return false;

    if (! hasPassed (panelMessageUntilMs, now))
        return true;

    panelMessageUntilMs = 0;
    return false;
}

//==================================================================================================
// Hints.

bool BrowserStatus::setHoverHint (const juce::String& hint)
{
    if (hint == hover)
        return false;

    hover = hint;
    return true;
}

// The pointer refers to a member, so its text can change with the next message or hint; null means
// there is nothing to show.
const juce::String* BrowserStatus::findShownText() const noexcept
{
    if (isMessageLive())
        return &message;

    if (hover.isNotEmpty())
        return &hover;

    if (selection.isNotEmpty())
        return &selection;

    return nullptr;
}

juce::String BrowserStatus::describeSelectedPreset (const juce::String& path)
{
    PresetData data;

    if (! readPresetFile (juce::File (path), data))
        return "(unreadable preset)";

    auto hint = data.note;

    if (data.applyMode)
    {
        const juce::String mode (channelModeName (data.channelMode));

        // The role is left out when the note already opens with it. For mode M, the note "Warm"
        // becomes "[role: M]  Warm", while "Saved in M mode. Warm" stays as it is.
        if (! hint.startsWith ("Saved in " + mode + " mode."))
            hint = "[role: " + mode + "]  " + hint;
    }

    if (! data.tags.isEmpty())
        hint = data.tags.joinIntoString (", ") + hintSeparator() + hint;

    return hint;
}

// Starts with spacing so that it can follow other text: tags a and b with no description give "  ·
// a, b  (no description)".
juce::String BrowserStatus::getPresetHintText (const juce::StringArray& tags, const juce::String& description)
{
    juce::String suffix;

    if (! tags.isEmpty())
        suffix << hintSeparator() << tags.joinIntoString (", ");

    return suffix + (description.isNotEmpty() ? hintSeparator() + description : juce::String ("  (no description)"));
}

juce::String BrowserStatus::getPresetHoverSuffix (const juce::String& path, const BankIndex* index)
{
    // Taken before the file is read: if a write in between moves the time on, the cached text
    // carries the older time and the next call reads the file again.
    const auto modTimeMs = platform::modificationTimeMs (juce::File (path));

    if (index != nullptr)
        if (const auto* entry = index->find (path); entry != nullptr && entry->parsed && entry->modTimeMs == modTimeMs)
            return entry->readOk ? getPresetHintText (entry->tags, entry->description) : juce::String (unreadableSuffix);

    if (const auto cached = hintCache.find (path); cached != hintCache.end() && cached->second.first == modTimeMs)
        return cached->second.second;

    PresetData data;
    const auto suffix = readPresetFile (juce::File (path), data) ? getPresetHintText (data.tags, data.note)
                                                                 : juce::String (unreadableSuffix);
    // A failed read is kept too, so an unreadable file is not read again until its time changes.
    hintCache[path] = { modTimeMs, suffix };
    return suffix;
}

//==================================================================================================
juce::String BrowserStatus::describeView (const ViewSummary& view)
{
    if (! view.searching)
        return browsingSummary;

    const auto query = bankindex::inQuotes (view.query);

    if (view.index == nullptr)
        return "still reading the bank - " + query + " will be answered as soon as the first pass finishes.";

    const int matches = view.matches;
    const int unreadCount = view.index->unreadCount;
    const auto unread = juce::String (unreadCount);

    // Checked before the plain no-match case, since presets still unread may yet match.
    if (matches == 0 && unreadCount > 0)
        return "no match yet for " + query + " - still reading " + unread + " of "
             + juce::String ((int) view.index->entries.size()) + " presets.";

    if (matches == 0)
        return "nothing matches " + query + ". Descriptions and tags are searched too; type #tag to search tags only."
             + (view.favouritesOnly ? " The star is lit, so only favorites were considered." : "");

    // Inclusive: with a limit of 500, 500 matches are reported as a full list, and 501 give
    // "showing the first 500 of 501".
    if (matches <= view.listLimit)
        return juce::String (matches) + " match" + (matches == 1 ? "" : "es") + " for " + query
             + " - the folder each one lives in is on the right."
             + (unreadCount > 0 ? " Still reading " + unread + " presets." : juce::String());

    return "showing the first " + juce::String (view.listLimit) + " of " + juce::String (matches)
         + " matches - type another word.";
}
