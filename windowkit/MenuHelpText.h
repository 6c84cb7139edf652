#pragma once

#include <juce_core/juce_core.h>

// The help line of a settings-menu row ("menu_about", ...) or of a row of the panel's control and
// pad menus ("pad_solo", "loop_fit", the grid-lock parameter IDs, ...), matched exactly; empty for
// any other id. The editor shows it in the help strip while the row is highlighted.
juce::String getMenuHelpText (const juce::String& id);
