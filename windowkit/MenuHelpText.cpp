/*
 * Turns the ID of a menu row into the sentence that explains it. An ID goes first through a fixed
 * table of exact matches, then through one rule that builds the sentence for a numbered MIDI
 * channel row, and otherwise yields an empty string. Nothing is kept between calls, so the result
 * depends on the ID alone. A new row normally needs just a new table line.
 */
#include "windowkit/MenuHelpText.h"

namespace
{
    // Both members are plain pointers to string literals, which lets the whole table be constexpr
    // and need no construction at startup.
    struct HelpLine
    {
        // Compared whole and case-sensitively with the ID asked for. A second line with the same
        // ID would never be reached, because the search stops at the first.
        const char* id;
        // Becomes a juce::String through the const char* constructor, which expects plain ASCII.
        // Keep typographic dashes, quotes and accented letters out of these texts.
        const char* text;
    };

    // First match wins.
    constexpr HelpLine helpLines[] {
        { "menu_about", "Shows the version of N75." },
        { "menu_labels", "Shows the value of a control while you point at it." },
        { "menu_manuals", "Lists the one-page summary and the user guides." },
        { "menu_modkeys", "Shows the key and click moves for the controls." },
        { "menu_midi", "Loads, saves and manages the MIDI mappings." },
        { "menu_tooltips", "Shows a help line for the part under the mouse." },
        { "menu_folder", "Shows your saved files in the file browser." },
        { "menu_footswitch", "Picks the control your MIDI footswitch drives." },
        { "menu_channel", "Picks the MIDI channel N75 listens on." },
        { "menu_bypassmode", "Picks what the repeats do while DELAY BYPASS is out." },
        { "menu_defaultsize", "New instances open at this size." },
        { "menu_quickguide", "Opens a one-page summary in your web browser." },
        { "menu_en_dark", "Opens the English user guide, for the screen." },
        { "menu_en_print", "Opens the English user guide, for paper." },
        { "menu_de_dark", "Opens the German user guide, for the screen." },
        { "menu_de_print", "Opens the German user guide, for paper." },
        { "menu_ja_dark", "Opens the Japanese user guide, for the screen." },
        { "menu_ja_print", "Opens the Japanese user guide, for paper." },
        { "menu_loopfolder", "Shows your saved loops in the file browser." },
        { "menu_midi_load", "Loads a saved set of MIDI mappings." },
        { "menu_midi_save", "Saves the current MIDI mappings to a file." },
        { "menu_midi_manage", "Shows every MIDI mapping, to forget one or clear them all." },
        { "menu_midi_setdef", "New instances start with these MIDI mappings." },
        { "menu_midi_cleardef", "New instances start with no MIDI mappings." },
        { "menu_fs_hold", "The footswitch drives REPEAT HOLD." },
        { "menu_fs_mute", "The footswitch drives MUTE." },
        { "menu_fs_bypass", "The footswitch drives DELAY BYPASS." },
        { "menu_fs_pad", "The footswitch triggers the TRIGGER PAD." },
        { "menu_fs_detect", "Press your footswitch once and N75 learns its CC." },
        { "menu_ch_all", "N75 listens on every MIDI channel." },
        { "menu_ch_page2", "Shows MIDI channels 9 to 16." },
        { "menu_ch_page1", "Shows All and MIDI channels 1 to 8 again." },
        { "menu_bypass_clear", "On bypass the repeats stop; the delay returns with only what you just played." },
        { "menu_bypass_keep", "On bypass the repeats carry on unheard and come back with the delay." },
        { "menu_back", "Shows the first page again." },
        { "pad_mode", "MODE: Layer or Solo - how a shot sits against the running loop." },
        { "pad_layer", "LAYER: The shot plays over the loop and the live echoes." },
        { "pad_solo", "SOLO: The echo taps go quiet while the shot plays, then come back. HOLD is untouched." },
        { "ct_n75_gltrigger_b", "GRID LOCK: The pad waits for the next grid point and triggers on it." },
        { "ct_n75_glhold_b", "GRID LOCK: HOLD engages and releases on the next grid point." },
        { "ct_n75_glmute_b", "GRID LOCK: MUTE drops in and out on the next grid point." },
        { "ct_n75_gltrimstart_b", "GRID LOCK: The handle snaps to the grid while you drag." },
        { "ct_n75_gltrimend_b", "GRID LOCK: The handle snaps to the grid while you drag." },
        { "grid_subdivision", "GRID SUBDIVISION: The grid step every locked control waits for. 1/16 is the default." },
        { "hold_cut", "CUT ON RELEASE: A let-go HOLD stops the loop at once instead of playing it out." },
        { "midi_forget", "MIDI FORGET: Drops this control's MIDI mapping." },
        { "loop_save", "SAVE LOOP: Writes the capture as a WAV with its trim and the settings that shaped it." },
        { "loop_load", "LOAD LOOP: Any WAV fills the pad. HOLD on replaces the loop at once, HOLD off waits for the next click." },
        { "loop_recent", "RECENT LOOPS: The last eight files. A missing file is greyed." },
        { "loop_fit", "FIT: Plays the file through the memory window at that rate. Each step is darker." },
    };

    // Any other id that begins so is a channel row, which names its channel. No id that follows the
    // channel rows in the table begins so, so looking the table up first keeps the first match winning.
    constexpr const char* channelPrefix = "menu_ch_";
}

// Returns a new string on each call, so the caller may keep it without regard to the table.
juce::String getMenuHelpText (const juce::String& id)
{
    // The table has to be searched before the prefix rule. "menu_ch_all" and "menu_ch_page2" also
    // begin with the channel prefix, and that rule would turn the first into "N75 listens on MIDI
    // channel all only."
    for (const auto& line : helpLines)
        if (id == line.id)
            return line.text;

    // The channel is whatever follows the last underscore: "menu_ch_7" gives "7" and so "N75
    // listens on MIDI channel 7 only." The suffix is copied as text and not checked to be a
    // number, so channel row IDs must end in the channel as the user should read it.
    // "menu_channel" lacks the underscore after "ch" and does not fall under this rule.
    if (id.startsWith (channelPrefix))
        return "N75 listens on MIDI channel " + id.fromLastOccurrenceOf ("_", false, false) + " only.";

    // An unknown ID is no error. An incomplete one such as "menu_mid" ends here too, since table
    // IDs must match in full.
    return {};
}
