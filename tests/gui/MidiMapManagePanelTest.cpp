#include "SettingsFixture.h"

#include "editor/MidiMapManagePanel.h"
#include "support/FileLimits.h"

#include <gtest/gtest.h>

// The MIDI mapping manager: on its own over an instance's map (search, sort, removal, clearing,
// the poll, layout and look), and inside the editor (opening, the file buttons, a map changed by
// another instance while it is open).

namespace
{
    using Panel = MidiMapManagePanel;

    struct MidiMapPanel : guitest::SettingsFixture
    {
        MidiMapPanel() { processor = std::make_unique<PluginProcessor>(); }

        MidiMapManager& map() { return processor->midiMap; }
        int index (const char* id) { return map().indexOfParameterId (id); }

        void placeCc (const char* id, int cc) { map().ccToParam[(size_t) cc] = index (id); }
        void placeNote (const char* id, int note) { map().noteToParam[(size_t) note] = index (id); }

        // A panel of the design size over the instance's map.
        Panel& makePanel()
        {
            panel = std::make_unique<Panel> (map());
            panel->setBounds (0, 0, 628, 300);
            return *panel;
        }

        // The rows as "key" texts: "CC 7", "N60".
        juce::StringArray rowKeys() const
        {
            juce::StringArray keys;

            for (const auto& row : panel->rows)
                keys.add (row.note < 0 ? "CC " + juce::String (row.cc) : "N" + juce::String (row.note));

            return keys;
        }

        void search (const juce::String& text)
        {
            panel->searchBox.setText (text, false);
            panel->searchBox.onTextChange();    // what the editor's posted change message runs
        }

        // A click on a cell of a row, as the table's row hears it.
        static void clickCell (Panel& p, int row, int columnId)
        {
            auto* rowComponent = p.table.getComponentForRowNumber (row);
            ASSERT_NE (rowComponent, nullptr) << row;
            const auto cell = p.table.getCellPosition (columnId, row, true);
            const auto event = guitest::mouseAt (*rowComponent, { cell.getCentreX(), rowComponent->getHeight() / 2 });
            rowComponent->mouseDown (event);
            rowComponent->mouseUp (event);
        }

        void pressCell (int row, int columnId) { clickCell (*panel, row, columnId); }

        // The header's sort column set as a click on it sets it, then the header's posted change
        // delivered to the table, as the message loop would.
        void sortBy (int columnId, bool forwards)
        {
            auto& header = panel->table.getHeader();
            header.setSortColumnId (columnId, forwards);
            panel->table.tableSortOrderChanged (&header);
        }

        void confirm() { panel->confirmOverlay.deleteButton.onClick(); }

        std::unique_ptr<Panel> panel;

        ~MidiMapPanel() override { panel.reset(); }
    };
}

//==================================================================================================
// On its own.

TEST_F (MidiMapPanel, SearchFindsControllersNotesNamesAndIdsInAnyCase)
{
    const std::pair<const char*, int> controllers[] { { "ct_n75_tune_s", 7 }, { "ct_n75_pana_s", 70 }, { "ct_n75_panb_s", 75 },
                                                     { "ct_n75_adjust_s", 79 }, { "ct_n75_lforate_s", 17 } };

    for (const auto& [id, cc] : controllers)
        placeCc (id, cc);

    placeNote ("ct_n75_hold_b", 60);
    placeNote ("ct_n75_mute_b", 48);
    placeNote ("ct_n75_reverse_b", 61);
    auto& p = makePanel();

    EXPECT_EQ (p.getEmptyTableText(), "");

    const struct { const char* query; const char* rows; } cases[] {
        { "cc#7", "CC 7,CC 70,CC 75,CC 79" },
        { "note c", "N48,N60,N61" },          // C3, C4 and C#4
        { "note c4", "N60" },
        { "TUNE", "CC 7" },
        { "ct_n75_MUTE", "N48" },
        { "   ", "CC 7,CC 17,CC 70,CC 75,CC 79,N48,N60,N61" },    // white space is no search
        { "", "CC 7,CC 17,CC 70,CC 75,CC 79,N48,N60,N61" },
        { "zzz", "" },
    };

    for (const auto& c : cases)
    {
        search (c.query);
        EXPECT_EQ (rowKeys().joinIntoString (","), c.rows) << c.query;
        EXPECT_EQ (p.getNumRows(), p.rows.size());
    }

    EXPECT_EQ (p.getEmptyTableText(), "No mappings match your search.");
    map().clearAll();
    search ("");
    EXPECT_EQ (p.getEmptyTableText(), "No MIDI mappings yet -- use the MIDI Learn button in the header.");
}

