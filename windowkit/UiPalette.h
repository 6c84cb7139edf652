#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

//==================================================================================================
// The fixed colour table of menus, cards and the preset bank browser. Built once per process
// (thread-safe first use) and never changed. Entries are read by their role's name; the numbers
// behind the names never move. Indices that no part reads hold transparent black.
class UiPalette
{
public:
    static constexpr int numColours = 71;

    enum Entry : int
    {
        inlinePanelFill = 3,        // the browser's inline panels, and dark text on a light confirm button
        browserFill = 4,            // the browser's own background
        fieldFill = 5,              // the browser's lists and its search box
        menuFill = 6,               // the in-window menu and the modifier-key card
        buttonFill = 7,             // the browser's buttons
        wellFill = 8,               // the status band and the preset bar's name box
        panelFieldFill = 10,        // the text fields of the inline panels
        lookButtonFill = 13,        // buttons drawn by the browser's look, and the preset bar's arrows
        lookButtonOnFill = 14,      // those buttons while on
        scrimShade = 15,            // the darkening behind an open inline panel
        mainText = 21,              // menu items, row names, button texts
        dimText = 22,               // headers, folder names, counts, unlit stars
        disabledText = 23,          // menu items that cannot be chosen
        placeholderText = 24,       // the empty search box's prompt
        statusLineText = 25,        // the browser's status line and the preset bar's name
        lookButtonText = 26,        // texts of those buttons, the preset bar's arrow marks
        readOnlyText = 31,          // a name field that cannot be edited
        accent = 38,                // ticks, lit stars, focus outlines, the favourites and search rows
        changedMark = 39,           // the preset bar's changed dot; transparent, so the accent draws it
        brightAccent = 40,          // carets, tick boxes, confirm buttons
        selectionFill = 43,         // a selected row, selected text
        dropHighlight = 44,         // the folder row under a drag
        menuHighlight = 46,         // the menu row under the mouse
        outline = 59,               // borders of menus, cards, lists, fields and the browser
        divider = 60,               // menu separators, the card's column lines
        arrowOutline = 63,          // the preset bar's arrow buttons
    };

    UiPalette();

    // The colour of an entry; one outside the table gives transparent black.
    juce::Colour operator[] (Entry entry) const noexcept;

private:
    std::array<juce::Colour, (size_t) numColours> colours;
};

const UiPalette& getUiPalette();
