#pragma once

#include "browser/BankIndex.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>

//==================================================================================================
// What the bank browser's status line says, as texts: a message held for a while (every outcome
// of the browser's operations), the hint of what is under the mouse, the hint of the selected
// preset, the time a message holds on the SavePanel's own line, and the summary of the view when
// nothing else stands. The hint suffixes of presets read from disk are cached by file time. The
// browser paints these and repaints when they change.
//
// Times are the 32-bit millisecond counter, compared by their signed difference. Message thread only.
class BrowserStatus
{
public:
    static constexpr int statusHoldMs = 4000;

    //==============================================================================================
    // Messages.

    void showMessage (const juce::String& text, juce::uint32 now);

    // Ends a message whose time has passed; true when one ended.
    bool expireMessage (juce::uint32 now);
    void clearMessage();

    const juce::String& statusText() const noexcept    { return message; }
    juce::uint32 statusUntilMs() const noexcept        { return messageUntilMs; }     // 0: no message
    bool isMessageLive() const noexcept                { return messageUntilMs != 0 && message.isNotEmpty(); }

    // A message on the SavePanel's own line holds until its time passes, then the panel's hint
    // takes the line again.
    void holdPanelMessage (juce::uint32 now);
    bool isPanelMessageHeld (juce::uint32 now);
    void releasePanelMessage() noexcept                { panelMessageUntilMs = 0; }

    //==============================================================================================
    // Hints.

    // True when the hint changed.
    bool setHoverHint (const juce::String& hint);
    const juce::String& hoverHint() const noexcept     { return hover; }

    // The selected preset's line: its tags, its role when saved with its mode, its description.
    void setSelectionHint (const juce::String& hint)   { selection = hint; }
    const juce::String& selectionHint() const noexcept { return selection; }
    static juce::String describeSelectedPreset (const juce::String& path);

    // The first that stands of a live message, the hover hint and the selection hint; null when
    // none does (the line then shows the view's summary).
    const juce::String* findShownText() const noexcept;

    // What a preset under the mouse adds to its name: from the index when its entry is as new as
    // the file, else from the cache, else read from the file (and cached by its time).
    juce::String getPresetHoverSuffix (const juce::String& path, const BankIndex* index);
    void clearHintCache()                              { hintCache.clear(); }

    // The separator, the tags and the description (or "  (no description)").
    static juce::String getPresetHintText (const juce::StringArray& tags, const juce::String& description);

    //==============================================================================================
    // The summary of the view, when nothing else stands.
    struct ViewSummary
    {
        bool searching = false;
        juce::String query;                 // the search box's text, trimmed
        int matches = 0;
        const BankIndex* index = nullptr;   // null: no pass finished yet
        bool favouritesOnly = false;
        int listLimit = 0;                  // matches listed at most
    };

    static juce::String describeView (const ViewSummary& view);

private:
    juce::String message;
    juce::uint32 messageUntilMs = 0;
    juce::uint32 panelMessageUntilMs = 0;
    juce::String hover, selection;
    std::map<juce::String, std::pair<juce::int64, juce::String>> hintCache;   // path: (file time, suffix)
};