TEST_F (MidiMapPanel, SortsByMappingOrByNameWithTheKeyBreakingTies)
{
    // Mute on a controller and a note (equal names), Pan A, Repeat Hold, Tune.
    placeCc ("ct_n75_mute_b", 30);
    placeNote ("ct_n75_mute_b", 70);
    placeNote ("ct_n75_hold_b", 40);
    placeCc ("ct_n75_pana_s", 5);
    placeCc ("ct_n75_tune_s", 9);
    makePanel();

    EXPECT_EQ (rowKeys().joinIntoString (","), "CC 5,CC 9,CC 30,N40,N70");     // by key, CC rows first

    const struct { int column; bool forwards; const char* rows; } cases[] {
        { Panel::parameterColumn, true, "CC 30,N70,CC 5,N40,CC 9" },
        { Panel::parameterColumn, false, "CC 9,N40,CC 5,N70,CC 30" },    // equal names: the note first
        { Panel::mappingColumn, false, "N70,N40,CC 30,CC 9,CC 5" },
        { Panel::channelColumn, true, "N70,N40,CC 30,CC 9,CC 5" },      // not sortable: the order stays
        { Panel::clearColumn, true, "N70,N40,CC 30,CC 9,CC 5" },
    };

    for (const auto& c : cases)
    {
        sortBy (c.column, c.forwards);
        EXPECT_EQ (rowKeys().joinIntoString (","), c.rows) << c.column << " " << c.forwards;
    }
}

// A removal takes only the mapping clicked; the parameter's mapping on the other table stays.
TEST_F (MidiMapPanel, RemovingARowTakesOnlyThatMapping)
{
    placeCc ("ct_n75_mute_b", 5);
    placeNote ("ct_n75_mute_b", 70);
    placeNote ("ct_n75_pitch_s", 40);      // it plays 28..52
    auto& p = makePanel();
    ASSERT_EQ (rowKeys().joinIntoString (","), "CC 5,N40,N70");

    const struct { int row, column; juce::String text; } cells[] {
        { 0, Panel::parameterColumn, "Mute" },     { 0, Panel::mappingColumn, "CC 5" },
        { 1, Panel::mappingColumn, juce::String::fromUTF8 ("E2 \xc2\xb1" "12") },   // the pitch plays a range
        { 2, Panel::mappingColumn, "Note A#4" },  { 2, Panel::channelColumn, "Any" },
        { 2, Panel::modeColumn, "Absolute" },      { 2, Panel::clearColumn, "Clear" },
        { 3, Panel::parameterColumn, "" },         { 0, 6, "" },
    };

    for (const auto& c : cells)
        EXPECT_EQ (p.getCellText (c.row, c.column), c.text) << c.row << " " << c.column;

    // Other columns do nothing.
    for (const int column : { Panel::parameterColumn, Panel::mappingColumn, Panel::channelColumn, Panel::modeColumn })
        pressCell (0, column);

    EXPECT_FALSE (p.confirmOverlay.isVisible());
    p.cellClicked (7, Panel::clearColumn, guitest::mouseAt (p, {}));    // no such row
    EXPECT_FALSE (p.confirmOverlay.isVisible());

    pressCell (0, Panel::clearColumn);
    ASSERT_TRUE (p.confirmOverlay.isVisible());
    EXPECT_EQ (p.confirmOverlay.message, "Remove this MIDI mapping?\n\nMute      CC 5");
    p.confirmOverlay.cancelButton.onClick();
    EXPECT_FALSE (p.confirmOverlay.isVisible());
    EXPECT_EQ (rowKeys().joinIntoString (","), "CC 5,N40,N70");

    pressCell (0, Panel::clearColumn);
    confirm();
    EXPECT_FALSE (p.confirmOverlay.isVisible());
    EXPECT_EQ (rowKeys().joinIntoString (","), "N40,N70");
    EXPECT_EQ (map().noteToParam[70].load(), index ("ct_n75_mute_b"));
    EXPECT_FALSE (map().dirty.load());      // saved at once
    EXPECT_FALSE (MidiMapManager::getCurrentFile().loadFileAsString().contains ("cc=\"5\""));

    // The pitch row plays a range, but its question names its note.
    pressCell (0, Panel::clearColumn);
    EXPECT_EQ (p.confirmOverlay.message, "Remove this MIDI mapping?\n\nPitch Slider      Note E2");
    confirm();
    EXPECT_EQ (rowKeys().joinIntoString (","), "N70");
}

