/*
 * Checks the settings menu from the rows it shows to the settings, files, dialogs and toasts its
 * actions lead to. Tests usually call open(), then choose() with a path of row ids, and then look
 * at the toast, the files on disk or what the fixture recorded. Files that should be read at
 * construction must be written before open(), which makes the processor. Work that ends later is
 * driven by hand: tick() stands in for the editor's timers, delayedCalls holds the postponed
 * answers and clock supplies the time.
 */
#include "SettingsFixture.h"

#include "editor/ProductSettings.h"
#include "windowkit/MenuHelpText.h"
#include "processor/MidiMapFileActions.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "support/FileLimits.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <thread>
#include <unistd.h>

// The settings menu behind the gear key, driven as the user drives it: the key opens it, a click
// on each row of a path picks the page and the action, and the editor's surroundings (choosers,
// the desktop's opener, dialogs, delays) are the test's.

namespace
{
    using namespace settingsmenu;
    using Outcome = platform::DesktopOpening::Outcome;

    // The bytes go through fromUTF8 because juce::String's plain char constructor expects ASCII.
    const juce::String back = juce::String::fromUTF8 ("\xe2\x80\xb9  Back");

    // Builds the row id of a link to a page: a page with value 4 gives -104. Paths can thus mix
    // page links and action ids in one list.
    constexpr int page (Page p) { return -100 - (int) p; }

    struct SettingsMenu : guitest::SettingsFixture
    {
        static juce::File mapFile (const juce::String& name) { return MidiMapManager::getMapFolder().getChildFile (name); }

        // Wraps the body in the XML header and root element a map file needs. The folder is
        // created first because the fixture removes it before each test.
        static juce::File writeMap (const juce::String& name, const juce::String& body)
        {
            const auto file = mapFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<N75MIDIMAP>\n" + body + "\n</N75MIDIMAP>\n");
            return file;
        }

        // Stores values in the settings file before the processor exists. It returns void because
        // ASSERT_TRUE needs that; a failed assertion leaves only this helper, not the calling
        // test.
        static void writeSettings (std::initializer_list<std::pair<const char*, int>> values)
        {
            auto settings = openGlobalSettings();

            for (const auto& [key, value] : values)
                ASSERT_TRUE (setAndSaveGlobalSetting (*settings, key, value));
        }

        // Translates the live mappings from parameter indices to parameter ids, so a test can
        // compare the whole map with a literal and a failure prints readable names.
        std::map<int, juce::String> ccIds() const
        {
            std::map<int, juce::String> ids;

            for (const auto& [cc, p] : processor->midiMap.getCcMappings())
                ids[cc] = processor->midiMap.getParameterId (p);

            return ids;
        }

        // The rows of the page a path of page links leads to.
        const InlineMenu::Page& pageAt (std::initializer_list<int> links)
        {
            // Starts from the main page every time, even when the menu is still open on another
            // page. Tests depend on this when they call rowAt() several times in a row.
            openMenu();

            // EXPECT rather than ASSERT, because a function that returns a value cannot use the
            // ASSERT macros.
            for (const int link : links)
                EXPECT_TRUE (clickRow (link)) << link;

            return shownPage();
        }

        // Goes to a page and returns the row with this text, so that a test can check its tick or
        // enabled state in one expression.
        const InlineMenu::Item& rowAt (std::initializer_list<int> links, const juce::String& text)
        {
            pageAt (links);
            const auto* row = findRow (text);
            // Returned when the row is not found. Being static it outlives the call, so the
            // reference stays valid and the test goes on after the reported failure.
            static const InlineMenu::Item missing;
            EXPECT_NE (row, nullptr) << text;
            return row != nullptr ? *row : missing;
        }

        // Feeds controller messages (position, value) of CC 64 to the processor as a host block.
        void playPedal (const std::vector<std::pair<int, int>>& events)
        {
            juce::MidiBuffer midi;

            for (const auto& [position, value] : events)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, value), position);

            // The host passes input and output in the same buffer, so it needs as many channels as
            // the larger side. It holds 512 samples, so event positions must stay below 512.
            juce::AudioBuffer<float> audio (juce::jmax (processor->getTotalNumInputChannels(),
                                                        processor->getTotalNumOutputChannels()), 512);
            audio.clear();
            processor->processBlock (audio, midi);
        }
    };
}

//==================================================================================================
// Help texts.

