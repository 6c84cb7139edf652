#pragma once

#include "windowkit/InlineMenu.h"

#include <juce_core/juce_core.h>

namespace panelparts
{
    //==============================================================================================
    // The pages of the control menu that the REPEAT HOLD and MUTE keys and the trim handles share:
    // Grid Lock, Grid Subdivision (a second page of the 19 note values in straight, dotted and
    // triplet columns), Cut on Release (REPEAT HOLD only) and MIDI Forget. The trigger pad builds
    // its own menu around the same subdivision page.
    namespace controlmenu
    {
        // The ids the menu reports.
        inline constexpr int gridLockId = 1;
        inline constexpr int forgetId = 2;
        inline constexpr int cutOnReleaseId = 3;
        inline constexpr int firstSubdivisionId = 300;     // + the subdivision index, 0..18
        inline constexpr int numSubdivisions = 19;
        inline constexpr int subdivisionPageLink = -101;
        inline constexpr int backLink = -100;

        // What page 0 shows, read as the menu opens.
        struct State
        {
            juce::String gridLockParameterId;
            bool gridLockExists = false;
            bool gridLockOn = false;
            bool offersCutOnRelease = false;     // the REPEAT HOLD menu, when the switch exists
            bool cutOnReleaseOn = false;
            juce::String mappingText;            // empty: no MIDI Forget row
        };

        InlineMenu::Page makeMainPage (const State& state);

        // The subdivision page with the current index ticked.
        InlineMenu::Page makeSubdivisionPage (int current);

        // The subdivision index an id chooses; -1 for any other id.
        int subdivisionOfId (int id) noexcept;
    }
}