TEST_F (MidiMapPanel, ClearAllAsksWithTheWholeCountAndClearsEverything)
{
    auto& p = makePanel();
    p.clearAllButton.onClick();
    EXPECT_FALSE (p.confirmOverlay.isVisible());    // nothing to clear, nothing asked

    placeCc ("ct_n75_tune_s", 7);
    placeCc ("ct_n75_pana_s", 8);
    placeCc ("ct_n75_panb_s", 9);
    placeNote ("ct_n75_hold_b", 40);
    placeNote ("ct_n75_mute_b", 41);
    search ("tune");
    ASSERT_EQ (p.rows.size(), 1u);

    p.clearAllButton.onClick();
    ASSERT_TRUE (p.confirmOverlay.isVisible());
    EXPECT_EQ (p.confirmOverlay.message, "Remove ALL 5 MIDI mappings?");
    confirm();
    EXPECT_TRUE (map().getCcMappings().empty());
    EXPECT_TRUE (map().getNoteMappings().empty());
    EXPECT_TRUE (MidiMapManager::getCurrentFile().existsAsFile());
    EXPECT_FALSE (map().dirty.load());
}

// Changes made elsewhere (a learn on the audio thread) show at the next poll, also while hidden.
TEST_F (MidiMapPanel, TheTableFollowsTheMapThroughItsSignature)
{
    auto& p = makePanel();
    p.setVisible (false);
    const auto empty = p.computeSignature();

    map().armLearn (index ("ct_n75_tune_s"));
    map().handleController (7, 64, 0);
    EXPECT_TRUE (p.rows.empty());
    EXPECT_NE (p.computeSignature(), empty);
    p.timerCallback();
    EXPECT_EQ (rowKeys().joinIntoString (","), "CC 7");
    EXPECT_EQ (p.lastSignature, p.computeSignature());
    EXPECT_TRUE (p.isTimerRunning());

    // The hash of a full map wraps around (it is unsigned, so this is defined) and matches its rule.
    for (int cc = 0; cc < 120; ++cc)
        map().ccToParam[(size_t) cc] = cc % map().getNumParameters();

    std::uint64_t expected = 1;

    for (const auto& [cc, param] : map().getCcMappings())
        expected = expected * 131u + (std::uint64_t) (cc * 1000 + param + 1);

    EXPECT_EQ (p.computeSignature(), expected);
}