TEST (MenuHelpText, ListedIdsChannelRowsAndEverythingElse)
{
    // Covers fixed ids, ids with the channel number in them and two ids that share one text.
    // Unknown ids give an empty string, and so do a different capital letter or a trailing space.
    const struct { const char* id; const char* text; } cases[] {
        { "menu_about", "Shows the version of N75." },
        { "menu_ch_all", "N75 listens on every MIDI channel." },
        { "menu_ch_page2", "Shows MIDI channels 9 to 16." },
        { "menu_ch_page1", "Shows All and MIDI channels 1 to 8 again." },
        { "menu_ch_12", "N75 listens on MIDI channel 12 only." },
        { "menu_ch_3", "N75 listens on MIDI channel 3 only." },
        { "menu_bypass_keep", "On bypass the repeats carry on unheard and come back with the delay." },
        { "ct_n75_gltrimstart_b", "GRID LOCK: The handle snaps to the grid while you drag." },
        { "ct_n75_gltrimend_b", "GRID LOCK: The handle snaps to the grid while you drag." },
        { "loop_fit", "FIT: Plays the file through the memory window at that rate. Each step is darker." },
        { "midi_forget", "MIDI FORGET: Drops this control's MIDI mapping." },
        { "Menu_about", "" },      // exact match only
        { "menu_about ", "" },
        { "menu_unknown", "" },
        { "ct_n75_tune_s", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getMenuHelpText (c.id), c.text) << c.id;
}

//==================================================================================================
// Pages, texts, ticks and enabled states.

TEST_F (SettingsMenu, EveryPageHasItsRowsAndEveryRowItsHelpLine)
{
    open();
    // Built straight from the editor's state without opening the menu, so all seven pages can be
    // compared at once.
    const auto pages = buildPages (editor->readSettingsMenuState());
    ASSERT_EQ (pages.size(), 7u);

    // One list per page in page order. An empty string stands for a separator row, and the row
    // after Back is the page's header.
    const std::vector<std::vector<juce::String>> texts {
        { "About", "Labels are ON", "Manuals", "Mod Keys", "MIDI", "", "Tooltip is ON", "Open Preset Folder",
          "Open Loop Folder", "", "Footswitch", "MIDI Channel", "Delay Bypass", "Set Default Size" },
        { back, "Manuals", "Quick Guides", "", "EN - Dark", "EN - Print", "DE - Dark", "DE - Print", "JA - Dark", "JA - Print" },
        { back, "MIDI", "Load MIDI Mappings...", "Save MIDI Mappings...", "Manage MIDI Mappings...", "",
          "Set Current MIDI Mappings As Default", "Clear Default MIDI Mappings" },
        { back, "Footswitch Target", "REPEAT HOLD", "MUTE", "DELAY BYPASS", "TRIGGER PAD", "",
          "Detect Footswitch...  (not detected)" },
        { back, "MIDI Channel", "All", "1", "2", "3", "4", "5", "6", "7", "8", "Channels 9 - 16" },
        { back, "Delay Bypass", "Clear Buffer", "Keep Running" },
        { back, "MIDI Channel", "9", "10", "11", "12", "13", "14", "15", "16" },
    };

    for (size_t p = 0; p < pages.size(); ++p)
    {
        // Equal sizes are required before the rows are compared, since the inner loop uses the
        // same index for both lists.
        ASSERT_EQ (pages[p].size(), texts[p].size()) << "page " << p;

        for (size_t r = 0; r < pages[p].size(); ++r)
        {
            const auto& item = pages[p][r];
            EXPECT_EQ (item.text, texts[p][r]) << "page " << p << " row " << r;

            if (! item.isSeparator && ! item.isHeader)
            {
                EXPECT_TRUE (item.helpText.isNotEmpty()) << item.text;
            }
        }
    }

    EXPECT_EQ (pages[0][0].id, about);
    EXPECT_EQ (pages[4][3].helpText, "N75 listens on MIDI channel 1 only.");
    EXPECT_EQ (pages[6][0].id, page (channelPage));      // back from 9 - 16 goes to 1 - 8
    EXPECT_EQ (pages[6][0].helpText, "Shows All and MIDI channels 1 to 8 again.");
}

TEST_F (SettingsMenu, TicksTextsAndEnabledStatesFollowTheSettingsAtEveryOpening)
{
    // Everything away from its default, in the files an instance reads when it is made.
    writeSettings ({ { valueLabelsSettingKey, 0 }, { bypassKeepRunningSettingKey, 1 } });
    // The fields are the controller number, whether the pedal latches, and the target. With false
    // the menu shows "now CC 64, momentary" below.
    ASSERT_TRUE (writeFootswitchFile (getFootswitchFile(), { 64, false, FootswitchTarget::mute }));
    writeMap ("Default.n75midi", {});
    open();
    guitest::HelpLinesSwitch helpOff (false);     // after the first processor of the process read it
    processor->setMidiChannel (12);

    openMenu();
    EXPECT_NE (findRow ("Labels are OFF"), nullptr);
    EXPECT_FALSE (rowAt ({}, "Tooltip is OFF").ticked);
    EXPECT_TRUE (rowAt ({ page (footswitchPage) }, "MUTE").ticked);
    EXPECT_FALSE (rowAt ({ page (footswitchPage) }, "REPEAT HOLD").ticked);
    EXPECT_NE (findRow ("Detect Footswitch...  (now CC 64, momentary)"), nullptr);
    EXPECT_TRUE (rowAt ({ page (bypassPage) }, "Keep Running").ticked);
    EXPECT_FALSE (rowAt ({ page (bypassPage) }, "Clear Buffer").ticked);
    // Channel 12 is on the second channel page, so the link to that page carries the tick on the
    // first one, where the channel itself has no row.
    EXPECT_TRUE (rowAt ({ page (channelPage) }, "Channels 9 - 16").ticked);
    EXPECT_FALSE (rowAt ({ page (channelPage) }, "All").ticked);
    EXPECT_TRUE (rowAt ({ page (channelPage), page (upperChannelPage) }, "12").ticked);

    // "Back" on the second channel page returns to the first, not to the main page.
    ASSERT_TRUE (clickRow (page (channelPage)));
    EXPECT_EQ (menu().getCurrentPage(), (int) channelPage);

    // Checked while the file still exists, so that the disabled state further down is known to
    // come from its deletion.
    ASSERT_TRUE (rowAt ({ page (midiPage) }, "Clear Default MIDI Mappings").enabled);

    // Read afresh: the default map gone and a latching pedal learned elsewhere show at the next opening.
    mapFile ("Default.n75midi").deleteFile();
    processor->footswitch.setSettings ({ 7, true, FootswitchTarget::triggerPad });
    // Leaves the MIDI page open, which the click on the next line needs.
    EXPECT_FALSE (rowAt ({ page (midiPage) }, "Clear Default MIDI Mappings").enabled);
    EXPECT_FALSE (clickRow (clearDefaultMidiMappings));      // a disabled row takes no click
    EXPECT_TRUE (menu().isVisible());
    EXPECT_TRUE (rowAt ({ page (footswitchPage) }, "TRIGGER PAD").ticked);
    EXPECT_NE (findRow ("Detect Footswitch...  (now CC 7, latching)"), nullptr);
}

//==================================================================================================
// Actions that change a setting.

TEST_F (SettingsMenu, SettingActionsTakeEffectAndAreStored)
{
    open();
    // Fixes the starting state, so the first of the two tooltip cases is sure to switch the help
    // lines off.
    guitest::HelpLinesSwitch helpOn (true);

    struct Case
    {
        const char* name;
        std::vector<int> path;
        std::function<void()> check;
    };

    auto& p = *processor;
    // The order matters: the same row is chosen twice for the labels and the help lines, and the
    // second choice must undo the first. The bypass cases likewise go there and back.
    const Case cases[] {
        { "labels off", { valueLabels }, [&]
          {
              EXPECT_EQ (readSetting (valueLabelsSettingKey), "0");
              EXPECT_FALSE (editor->panel.areValueLabelsShown());
          } },
        { "labels on again, at once", { valueLabels }, [&]
          {
              EXPECT_EQ (readSetting (valueLabelsSettingKey), "1");
              EXPECT_TRUE (editor->panel.areValueLabelsShown());
          } },
        { "help lines off", { tooltips }, [&]
          {
              EXPECT_FALSE (tooltipsEnabled.load());
              EXPECT_EQ (readSetting (tooltipsSettingKey), "0");
          } },
        { "help lines on", { tooltips }, [&]
          {
              EXPECT_TRUE (tooltipsEnabled.load());
              EXPECT_EQ (readSetting (tooltipsSettingKey), "1");
          } },
        { "bypass keeps running", { page (bypassPage), bypassKeepRunning }, [&]
          {
              EXPECT_EQ (p.bypassKeepsRunning.load(), 1.0f);
              EXPECT_EQ (readSetting (bypassKeepRunningSettingKey), "1");
              // Reads the flag and clears it in one step; the 1 shows that the action asked the
              // panel to refresh.
              EXPECT_EQ (p.panelRefreshPending.exchange (0), 1);
          } },
        { "bypass clears the buffer", { page (bypassPage), bypassClearBuffer }, [&]
          {
              EXPECT_EQ (p.bypassKeepsRunning.load(), 0.0f);
              EXPECT_EQ (readSetting (bypassKeepRunningSettingKey), "0");
              EXPECT_EQ (p.panelRefreshPending.exchange (0), 1);
          } },
        { "footswitch drives DELAY BYPASS", { page (footswitchPage), footswitchHold + 2 }, [&]
          {
              // The target rows have consecutive ids that begin with footswitchHold, so adding 2
              // picks the third target, DELAY BYPASS.
              EXPECT_EQ (p.getFootswitchTarget(), FootswitchTarget::delayBypass);
              EXPECT_EQ (readFootswitchFile (getFootswitchFile()).target, FootswitchTarget::delayBypass);
          } },
        { "footswitch triggers the pad", { page (footswitchPage), footswitchPad }, [&]
          { EXPECT_EQ (readFootswitchFile (getFootswitchFile()).target, FootswitchTarget::triggerPad); } },
        { "channel 5", { page (channelPage), channelAll + 5 }, [&]
          {
              // Channel ids count up from channelAll, which itself means 0, every channel. Adding
              // 5 therefore selects channel 5.
              EXPECT_EQ (p.getMidiChannel(), 5);
              EXPECT_EQ (p.panelRefreshPending.exchange (0), 1);
          } },
        { "channel 16", { page (channelPage), page (upperChannelPage), channelLast }, [&]
          { EXPECT_EQ (p.getMidiChannel(), 16); } },
        { "every channel", { page (channelPage), channelAll }, [&] { EXPECT_EQ (p.getMidiChannel(), 0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared before each action, so a 1 found afterwards cannot be left over from an earlier
        // case.
        p.panelRefreshPending.store (0);
        openMenu();

        // Clicks row by row instead of using choose(), so that a failure names the id that could
        // not be clicked.
        for (const int id : c.path)
            ASSERT_TRUE (clickRow (id)) << id;

        EXPECT_FALSE (menu().isVisible());
        c.check();
        EXPECT_EQ (toastText(), "");      // success is quiet
    }
}

TEST_F (SettingsMenu, SettingsThatCannotBeStoredStillActAndSaySo)
{
    open();
    // Done after open(), so construction is not disturbed. The file inside keeps the folder from
    // being empty, so it cannot simply be replaced by a settings file.
    getGlobalSettingsFile().getChildFile ("occupied").create();     // a folder where the file should be
    getFootswitchFile().getChildFile ("occupied").create();

    const struct
    {
        std::vector<int> path;
        const char* toast;
    } cases[] {
        { { valueLabels }, "The value labels are now off, but the settings file could not be written, so the next "
                           "session will not remember it." },
        { { page (bypassPage), bypassKeepRunning },
          "DELAY BYPASS now keeps the repeats running, but the settings file could not be written, so the next "
          "session will not remember it." },
        { { page (footswitchPage), footswitchHold + 1 },
          "The footswitch now drives MUTE, but Footswitch.txt could not be written, so other instances and the "
          "next session will not know it." },
    };

    for (const auto& c : cases)
    {
        // The toast is not cleared between the cases, so each new message also has to replace the
        // one before it.
        ASSERT_TRUE (choose (c.path));
        EXPECT_EQ (toastText(), c.toast);
    }

    // The failed writes cost only the memory of the choice; in the running session all three
    // changes are in force.
    EXPECT_FALSE (editor->panel.areValueLabelsShown());
    EXPECT_EQ (processor->bypassKeepsRunning.load(), 1.0f);
    EXPECT_EQ (processor->getFootswitchTarget(), FootswitchTarget::mute);
    // The failed write must not have removed what was in its way.
    EXPECT_TRUE (getGlobalSettingsFile().getChildFile ("occupied").existsAsFile());
}

//==================================================================================================
// Overlays.

TEST_F (SettingsMenu, OverlayRowsOpenTheirOverlays)
{
    open();

    ASSERT_TRUE (choose ({ about }));
    EXPECT_EQ (editor->versionWindow.shown, 1);
    // The window is put away by hand: it is hidden, its shown value is reset, and one state tick
    // lets the editor notice before the next row is chosen.
    editor->versionWindow.setVisible (false);
    editor->versionWindow.shown = 0;
    tick();

    ASSERT_TRUE (choose ({ modifierKeys }));
    EXPECT_TRUE (editor->modKeysCard.isVisible());
    editor->modKeysCard.hide();

    ASSERT_TRUE (choose ({ page (midiPage), manageMidiMappings }));
    // The manager is reached through a pointer that can be null, so the test stops here rather
    // than use it.
    ASSERT_NE (editor->midiMapPanel, nullptr);
    EXPECT_TRUE (editor->midiMapPanel->isVisible());
    // The manager takes the panel's place: while it is open the panel is hidden.
    EXPECT_FALSE (editor->panel.isVisible());
}

//==================================================================================================
// Folders, guides and the quick guide.

TEST_F (SettingsMenu, FoldersGuidesAndTheQuickGuideGoToTheDesktopsOpener)
{
    ASSERT_TRUE (getBankRoot().isDirectory());      // the startup preset made it
    // Empty files are enough, because the fixture's opener records the target and never reads it.
    for (const auto* suffix : { "EN_D.pdf", "DE_D.pdf", "JA_D.pdf", "EN.pdf", "DE.pdf", "JA.pdf" })
        ASSERT_TRUE (platform::userGuideFile (suffix).create().wasOk());
    open();

    const struct
    {
        std::vector<int> path;
        juce::String target;
    } cases[] {
        { { presetFolder }, getBankRoot().getFullPathName() },
        { { loopFolder }, getLoopsFolder().getFullPathName() },
        { { page (manualsPage), quickGuide }, quickGuideAddress },
        { { page (manualsPage), englishScreenGuide }, platform::userGuideFile ("EN_D.pdf").getFullPathName() },
        { { page (manualsPage), englishPrintGuide }, platform::userGuideFile ("EN.pdf").getFullPathName() },
        { { page (manualsPage), germanScreenGuide }, platform::userGuideFile ("DE_D.pdf").getFullPathName() },
        { { page (manualsPage), germanPrintGuide }, platform::userGuideFile ("DE.pdf").getFullPathName() },
        { { page (manualsPage), japaneseScreenGuide }, platform::userGuideFile ("JA_D.pdf").getFullPathName() },
        { { page (manualsPage), japanesePrintGuide }, platform::userGuideFile ("JA.pdf").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        // Emptied for each case, so the comparison below also proves that exactly one target was
        // opened.
        openedTargets.clear();
        ASSERT_TRUE (choose (c.path));
        EXPECT_EQ (openedTargets, juce::StringArray (c.target));
        EXPECT_EQ (toastText(), "");
    }

    EXPECT_TRUE (getLoopsFolder().isDirectory());     // made before it was shown
    EXPECT_TRUE (juce::String (quickGuideAddress).endsWith ("/n75_skylane_quick_guide/"));
    EXPECT_TRUE (dialogs.empty());
    // An opening that has finished at once leaves nothing to watch, so the timer must not be left
    // running.
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::desktopOpenTimerId));
}

TEST_F (SettingsMenu, AMissingGuideShowsWhereItIsLookedFor)
{
    open();
    platform::userGuideFile ("DE.pdf").createDirectory();      // a folder in its place counts as missing

    // One guide has no file at all and the other a folder in its place, so both ways of being
    // missing lead to the dialog.
    for (const int id : { englishScreenGuide, germanPrintGuide })
        ASSERT_TRUE (choose ({ page (manualsPage), id }));

    EXPECT_TRUE (openedTargets.isEmpty());
    ASSERT_EQ (dialogs.size(), 2u);
    EXPECT_EQ (dialogs[0].window, dialogs[1].window);          // one dialog, shown again

    const auto& d = dialogs.front();
    EXPECT_EQ (d.text, "User Guide PDF not found on this machine.\n\nRun the installer to stage the PDFs, or place "
                       "the files at:\n" + platform::userGuidesFolder().getFullPathName() + "/");
    EXPECT_TRUE (d.text.contains (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
    EXPECT_EQ (d.background, editor->theme.baseColour);
    EXPECT_EQ (d.textColour, editor->theme.getPhosphorColour (0.85f));
    EXPECT_EQ (d.contentBounds.getWidth(), 380);
    EXPECT_EQ (d.contentBounds.getHeight(), 180);
    EXPECT_TRUE (d.nativeTitleBar);
    EXPECT_FALSE (d.resizable);

    // Escape hides the window but does not delete it. That is why it can still be asked for its
    // visibility here and shown again later.
    EXPECT_TRUE (d.window->escapeKeyPressed());
    EXPECT_FALSE (d.window->isVisible());
}

// The dialog is no modal window: every editor of the process keeps taking clicks and keys while it
// is open. It opens over the editor that asked (inside its display), not at the screen's centre.
TEST_F (SettingsMenu, TheMissingGuideDialogBlocksNoEditorAndOpensOverTheOneThatAsked)
{
    PluginProcessor otherProcessor;
    PluginEditor other (otherProcessor, surroundings());
    // Counted before this test's main editor opens, so that the last check shows whether its
    // dialog has gone.
    const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
    open();

    // The first position leaves room around the editor. The second pushes its centre past the
    // right edge: at the design width it lies at 1500 + 571 = 2071, beyond the area's 1920, so the
    // dialog has to be moved back inside.
    for (const auto& at : { juce::Point<int> (300, 200), juce::Point<int> (1500, 900) })
    {
        SCOPED_TRACE (at.toString());
        dialogs.clear();
        editor->setTopLeftPosition (at);
        ASSERT_TRUE (choose ({ page (manualsPage), englishScreenGuide }));
        ASSERT_EQ (dialogs.size(), 1u);
        const auto& d = dialogs.front();

        EXPECT_FALSE (d.window->isCurrentlyModal());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());
        EXPECT_FALSE (other.isCurrentlyBlockedByAnotherModalComponent());

        // Derives the wanted place from the dialog's own size: centred on the editor first, then
        // shifted into the display area. The second step changes nothing when the dialog already
        // fits.
        const auto expected = d.bounds.withCentre (editor->getScreenBounds().getCentre()).constrainedWithin (userArea);
        EXPECT_EQ (d.bounds, expected);
        EXPECT_TRUE (userArea.contains (d.bounds));
    }

    // A title that every window manager shows whole: plain ASCII, the dash a hyphen.
    const auto title = dialogs.front().title;
    EXPECT_EQ (title, "N75 Skylane - User Guide");
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // would pass the comparison.
    for (const auto c : title.toStdString())
        EXPECT_LT ((unsigned char) c, 0x80u);

    editor.reset();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);   // it goes with its editor
}

TEST_F (SettingsMenu, AFolderThatIsNotThereOrCannotBeOpenedSaysSo)
{
    open();
    const auto bank = getBankRoot();
    // The bank is moved aside rather than deleted and moved back below, because the later opener
    // cases need a folder that exists.
    const auto kept = bank.getSiblingFile ("Presets kept");
    ASSERT_TRUE (bank.moveFileTo (kept));

    ASSERT_TRUE (choose ({ presetFolder }));
    EXPECT_EQ (toastText(), "The preset folder does not exist yet; saving a preset makes it.");
    EXPECT_FALSE (bank.exists());     // looking does not make it
    EXPECT_TRUE (openedTargets.isEmpty());
    ASSERT_TRUE (kept.moveFileTo (bank));

    // A plain file takes the folder's place, so making the folder must fail. It is removed again
    // afterwards.
    getLoopsFolder().getParentDirectory().getChildFile ("Loops").replaceWithText ("a file in the way");
    ASSERT_TRUE (choose ({ loopFolder }));
    EXPECT_EQ (toastText(), "The loop folder could not be made, so there is nothing to show.");
    getLoopsFolder().deleteFile();

    // The opener: missing, failing at once, or failing later while the editor watches it.
    const struct
    {
        std::function<platform::DesktopOpening()> opening;
        const char* toast;
    } cases[] {
        { [] { return platform::DesktopOpening::finished (Outcome::noOpener); },
          "Could not open the preset folder in the file manager: neither xdg-open nor gio is installed." },
        { [] { return platform::DesktopOpening::finished (Outcome::failed, "xdg-open", 4); },
          "Could not open the preset folder in the file manager: xdg-open reported an error (exit status 4)." },
        { [] { return platform::DesktopOpening::finished (Outcome::failed, "gio open", 127); },
          "Could not open the preset folder in the file manager: gio open could not be run." },
    };

    // The folder exists again in these cases, so the sentence depends only on the opener's result.
    // A status of 4 is quoted as a number, while 127, the shell's code for a command not found,
    // reads as "could not be run".
    for (const auto& c : cases)
    {
        nextOpening = c.opening;
        ASSERT_TRUE (choose ({ presetFolder }));
        EXPECT_EQ (toastText(), c.toast);
    }
}

namespace
{
    // A desktop with gio but nothing that opens folders, and no xdg-open: PATH holds gio alone,
    // and the data and configuration folders gio reads its handlers from are empty. The home is
    // the test program's fresh one.
    struct DesktopWithoutFileManager
    {
        // gio has to be found before PATH is replaced, because afterwards the search would see
        // only the new folder. The link then makes it the one program there.
        DesktopWithoutFileManager()
        {
            const auto gio = findOnPath ("gio");
            EXPECT_TRUE (gio.existsAsFile()) << "this test needs gio (Debian package libglib2.0-bin)";
            scratch.path ("bin").createDirectory();
            scratch.path ("empty").createDirectory();
            EXPECT_TRUE (gio.createSymbolicLink (scratch.path ("bin/gio"), true));

            set ("PATH", scratch.path ("bin").getFullPathName());
            set ("XDG_DATA_DIRS", scratch.path ("empty").getFullPathName());
            set ("XDG_CONFIG_DIRS", scratch.path ("empty").getFullPathName());
        }

        // Puts each variable back as it was. One that did not exist before is removed, not set to
        // an empty string, since programs may treat the two differently.
        ~DesktopWithoutFileManager()
        {
            for (const auto& [name, value] : saved)
                if (value.has_value())
                    ::setenv (name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv (name.c_str());
        }

        // Returns the first match in PATH order, as a shell would, or an invalid file when there
        // is none. An unset PATH falls back to /usr/bin, and empty entries are skipped.
        static juce::File findOnPath (const char* name)
        {
            juce::StringArray folders;
            folders.addTokens (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "/usr/bin", ":", "");

            for (const auto& folder : folders)
                if (const auto file = juce::File (folder).getChildFile (name); folder.isNotEmpty() && file.existsAsFile())
                    return file;

            return {};
        }

        // Remembers the old value before changing it. It is copied into a std::string because the
        // pointer from getenv may no longer be good once setenv has run.
        void set (const char* name, const juce::String& value)
        {
            const char* old = std::getenv (name);
            saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
            ::setenv (name, value.toRawUTF8(), 1);
        }

        // Members are destroyed after the destructor's body has run, so the environment is
        // restored before the folder it pointed to goes away.
        testsupport::ScratchFolder scratch { juce::File (testsupport::temporaryHome()) };
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    };
}

// The whole path with the real opener: gio refuses the folder ("Failed to find default
// application for content type 'inode/directory'", exit status 2), and the refusal reaches the
// toast, held long enough and drawn large enough to read at every window size. A host may ignore
// SIGCHLD for its own children; the outcome must come through all the same.
TEST_F (SettingsMenu, APresetFolderThatTheDesktopCannotOpenSaysSoReadably)
{
    ASSERT_TRUE (getBankRoot().isDirectory());
    realDesktopOpener = true;
    open();

    const juce::String expected ("Could not open the preset folder in the file manager: gio open reported an error "
                                 "(exit status 2).");

    // With SIGCHLD ignored, POSIX systems discard a child's exit status and waiting for it reports
    // no child. The second pass shows that the status of 2 still arrives.
    for (const bool hostIgnoresChildren : { false, true })
    {
        SCOPED_TRACE (hostIgnoresChildren ? "SIGCHLD ignored" : "SIGCHLD default");
        clearToast();
        // The size checks at the end of a pass leave the window at 571, so each pass starts by
        // restoring the design size.
        editor->setSize (1142, 372);
        const auto previous = ::signal (SIGCHLD, hostIgnoresChildren ? SIG_IGN : SIG_DFL);

        {
            // The changed environment lasts only while the opener is started and awaited; the
            // closing brace restores it before the results are checked.
            DesktopWithoutFileManager desktop;
            ASSERT_TRUE (choose ({ presetFolder }));

            // The opener runs on its own: wait for its end, as the editor's watch timer would.
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;

            // This limit is real time, 20 seconds, because a real process is running. The editor's
            // own clock stands still meanwhile, so its watch time cannot run out first.
            while (! editor->desktopOpenings.isEmpty() && juce::Time::getMillisecondCounter() < deadline)
            {
                std::this_thread::yield();
                tick (PluginEditor::desktopOpenTimerId);
            }
        }

        ::signal (SIGCHLD, previous);
        // If the deadline passed without a result, the test fails here and not with a misleading
        // toast text.
        ASSERT_TRUE (editor->desktopOpenings.isEmpty());
        EXPECT_EQ (toastText(), expected);

        auto& toast = editor->panel.toast;
        runToastToHold();
        // Reading time is one second plus one for every 15 characters. The sentence has 97, so 97
        // * 1000 / 15 = 6466 and the toast must hold for at least 7466 ms.
        EXPECT_GE (toast.getTimerInterval (ToastMessage::holdTimerId), 1000 + expected.length() * 1000 / 15);

        for (const int width : { 1142, 571 })
        {
            editor->setSize (width, juce::roundToInt (width * 372.0 / 1142.0));
            // The text height is multiplied by the scale on screen, so the limit of 11 applies to
            // what the user sees, also at half the design width.
            EXPECT_GE (toast.getTextHeight() * toast.getScreenScale(), 11.0f) << width;
        }
    }
}

TEST_F (SettingsMenu, AnOpenerIsWatchedUntilItEndsOrLongEnough)
{
    open();
    int report[2];
    ASSERT_EQ (::pipe (report), 0);
    // The pipe plays the part of a running opener: the editor watches the read end and the test
    // keeps the write end. The lambda captures report by reference, so it also serves the second
    // pipe made further down.
    nextOpening = [&] { return platform::DesktopOpening::watching (report[0], "xdg-open"); };

    ASSERT_TRUE (choose ({ page (manualsPage), quickGuide }));
    EXPECT_EQ (toastText(), "");
    ASSERT_TRUE (editor->isTimerRunning (PluginEditor::desktopOpenTimerId));
    // Nothing has been written yet, so this tick must neither report a result nor show a toast.
    tick (PluginEditor::desktopOpenTimerId);
    EXPECT_EQ (toastText(), "");

    // The status travels as the raw bytes of an int, and the 2 written here is the number quoted
    // in the toast.
    const int status = 2;
    ASSERT_EQ (::write (report[1], &status, sizeof (status)), (ssize_t) sizeof (status));
    tick (PluginEditor::desktopOpenTimerId);
    EXPECT_EQ (toastText(), "Could not open the quick guide in your web browser: xdg-open reported an error (exit "
                            "status 2).");
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::desktopOpenTimerId));
    ::close (report[1]);

    // An opener still running after the watch time is taken to have worked, quietly.
    ASSERT_EQ (::pipe (report), 0);
    clearToast();
    ASSERT_TRUE (choose ({ presetFolder }));
    // Nothing is written to the second pipe, so only the elapsed time can end the watch. Reaching
    // watchMs exactly is already enough.
    clock += DesktopOpenings::watchMs;
    tick (PluginEditor::desktopOpenTimerId);
    EXPECT_TRUE (editor->desktopOpenings.isEmpty());
    EXPECT_FALSE (editor->isTimerRunning (PluginEditor::desktopOpenTimerId));
    EXPECT_EQ (toastText(), "");
    ::close (report[1]);
}

// The About window's link goes to the desktop's opener like every other action, and its failure
// shows on the toast over the window, which stays open.
TEST_F (SettingsMenu, TheAboutLinkSaysWhenTheDesktopCannotOpenIt)
{
    open();
    ASSERT_TRUE (choose ({ about }));
    // Set after the About row was chosen, so the failure applies to the link alone.
    nextOpening = [] { return platform::DesktopOpening::finished (Outcome::failed, "xdg-open", 4); };

    auto& link = editor->versionWindow.link;
    const auto centre = link.getLocalBounds().getCentre();
    // The calls go through juce::Component, where the mouse handlers are public, and virtual
    // dispatch takes them to the link. It needs both the press and the release inside its bounds
    // to count as a click.
    static_cast<juce::Component&> (link).mouseDown (guitest::mouseAt (link, centre));
    static_cast<juce::Component&> (link).mouseUp (guitest::mouseAt (link, centre));

    EXPECT_EQ (openedTargets, juce::StringArray (makerWebPageAddress));
    EXPECT_EQ (toastText(), "Could not open the maker's web page in your web browser: xdg-open reported an error "
                            "(exit status 4).");
    EXPECT_TRUE (editor->toastLayer.isVisible());
    EXPECT_TRUE (editor->versionWindow.isVisible());
}

//==================================================================================================
// MIDI map files.

TEST_F (SettingsMenu, MidiMapFilesGoThroughTheChoosersAndQuietlyWork)
{
    open();
    // Teaches the map one controller, CC 7, so there is something to save and something for the
    // later load to replace.
    processor->midiMap.armLearn (processor->midiMap.indexOfParameterId ("ct_n75_tune_s"));
    processor->midiMap.handleController (7, 0, 0);

    // Save: the chooser starts at "My Mappings" in the map folder, warns before replacing.
    ASSERT_TRUE (choose ({ page (midiPage), saveMidiMappings }));
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Save MIDI Mappings");
    EXPECT_EQ (requests[0].initialFile, mapFile ("My Mappings.n75midi"));
    EXPECT_EQ (requests[0].pattern, "*.n75midi");
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_TRUE (MidiMapManager::getMapFolder().isDirectory());
    // The name is given without an extension; the saved file must have gained .n75midi.
    answerChooser (mapFile ("Mine"));
    EXPECT_TRUE (mapFile ("Mine.n75midi").existsAsFile());

    // A cancelled chooser changes nothing.
    ASSERT_TRUE (choose ({ page (midiPage), saveMidiMappings }));
    answerChooser ({});
    // The count of 1 is the file saved just before: the cancelled chooser added none.
    EXPECT_EQ (MidiMapManager::getMapFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Default, then clear it; the clear row is enabled only while the file is there.
    ASSERT_TRUE (choose ({ page (midiPage), setDefaultMidiMappings }));
    EXPECT_TRUE (MidiMapManager::getDefaultFile().existsAsFile());
    ASSERT_TRUE (choose ({ page (midiPage), clearDefaultMidiMappings }));
    EXPECT_FALSE (MidiMapManager::getDefaultFile().exists());

    // Load: the chosen map replaces the live one and becomes the Current file.
    writeMap ("Theirs.n75midi", "<map cc=\"20\" param=\"ct_n75_adjust_s\"/>");
    ASSERT_TRUE (choose ({ page (midiPage), loadMidiMappings }));
    // Two saves and this load make three requests. Setting and clearing the default ask for no
    // file.
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[2].title, "Load MIDI Mappings");
    EXPECT_EQ (requests[2].initialFile, MidiMapManager::getMapFolder());
    EXPECT_EQ (requests[2].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    answerChooser (mapFile ("Theirs.n75midi"));
    // Comparing the whole map shows that CC 7 is gone, so loading replaces the mappings and does
    // not merge them.
    EXPECT_EQ (ccIds(), (std::map<int, juce::String> { { 20, "ct_n75_adjust_s" } }));
    EXPECT_TRUE (MidiMapManager::getCurrentFile().loadFileAsString().contains ("ct_n75_adjust_s"));

    ASSERT_TRUE (choose ({ page (midiPage), loadMidiMappings }));
    answerChooser ({});
    EXPECT_EQ (ccIds(), (std::map<int, juce::String> { { 20, "ct_n75_adjust_s" } }));
    EXPECT_EQ (toastText(), "");
}

// Each failure shows its sentence; the live map and every file stay as they were.
TEST_F (SettingsMenu, MidiMapFileFailuresSaySoAndKeepEverything)
{
    open();
    processor->midiMap.armLearn (processor->midiMap.indexOfParameterId ("ct_n75_tune_s"));
    processor->midiMap.handleController (7, 0, 0);
    // Writes the Current file now, so that it is already part of the files compared below and
    // cannot appear halfway through.
    ASSERT_TRUE (processor->midiMap.saveCurrentIfChanged());

    const auto other = writeMap ("Other.n75midi", "<map cc=\"40\" param=\"ct_n75_pana_s\"/>");
    const auto foreign = mapFile ("Foreign.n75midi");
    // Text that cannot be parsed as XML, for the load that has to be refused.
    foreign.replaceWithText ("not xml at all");
    // Makes a default exist beforehand, so the last case can show that a failed write leaves it
    // alone.
    ASSERT_TRUE (choose ({ page (midiPage), setDefaultMidiMappings }));

    // Collects every file in the map folder as name and content. The list is sorted because the
    // order in which a folder is listed is not fixed.
    const auto snapshot = [&]
    {
        juce::StringArray texts;

        for (const auto& f : MidiMapManager::getMapFolder().findChildFiles (juce::File::findFiles, false))
            texts.add (f.getFileName() + "=" + f.loadFileAsString());

        texts.sort (false);
        return texts;
    };

    const auto filesBefore = snapshot();
    const auto mapBefore = ccIds();

    // In the second case the user picks "Other", but the extension turns it into Other.n75midi, a
    // file the chooser's overwrite warning did not mention. Saving is therefore refused. The two
    // full-disk cases must keep the earlier file.
    const struct
    {
        const char* name;
        int row;
        juce::File chosen;
        bool diskFull;
        const char* toast;
    } cases[] {
        { "not a map", loadMidiMappings, foreign, false,
          "\"Foreign.n75midi\" was not loaded. The file is not a MIDI map: it is not valid XML. Your MIDI mappings "
          "are unchanged." },
        { "unconfirmed name", saveMidiMappings, mapFile ("Other"), false,
          "Nothing was saved: \"Other.n75midi\" already exists and is not the file you chose. Choose "
          "\"Other.n75midi\" itself to replace it." },
        { "disk full", saveMidiMappings, other, true,
          "The MIDI mappings could not be saved to \"Other.n75midi\": the folder may be read-only or the disk full. "
          "Any earlier file of that name is unchanged." },
        { "default on a full disk", setDefaultMidiMappings, {}, true,
          "The MIDI mappings could not be set as the default: the file could not be written. The earlier default "
          "is unchanged." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearToast();
        std::optional<testsupport::FileSizeLimit> full;

        // The limit of 16 bytes is too small for a map file, so writing one fails partway. The
        // optional lets one loop run cases with and without it.
        if (c.diskFull)
            full.emplace (16);

        ASSERT_TRUE (choose ({ page (midiPage), c.row }));

        // Setting the default asks for no file, and answerChooser() would fail if no chooser were
        // waiting.
        if (pendingChoice)
            answerChooser (c.chosen);

        // Lifted before the checks, so that it covers nothing but the action itself.
        full.reset();
        EXPECT_EQ (toastText(), c.toast);
        EXPECT_EQ (snapshot(), filesBefore);
        EXPECT_EQ (ccIds(), mapBefore);
    }
}

//==================================================================================================
// Footswitch detection.

TEST_F (SettingsMenu, FootswitchDetectionListensThenTellsWhatItFound)
{
    open();
    // The processor must be prepared before playPedal() sends it a block; 512 is the block length
    // used there.
    processor->prepareToPlay (48000.0, 512);

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> pedal;
        const char* result;
        const char* rowAfter;
    };

    // The cases build on each other: the third expects the pedal found by the second, and the
    // fourth replaces it. A press followed by a release, 127 then 0, marks a momentary pedal,
    // while a single 127 without its 0 marks a latching one.
    const Case cases[] {
        { "nothing pressed", {}, "No footswitch detected. Try again.", "Detect Footswitch...  (not detected)" },
        { "two presses", { { 10, 127 }, { 100, 0 }, { 200, 127 }, { 300, 0 } }, "Footswitch detected: CC 64 (momentary)",
          "Detect Footswitch...  (now CC 64, momentary)" },
        { "then nothing: the pedal stays", {}, "No footswitch detected. Try again.",
          "Detect Footswitch...  (now CC 64, momentary)" },
        { "one press", { { 10, 127 } }, "Footswitch detected: CC 64 (latching)", "Detect Footswitch...  (now CC 64, latching)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        delayedCalls.clear();
        ASSERT_TRUE (choose ({ page (footswitchPage), footswitchDetect }));
        EXPECT_EQ (toastText(), "Press your footswitch now");
        ASSERT_EQ (delayedCalls.size(), 1u);
        EXPECT_EQ (delayedCalls[0].first, 2300);

        // The note stays while the plug-in listens; the answer then takes its place.
        runToastToHold();
        EXPECT_GE (editor->panel.toast.getTimerInterval (ToastMessage::holdTimerId), 2300);

        // The pedal has to be played between choosing the row, which starts the listening, and the
        // delayed call, which ends it and reports.
        playPedal (c.pedal);
        delayedCalls[0].second();
        EXPECT_EQ (toastText(), c.result);

        pageAt ({ page (footswitchPage) });
        EXPECT_NE (findRow (c.rowAfter), nullptr);
        // Closes the menu that pageAt() left open, so the next case starts as a user would, with
        // the gear key.
        menu().dismiss();
    }

    EXPECT_EQ (readFootswitchFile (getFootswitchFile()).cc, 64);

    // The window closed before the answer came: nothing happens.
    delayedCalls.clear();
    ASSERT_TRUE (choose ({ page (footswitchPage), footswitchDetect }));
    // The fixture still holds the delayed call after the editor is gone. Running it must not touch
    // the destroyed editor.
    editor.reset();
    delayedCalls.at (0).second();
    processor->releaseResources();
}

//==================================================================================================
// The default window size.

TEST_F (SettingsMenu, TheDefaultSizeOpensNewInstancesAtIt)
{
    auto& e = open();
    // The design ratio gives 900 * 372 / 1142 = 293.2, so 293 is the height that belongs to this
    // width.
    e.setSize (900, 293);

    // The Default preset is the loaded one: its recorded file time follows the rewrite.
    const auto defaultFile = getDefaultPresetFile();
    processor->setLoadedPreset (defaultFile.getFullPathName(), "Default");
    // An old file time, recorded by the second call below, makes the rewrite visible: the recorded
    // time can match the file afterwards only if it was updated with it.
    defaultFile.setLastModificationTime (juce::Time (2001, 1, 1, 0, 0));
    processor->setLoadedPreset (defaultFile.getFullPathName(), "Default");
    processor->panelRefreshPending.store (0);

    ASSERT_TRUE (choose ({ defaultSize }));
    // The width has to arrive in three places: the stored default read here, the running
    // instance's state, and the panel, which is asked to refresh.
    EXPECT_EQ (readDefaultWindowWidth(), 900);
    EXPECT_EQ ((int) processor->apvts.state.getProperty (PresetKeys::windowWidth), 900);
    EXPECT_EQ (processor->panelRefreshPending.load(), 1);
    EXPECT_EQ (processor->getLoadedPresetInfo().modTimeMs, platform::modificationTimeMs (defaultFile));
    EXPECT_EQ (toastText(), "");

    // A new instance (its state holds no width) opens at that size.
    editor.reset();
    // open() keeps a processor that is still there, so it is dropped to get a truly new instance.
    // The editor goes first because it refers to it.
    processor.reset();
    auto& fresh = open();
    EXPECT_EQ (fresh.getWidth(), 900);
    EXPECT_EQ (fresh.getHeight(), 293);
}

TEST_F (SettingsMenu, ADefaultSizeThatCannotBeStoredSaysSo)
{
    // Set before open() and larger than the window wanted below, so the display does not hold back
    // the 2400 pixels.
    userArea = { 0, 0, 3000, 2000 };
    auto& e = open();
    const auto defaultFile = getDefaultPresetFile();
    const auto before = defaultFile.loadFileAsString();

    // 2400 exceeds the limit of 2284, twice the design width, so the size is refused before
    // anything is written.
    e.setSize (2400, 782);
    ASSERT_TRUE (choose ({ defaultSize }));
    EXPECT_EQ (toastText(), "New instances open at most 2284 pixels wide, so this size was not saved as the default.");
    EXPECT_EQ (defaultFile.loadFileAsString(), before);

    clearToast();
    e.setSize (1000, 326);
    {
        // This width is allowed, so only the write can fail. The braces lift the limit again
        // before the file is read back.
        testsupport::FileSizeLimit full (16);
        ASSERT_TRUE (choose ({ defaultSize }));
    }
    EXPECT_EQ (toastText(), "The default size was not saved. Cannot write the Default to the bank. New instances keep "
                            "their old size.");
    // The old preset must survive in full, not cut short by the failed write.
    EXPECT_EQ (defaultFile.loadFileAsString(), before);
}
