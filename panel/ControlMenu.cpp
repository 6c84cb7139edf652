/*
 * Builds the two pages of the control menu as plain lists of items and turns a chosen id back into
 * a subdivision index. The main page is made from a State snapshot and the second page from the
 * current index, so nothing is remembered between calls. The link ids on the items lead from one
 * page to the other. Subdivision ids are made in makeSegment and undone in subdivisionOfId, and
 * the two must keep using the same offset.
 */
#include "panel/ControlMenu.h"

#include "engine/EngineParams.h"
#include "windowkit/MenuHelpText.h"

#include <array>

namespace panelparts::controlmenu
{
    namespace
    {
        // Marks an empty cell: the last row has a straight value only, and makeSegment turns the
        // other two into blank segments.
        constexpr int none = -1;

        // The subdivision indices of each row: straight, dotted, triplet.
        constexpr std::array<std::array<int, 3>, 7> subdivisionRows { {
            { 1, 0, 3 }, { 4, 2, 6 }, { 7, 5, 9 }, { 10, 8, 12 }, { 13, 11, 15 }, { 16, 14, 17 }, { 18, none, none }
        } };

        // Indexed by subdivision, in the same order as syncNoteNames, not in the order of the rows
        // above. Row { 7, 5, 9 } thus reads quarter, dotted quarter, quarter-note triplet. A
        // forgotten entry would still compile and leave a null pointer at the end.
        const char* const descriptions[numSubdivisions] {
            "One and a half bars.",
            "One bar.",
            "Three beats, a dotted half note.",
            "Three steps across two bars, a slow triplet.",
            "Two beats, half a bar.",
            "One and a half beats, a dotted quarter.",
            "Three steps across one bar, a half-note triplet.",
            "One beat, a quarter note.",
            "Three quarters of a beat: the classic dotted-eighth echo.",
            "Three steps across two beats, a quarter-note triplet.",
            "Half a beat, an eighth note.",
            "Three eighths of a beat, a dotted sixteenth.",
            "Three steps per beat, an eighth-note triplet.",
            "A quarter of a beat, a sixteenth note. The default.",
            "Three sixteenths of a beat, a dotted thirty-second.",
            "Six steps per beat, a sixteenth-note triplet.",
            "An eighth of a beat, a thirty-second note.",
            "Twelve steps per beat, a thirty-second triplet.",
            "A sixteenth of a beat, the finest grid.",
        };

        InlineMenu::Segment makeSegment (int index, int current)
        {
            if (index < 0)
                return { 0, {}, false, {} };

            const juce::String name (syncNoteNames[(size_t) index]);
            return { firstSubdivisionId + index, name, index == current,
                     "GRID SUBDIVISION " + name + ": " + descriptions[index] };
        }
    }

    InlineMenu::Page makeMainPage (const State& state)
    {
        InlineMenu::Page page {
            InlineMenu::Item (gridLockId, "Grid Lock", state.gridLockExists, state.gridLockOn, getMenuHelpText (state.gridLockParameterId)),
            InlineMenu::Item (subdivisionPageLink, "Grid Subdivision", true, false, getMenuHelpText ("grid_subdivision")),
        };

        if (state.offersCutOnRelease)
            page.push_back (InlineMenu::Item (cutOnReleaseId, "Cut on Release", true, state.cutOnReleaseOn, getMenuHelpText ("hold_cut")));

        // The separator belongs to the forget row and comes and goes with it, so the page never
        // ends in a bare line.
        if (state.mappingText.isNotEmpty())
        {
            page.push_back (InlineMenu::Item::separator());
            page.push_back (InlineMenu::Item (forgetId, "MIDI Forget (" + state.mappingText + ")", true, false,
                                              getMenuHelpText ("midi_forget")));
        }

        return page;
    }

    InlineMenu::Page makeSubdivisionPage (int current)
    {
        InlineMenu::Page page {
            InlineMenu::Item (backLink, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9  Back")), true, false, {}),
            InlineMenu::Item::header ("Grid Subdivision"),
            InlineMenu::Item::labelRow ({ "Straight", "Dotted", "Triplet" }),
        };

        for (const auto& row : subdivisionRows)
            page.push_back (InlineMenu::Item::segmented ({ makeSegment (row[0], current), makeSegment (row[1], current),
                                                           makeSegment (row[2], current) }));

        return page;
    }

    // Undoes the offset and checks the range: 313 gives 13 and 318 gives 18, while 319, the main
    // page's ids and the negative links all give -1.
    int subdivisionOfId (int id) noexcept
    {
        const int index = id - firstSubdivisionId;
        return index >= 0 && index < numSubdivisions ? index : -1;
    }
}