TEST_F (MidiMapPanel, LayoutAtDesignSizeAndAtHalfHeight)
{
    auto& p = makePanel();

    const struct
    {
        int w, h;
        juce::Rectangle<int> title, search, clearAll, close, box;
    } cases[] {
        // m = 14, titleH = 26, searchH = 21, buttonH = 26, gap = 6; S = 5, bw = 116
        { 628, 300, { 14, 14, 600, 26 }, { 14, 46, 600, 21 }, { 14, 260, 116, 26 }, { 498, 260, 116, 26 },
          { 119, 80, 389, 140 } },       // the box's height minimum of 140 holds
        // s = 0.5: m = 7, titleH = 13, searchH = 10, buttonH = 13, gap = 3; S = 3, bw = 57, Close 3 wider
        { 314, 150, { 7, 7, 300, 13 }, { 7, 23, 300, 10 }, { 7, 130, 57, 13 }, { 247, 130, 60, 13 },
          { 59, 40, 195, 70 } },
    };

    for (const auto& c : cases)
    {
        p.setSize (c.w, c.h);
        EXPECT_EQ (p.titleLabel.getBounds(), c.title) << c.w;
        EXPECT_EQ (p.searchBox.getBounds(), c.search) << c.w;
        EXPECT_EQ (p.clearAllButton.getBounds(), c.clearAll) << c.w;
        EXPECT_EQ (p.closeButton.getBounds(), c.close) << c.w;
        EXPECT_LE (p.closeButton.getWidth() - p.clearAllButton.getWidth(), 4);
        EXPECT_EQ (p.confirmOverlay.getBounds(), p.getLocalBounds());
        EXPECT_EQ (p.confirmOverlay.getBoxBounds(), c.box) << c.w;

        // The columns fill the table's inner width.
        const auto& header = p.table.getHeader();
        const int inner = p.table.getWidth() - 2;
        EXPECT_EQ (header.getColumnWidth (Panel::mappingColumn), (int) (inner * 0.14));
        EXPECT_EQ (header.getColumnWidth (Panel::modeColumn), (int) (inner * 0.16));
        EXPECT_EQ (header.getTotalWidth(), inner) << c.w;
    }

    EXPECT_EQ (p.minColumnWidth, 63);     // 120 x 298 / 570, rounded: the columns were made anew
}

TEST_F (MidiMapPanel, PaintsItsFaceStripesAndTheQuestionBox)
{
    for (int cc = 2; cc < 6; ++cc)
        placeCc (cc % 2 ? "ct_n75_tune_s" : "ct_n75_pana_s", cc);
    auto& p = makePanel();
    p.setVisible (true);

    const auto image = guitest::snapshot (p);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (5, 150), juce::Colour (0xff202225)));       // face, margin
    const auto table = p.table.getBounds();
    const int rowH = p.table.getRowHeight();
    const int y0 = table.getY() + p.table.getHeaderHeight() + 1;
    const int x = table.getRight() - 8;
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (x, y0 + rowH / 2), juce::Colour (0xff202225)));          // row 0
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (x, y0 + rowH + rowH / 2),
                                      juce::Colour (0xff202225).overlaidWith (juce::Colour (0x662b2e33)))); // row 1

    p.clearAllButton.onClick();
    const auto asked = guitest::snapshot (p);
    const auto box = p.confirmOverlay.getBoxBounds();
    EXPECT_TRUE (guitest::colourNear (asked.getPixelAt (box.getX() + 10, box.getCentreY()), juce::Colour (0xff202225)));
    EXPECT_TRUE (guitest::colourNear (asked.getPixelAt (5, 150),
                                      juce::Colour (0xff202225).overlaidWith (juce::Colour (0x8c000000))));
    EXPECT_TRUE (guitest::colourNear (asked.getPixelAt (p.confirmOverlay.deleteButton.getBounds().getX() + 3,
                                                        p.confirmOverlay.deleteButton.getBounds().getCentreY()),
                                      juce::Colour (0xffe05050), 40));
}

//==================================================================================================
// Inside the editor.

