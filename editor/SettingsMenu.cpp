/*
 * Turns a State snapshot into the seven pages of the settings menu. Small builders make one page
 * each from rows that pair an id with a text, a help line and a tick or enabled flag, and
 * buildPages() puts the pages in order. Rows lead to other pages through negative ids, while
 * positive ids are actions for the editor. Nothing here changes a setting, so a new value shows up
 * only when the pages are built again.
 */
#include "editor/SettingsMenu.h"

#include "windowkit/MenuHelpText.h"

namespace settingsmenu
{
    namespace
    {
        using Item = InlineMenu::Item;

        // midiPage is 2, so its link is -102. Links stay negative and cannot meet an Id, all of
        // which are positive.
        constexpr int pageLink (Page page) { return -100 - (int) page; }

        // Item takes enabled before ticked, but here ticked comes first, so plain rows can leave
        // both out and a tickable row needs just one flag.
        Item row (int id, const juce::String& text, const char* helpKey, bool ticked = false, bool enabled = true)
        {
            return Item (id, text, enabled, ticked, getMenuHelpText (helpKey));
        }

        Item backRow (Page to = mainPage, const char* helpKey = "menu_back")
        {
            // "‹" followed by two spaces.
            return row (pageLink (to), juce::String::fromUTF8 ("\xe2\x80\xb9  Back"), helpKey);
        }

        InlineMenu::Page mainRows (const State& s)
        {
            return { row (about, "About", "menu_about"),
                     row (valueLabels, s.labelsOn ? "Labels are ON" : "Labels are OFF", "menu_labels"),
                     row (pageLink (manualsPage), "Manuals", "menu_manuals"),
                     row (modifierKeys, "Mod Keys", "menu_modkeys"),
                     row (pageLink (midiPage), "MIDI", "menu_midi"),
                     Item::separator(),
                     row (tooltips, s.tooltipsOn ? "Tooltip is ON" : "Tooltip is OFF", "menu_tooltips", s.tooltipsOn),
                     row (presetFolder, "Open Preset Folder", "menu_folder"),
                     row (loopFolder, "Open Loop Folder", "menu_loopfolder"),
                     Item::separator(),
                     row (pageLink (footswitchPage), "Footswitch", "menu_footswitch"),
                     row (pageLink (channelPage), "MIDI Channel", "menu_channel"),
                     row (pageLink (bypassPage), "Delay Bypass", "menu_bypassmode"),
                     row (defaultSize, "Set Default Size", "menu_defaultsize") };
        }

        InlineMenu::Page manualRows()
        {
            return { backRow(),
                     Item::header ("Manuals"),
                     row (quickGuide, "Quick Guides", "menu_quickguide"),
                     Item::separator(),
                     row (englishScreenGuide, "EN - Dark", "menu_en_dark"),
                     row (englishPrintGuide, "EN - Print", "menu_en_print"),
                     row (germanScreenGuide, "DE - Dark", "menu_de_dark"),
                     row (germanPrintGuide, "DE - Print", "menu_de_print"),
                     row (japaneseScreenGuide, "JA - Dark", "menu_ja_dark"),
                     row (japanesePrintGuide, "JA - Print", "menu_ja_print") };
        }

        // In the clear row the false is the tick and the flag after it enables the row, so it can
        // be chosen only while a default map exists.
        InlineMenu::Page midiRows (const State& s)
        {
            return { backRow(),
                     Item::header ("MIDI"),
                     row (loadMidiMappings, "Load MIDI Mappings...", "menu_midi_load"),
                     row (saveMidiMappings, "Save MIDI Mappings...", "menu_midi_save"),
                     row (manageMidiMappings, "Manage MIDI Mappings...", "menu_midi_manage"),
                     Item::separator(),
                     row (setDefaultMidiMappings, "Set Current MIDI Mappings As Default", "menu_midi_setdef"),
                     row (clearDefaultMidiMappings, "Clear Default MIDI Mappings", "menu_midi_cleardef", false,
                          s.defaultMidiMapPresent) };
        }

        juce::String detectionText (const State& s)
        {
            // A CC below 0 means none was learned; 0 is a number like any other. CC 64 with a
            // momentary switch reads "(now CC 64, momentary)".
            if (s.footswitchCc < 0)
                return "Detect Footswitch...  (not detected)";

            return "Detect Footswitch...  (now CC " + juce::String (s.footswitchCc)
                 + (s.footswitchLatching ? ", latching)" : ", momentary)");
        }

        InlineMenu::Page footswitchRows (const State& s)
        {
            // The position in this table is the target number: it gives both the id and the tick.
            // Target 2 becomes id 9103, which the editor turns back into 2.
            const struct { const char* text; const char* help; } targets[] {
                { "REPEAT HOLD", "menu_fs_hold" }, { "MUTE", "menu_fs_mute" },
                { "DELAY BYPASS", "menu_fs_bypass" }, { "TRIGGER PAD", "menu_fs_pad" },
            };

            InlineMenu::Page rows { backRow(), Item::header ("Footswitch Target") };

            for (int i = 0; i < 4; ++i)
                rows.push_back (row (footswitchHold + i, targets[i].text, targets[i].help, s.footswitchTarget == i));

            rows.push_back (Item::separator());
            rows.push_back (row (footswitchDetect, detectionText (s), "menu_fs_detect"));
            return rows;
        }

        Item channelRow (int channel, int current)
        {
            // The help key is put together at run time, while row() takes a plain C string, so the
            // Item is built directly. Channel 5 gets id 9205 and the key menu_ch_5.
            const auto help = "menu_ch_" + juce::String (channel);
            return Item (channelAll + channel, juce::String (channel), true, current == channel, getMenuHelpText (help));
        }

        InlineMenu::Page channelRows (const State& s)
        {
            InlineMenu::Page rows { backRow(), Item::header ("MIDI Channel"),
                                    row (channelAll, "All", "menu_ch_all", s.midiChannel == 0) };

            for (int channel = 1; channel <= 8; ++channel)
                rows.push_back (channelRow (channel, s.midiChannel));

            // Ticked for channels 9 to 16, so the choice can be traced from this page: with
            // channel 12 no other row here has a tick.
            rows.push_back (row (pageLink (upperChannelPage), "Channels 9 - 16", "menu_ch_page2", s.midiChannel > 8));
            return rows;
        }

        InlineMenu::Page upperChannelRows (const State& s)
        {
            InlineMenu::Page rows { backRow (channelPage, "menu_ch_page1"), Item::header ("MIDI Channel") };

            for (int channel = 9; channel <= 16; ++channel)
                rows.push_back (channelRow (channel, s.midiChannel));

            return rows;
        }

        InlineMenu::Page bypassRows (const State& s)
        {
            // The two ticks are opposites of one flag, so exactly one row is ticked.
            return { backRow(),
                     Item::header ("Delay Bypass"),
                     row (bypassClearBuffer, "Clear Buffer", "menu_bypass_clear", ! s.bypassKeepsRunning),
                     row (bypassKeepRunning, "Keep Running", "menu_bypass_keep", s.bypassKeepsRunning) };
        }
    }

    InlineMenu::Pages buildPages (const State& state)
    {
        // A link finds its page by position, so this order has to stay that of the Page enum, with
        // upperChannelRows() at index 6.
        return { mainRows (state),      manualRows(),          midiRows (state),          footswitchRows (state),
                 channelRows (state),   bypassRows (state),    upperChannelRows (state) };
    }
}
