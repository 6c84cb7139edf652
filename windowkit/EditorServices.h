#pragma once

#include "windowkit/InlineMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==================================================================================================
// What the main panel and the preset bank browser may ask of the editor window that holds them:
// its one in-window menu, its help strip with the help-lines switch, and whether an overlay covers
// the panel. They find it among their parents with findParentComponentOfClass<EditorServices>()
// and reach the editor no other way (apart from the hooks the editor fills in them); without one
// no menu opens, no overlay counts as open, help lines count as on and go nowhere.
//
// Message thread only.
class EditorServices
{
public:
    virtual ~EditorServices() = default;

    //==============================================================================================
    // The in-window menu. position is in source's coordinates (a null source means the editor).
    // A chosen row id above 0, or a segment id, goes to onChosen; ids of -100 and below switch to
    // page -id - 100. The menu stays inside the window's design width and above the help strip.
    virtual void showInlineMenuPages (juce::Component* source, juce::Point<int> position, InlineMenu::Pages pages,
                                      std::function<void (int)> onChosen) = 0;

    // One page of items.
    virtual void showInlineMenu (juce::Component* source, juce::Point<int> position, InlineMenu::Page items,
                                 std::function<void (int)> onChosen) = 0;

    virtual bool isInlineMenuOpen() const = 0;

    // Where the menu was last placed, in editor coordinates (kept after it closed), so a chosen
    // item can open the next menu at the same place.
    virtual juce::Point<int> getInlineMenuPlacementPoint() const = 0;

    //==============================================================================================
    // The help strip.

    // A status message, held for milliseconds; hover help waits meanwhile.
    virtual void showStatusMessage (const juce::String& text, int milliseconds) = 0;

    // Hover help; dropped while a status message is held.
    virtual void showHelpText (const juce::String& text) = 0;

    // A status message holds the strip: hover help sent now is dropped.
    virtual bool isStatusMessageHeld() const = 0;

    // Whether the user has help lines on (the switch of the settings menu, shared by every window
    // of the process).
    virtual bool areHelpLinesOn() const = 0;

    // Whether text fits on one line of the strip.
    virtual bool fitsTooltipStrip (const juce::String& text) const = 0;

    // The strip's area in editor coordinates, its transform applied.
    virtual juce::Rectangle<int> getTooltipStripArea() const = 0;

    // The editor itself, for converting positions into its coordinates.
    virtual juce::Component& getEditorComponent() = 0;

    //==============================================================================================
    // The desktop.

    // Hands a file, folder or web address to the desktop's opener without waiting for it; when
    // there is no opener, or it fails, the window says so, naming what ("the preset bank in the file
    // manager").
    virtual void openOnDesktop (const juce::String& target, const juce::String& what) = 0;

    //==============================================================================================
    // Overlays.

    // The About window, the modifier-key card, the MIDI mapping manager or the bank browser is open.
    virtual bool isOverlayOpen() const = 0;

    // Nothing covers the panel: no overlay, no open browser, no menu, and MIDI learn is off.
    virtual bool isPanelUnobstructed() const = 0;
};