TEST_F (MidiMapPanel, TheEditorMakesItOnceAndItsButtonsReachTheFiles)
{
    auto& e = open();
    ASSERT_TRUE (choose ({ -102, settingsmenu::manageMidiMappings }));
    auto* made = e.midiMapPanel.get();
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->isVisible());
    EXPECT_EQ (made->getBounds(), e.getMidiMapPanelBounds());
    EXPECT_FALSE (e.panel.isVisible());
    EXPECT_TRUE (e.isInfoOverlayOpen());
    EXPECT_FALSE (made->closeButton.getWantsKeyboardFocus());

    e.setSize (2284, 744);
    EXPECT_EQ (made->getBounds(), e.getMidiMapPanelBounds());

    // Load... and Save... open the choosers; Set As Default writes quietly.
    made->loadButton.onClick();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Load MIDI Mappings");
    answerChooser ({});
    made->saveButton.onClick();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].title, "Save MIDI Mappings");
    answerChooser ({});
    made->setDefaultButton.onClick();
    EXPECT_TRUE (MidiMapManager::getDefaultFile().existsAsFile());
    EXPECT_EQ (toastText(), "");

    // A failure shows over the manager while the panel is hidden.
    const auto before = MidiMapManager::getDefaultFile().loadFileAsString();
    {
        testsupport::FileSizeLimit full (16);
        made->setDefaultButton.onClick();
    }
    EXPECT_EQ (toastText(), "The MIDI mappings could not be set as the default: the file could not be written. The "
                            "earlier default is unchanged.");
    EXPECT_EQ (e.panel.toast.getParentComponent(), &e.toastLayer);
    EXPECT_TRUE (e.toastLayer.isVisible());
    EXPECT_EQ (e.toastLayer.getTransform(), e.panel.getTransform());
    EXPECT_EQ (MidiMapManager::getDefaultFile().loadFileAsString(), before);
    bool self = true, children = true;
    e.toastLayer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    made->closeButton.onClick();
    EXPECT_FALSE (made->isVisible());
    EXPECT_TRUE (e.panel.isVisible());

    ASSERT_TRUE (choose ({ -102, settingsmenu::manageMidiMappings }));
    EXPECT_EQ (e.midiMapPanel.get(), made);
    EXPECT_TRUE (made->isVisible());
}

// Another instance writes the shared Current file while the manager is open: removing a row merges
// with it, so that instance's mapping survives and shows, and the removal reaches the file.
TEST_F (MidiMapPanel, AMapChangedByAnotherInstanceMergesWhenARowIsRemoved)
{
    auto& e = open();
    placeCc ("ct_n75_tune_s", 7);
    placeCc ("ct_n75_pana_s", 8);
    map().dirty = true;
    ASSERT_TRUE (map().saveCurrentIfChanged());

    ASSERT_TRUE (choose ({ -102, settingsmenu::manageMidiMappings }));
    auto& p = *e.midiMapPanel;
    ASSERT_EQ (p.rows.size(), 2u);

    {
        PluginProcessor other;      // started from the same Current file
        auto& theirs = other.midiMap;
        theirs.armLearn (theirs.indexOfParameterId ("ct_n75_adjust_s"));
        theirs.handleController (10, 0, 0);
        ASSERT_TRUE (theirs.saveCurrentIfChanged());
    }

    clickCell (p, 1, Panel::clearColumn);    // row 1 is CC 8
    ASSERT_TRUE (p.confirmOverlay.isVisible());
    p.confirmOverlay.deleteButton.onClick();

    juce::StringArray shown;

    for (const auto& row : p.rows)
        shown.add ("CC " + juce::String (row.cc) + " " + row.parameterTag);

    EXPECT_EQ (shown, juce::StringArray ({ "CC 7 ct_n75_tune_s", "CC 10 ct_n75_adjust_s" }));

    const auto current = MidiMapManager::getCurrentFile().loadFileAsString();
    EXPECT_TRUE (current.contains ("cc=\"10\""));
    EXPECT_TRUE (current.contains ("cc=\"7\""));
    EXPECT_FALSE (current.contains ("cc=\"8\""));
}
