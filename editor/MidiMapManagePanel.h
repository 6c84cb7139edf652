#pragma once

#include "processor/MidiMapManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

//==================================================================================================
// The "MIDI Mappings" overlay: a searchable, sortable table of every controller and note mapping
// of the instance's MIDI map, a per-row removal and a clear-all behind a confirmation box, and
// buttons to load, save and set the default map file. The editor creates it on first use, places
// it, hides its other children while it shows, and fills the hooks.
//
// It edits the model directly and notices changes made elsewhere (MIDI learn on the audio thread,
// the main panel, a file load) by polling a signature of the mappings every 500 ms, also while it
// is hidden. Message thread only.
class MidiMapManagePanel : public juce::Component,
                           public juce::TableListBoxModel,
                           public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 500;

    enum ColumnId
    {
        parameterColumn = 1,
        mappingColumn,
        channelColumn,
        modeColumn,
        clearColumn
    };

    // One mapping as the table shows it.
    struct Row
    {
        int cc = 0;                     // the controller; 1000 + the note for a note row (the sort key)
        int note = -1;                  // -1 for a controller row
        int parameterIndex = -1;
        juce::String parameterName;
        juce::String parameterTag;      // the parameter's ID
    };

    // The look of the seven buttons: JUCE's version-4 look with a text height of 0.42 x the button's.
    class PanelLAF : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    // The question box over the whole panel; nothing behind it takes a click while it shows.
    class ConfirmOverlay : public juce::Component
    {
    public:
        ConfirmOverlay();
        ~ConfirmOverlay() override;

        // The box in the overlay's coordinates.
        juce::Rectangle<int> getBoxBounds() const;

        // Where the question is drawn inside the box.
        juce::Rectangle<int> getTextBounds() const;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::String message;
        std::function<void()> onConfirm;
        std::function<void()> onCancel;
        juce::TextButton deleteButton { "Delete" };
        juce::TextButton cancelButton { "Cancel" };
    };

    explicit MidiMapManagePanel (MidiMapManager& model);
    ~MidiMapManagePanel() override;

    // Rebuilds, filters and sorts the rows from the model and refreshes the table; the editor calls
    // it before it shows the panel.
    void rebuildRows();

    // A hash of the model's mapping lists (unsigned, so it wraps without fault).
    std::uint64_t computeSignature() const;

    bool compareRows (const Row& a, const Row& b) const;

    // The text of a cell; empty for a row or column that does not exist.
    juce::String getCellText (int rowNumber, int columnId) const;

    // What the empty table says: empty while there are rows.
    juce::String getEmptyTableText() const;
    void showConfirm (const juce::String& question, std::function<void()> action);
    void confirmClearAll();
    void createColumns (float scale);
    void updateColumnWidths();
    void styleButton (juce::TextButton& button, std::function<void()> action);

    //==============================================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    void timerCallback() override;

    //==============================================================================================
    // Hooks the editor fills; an empty hook does nothing.
    std::function<void()> onLoad;
    std::function<void()> onSave;
    std::function<void()> onClose;

    // A removal, a clear-all or "Set As Default" that could not be written: the sentence to show.
    std::function<void (const juce::String&)> onProblem;

    int minColumnWidth = 0;     // the "Parameter" column's minimum when the columns were made
    MidiMapManager& model;
    PanelLAF laf;
    juce::TableListBox table;
    juce::TextEditor searchBox;
    juce::Label titleLabel;
    juce::TextButton clearAllButton { "Clear All" };
    juce::TextButton loadButton { "Load..." };
    juce::TextButton saveButton { "Save..." };
    juce::TextButton setDefaultButton { "Set As Default" };
    juce::TextButton closeButton { "Close" };
    ConfirmOverlay confirmOverlay;
    std::vector<Row> rows;
    int sortColumnId = mappingColumn;
    bool sortForwards = true;
    std::uint64_t lastSignature = 0;

private:
    const Row* getRow (int rowNumber) const;
    bool matches (const Row& row, const juce::String& foldedQuery) const;
    void report (const juce::String& problem);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMapManagePanel)
};
