#pragma once

#include "windowkit/PhosphorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Where the user guides are looked for, which menu row opens which, and the dialog that says one
// is missing.
namespace userguides
{
    // English, German, Japanese for the screen, then the same three for print.
    using Files = std::array<juce::File, 6>;

    Files locate();

    // The guide a row of the settings menu's manuals page opens, as an index into Files; -1 for
    // any other row.
    int indexForMenuRow (int id);

    // The not-found dialog's title and text. The title has a plain hyphen: window managers show
    // a window's name in a font or an encoding of their own, and some drop an em dash.
    juce::String notFoundTitle();
    juce::String notFoundText();

    //==============================================================================================
    // The not-found dialog: a window of its own, but no modal one, so every editor of the process
    // keeps working while it is open. Escape or its close button hides it; its owner keeps it,
    // places it over the editor that asked and puts it on the desktop.
    class NotFoundDialog : public juce::DialogWindow
    {
    public:
        static constexpr int contentWidth = 380;
        static constexpr int contentHeight = 180;

        explicit NotFoundDialog (const PhosphorTheme& theme);

        void closeButtonPressed() override;

        JUCE_DECLARE_NON_COPYABLE (NotFoundDialog)
    };
}
