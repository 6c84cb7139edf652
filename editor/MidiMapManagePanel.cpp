/*
 * Turns the model's controller and note mappings into table rows and sends removals back to the
 * model. rebuildRows fills the rows: the constructor, search edits, a new sort order, a confirmed
 * question and a changed signature on a timer tick lead there, and the cell methods work from what
 * it left. Removals go through showConfirm, which keeps the action until Delete is clicked, then
 * runs it, hides the box and rebuilds. Layout and text sizes follow the panel's size, with
 * minimums that shrink below a height of 300.
 */
#include "editor/MidiMapManagePanel.h"

#include "windowkit/FontCompat.h"
#include "processor/MidiMapFileActions.h"
#include "storage/TextCompare.h"

#include <algorithm>

namespace
{
    namespace colours
    {
        const juce::Colour face { 0xff202225 };
        const juce::Colour edge { 0xff2b2e33 };            // outlines, fields, buttons, row stripes
        const juce::Colour text { 0xffe6e6e6 };
        const juce::Colour muted { 0xff8a8f98 };           // hint, fixed cells, empty-table text
        const juce::Colour mapping { 0xff34c6eb };         // "MIDI CC" cells, question box outline
        const juce::Colour danger { 0xffe05050 };          // "Clear" cells, "Delete"
        const juce::Colour shade { 0x8c000000 };
        const juce::Colour stripe { 0x662b2e33 };
    }

    const char* const searchHint = "Search parameter, tag or CC...";
    const char* const noMatchText = "No mappings match your search.";
    const char* const noMappingsText = "No MIDI mappings yet -- use the MIDI Learn button in the header.";

    // JUCE rounds a half to the even neighbour: 10.5 gives 10, 11.5 gives 12.
    int roundHalfEven (double x) { return juce::roundToInt (x); }

    // thousandths / 1000 of size, exact where the decimal is (0.07 x 150 is 10.5, not a hair above).
    double share (int thousandths, double size) { return (double) thousandths * size / 1000.0; }

    // The "MIDI CC" cell of a row; the pitch parameter plays a range of notes around its own.
    juce::String mappingCellText (const MidiMapManagePanel::Row& row, bool isPitch)
    {
        // A negative note marks a controller row; row.cc can't tell, since a note row carries 1000
        // + the note there.
        if (row.note < 0)
            return "CC " + juce::String (row.cc);

        if (isPitch)
            return midiNoteName (row.note) + juce::String::fromUTF8 (" \xc2\xb1") + "12";

        return "Note " + midiNoteName (std::min (row.note, 127));
    }

    // What a removal question names: the pitch parameter's note too, without its range.
    juce::String mappingName (const MidiMapManagePanel::Row& row)
    {
        return row.note < 0 ? "CC " + juce::String (row.cc) : "Note " + midiNoteName (std::min (row.note, 127));
    }

    void drawCellText (juce::Graphics& g, const juce::String& text, juce::Colour colour, float height, bool bold,
                       int width, int rowHeight, bool ellipsis)
    {
        g.setColour (colour);
        g.setFont (fontcompat::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
        // 6 pixels stay free on both sides, so an 80 wide cell has 68 for text; a cell under 12
        // wide gets an empty box, not a negative one.
        g.drawText (text, juce::Rectangle<int> (6, 0, std::max (0, width - 12), std::max (0, rowHeight)),
                    juce::Justification::centredLeft, ellipsis);
    }
}

//==================================================================================================
juce::Font MidiMapManagePanel::PanelLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return fontcompat::FontOptions (0.42f * (float) buttonHeight);
}

//==================================================================================================
MidiMapManagePanel::ConfirmOverlay::ConfirmOverlay()
{
    deleteButton.onClick = [this]
    {
        if (onConfirm)
            onConfirm();
    };

    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };

    addAndMakeVisible (cancelButton);
    addAndMakeVisible (deleteButton);
}

MidiMapManagePanel::ConfirmOverlay::~ConfirmOverlay() = default;

juce::Rectangle<int> MidiMapManagePanel::ConfirmOverlay::getBoxBounds() const
{
    // 62 % of the width and 45 % of the height, held between a minimum and the overlay less 24
    // pixels. At 600 x 400 the box is 372 x 180 at (114, 110). The outer max keeps the upper bound
    // from falling under the minimum in a small overlay, where the minimum wins.
    const int W = getWidth(), H = getHeight();
    const double s = std::min (1.0, H / 300.0);

    const auto fit = [] (int size, int minimum, int maximum) { return size < minimum ? minimum : std::min (size, maximum); };
    const int minW = roundHalfEven (260.0 * s), minH = roundHalfEven (140.0 * s);
    const int w = fit (roundHalfEven (share (620, W)), minW, std::max (minW, W - roundHalfEven (24.0 * s)));
    const int h = fit (roundHalfEven (share (450, H)), minH, std::max (minH, H - roundHalfEven (24.0 * s)));
    return { (W - w) / 2, (H - h) / 2, w, h };
}

juce::Rectangle<int> MidiMapManagePanel::ConfirmOverlay::getTextBounds() const
{
    // The margin is 5 % of the box's width, at top and bottom too, and another 34 % of the height
    // is kept clear for the buttons. A box 372 x 180 has 142.8 inside the margins and 81.6 for the
    // text. Taking off at most t keeps the height from going negative.
    const auto box = getBoxBounds().toFloat();
    const float bw = box.getWidth(), bh = box.getHeight();
    const float t = std::max (0.0f, bh - 0.1f * bw);
    return juce::Rectangle<float> (box.getX() + 0.05f * bw, box.getY() + 0.05f * bw, std::max (0.0f, 0.9f * bw),
                                   t - std::min (t, 0.34f * bh))
        .toNearestIntEdges();
}

void MidiMapManagePanel::ConfirmOverlay::paint (juce::Graphics& g)
{
    g.fillAll (colours::shade);

    const auto box = getBoxBounds().toFloat();
    g.setColour (colours::face);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (colours::mapping);
    g.drawRoundedRectangle (box, 8.0f, 1.5f);

    const float s = std::min (1.0f, (float) getHeight() / 300.0f);
    g.setColour (colours::text);
    g.setFont (fontcompat::FontOptions (std::max (0.11f * box.getHeight(), 14.0f * s)));
    g.drawFittedText (message, getTextBounds(), juce::Justification::centred, 4);
}

void MidiMapManagePanel::ConfirmOverlay::resized()
{
    // The buttons share a strip at the bottom, 30 % of the box's height. In a box of 372 x 180 it
    // is 54 high; pad is 19, v is 6 and bgap is 11, so 334 pixels hold Cancel with 161, the gap
    // and Delete with 162, both 42 high.
    const auto box = getBoxBounds();
    const int bw = box.getWidth(), bh = box.getHeight();
    const int pad = roundHalfEven (share (50, bw));
    const int iw = std::max (0, bw - 2 * pad);
    const int stripH = std::min (bh, roundHalfEven (share (300, bh)));
    const int v = roundHalfEven (share (50, bh - stripH));
    const int y = box.getBottom() - stripH + v;
    const int h = std::max (0, stripH - 2 * v);
    const int bgap = std::max (roundHalfEven (6.0 * std::min (1.0, getHeight() / 300.0)), roundHalfEven (share (30, bw)));
    const int half = std::min (iw, (iw - bgap) / 2);
    // The gap takes no more than what half leaves, so Delete's width can't go below zero.
    const int between = std::min (iw - half, bgap);

    cancelButton.setBounds (box.getX() + pad, y, half, h);
    deleteButton.setBounds (box.getX() + pad + half + between, y, iw - half - between, h);
}

//==================================================================================================
MidiMapManagePanel::MidiMapManagePanel (MidiMapManager& mapModel) : model (mapModel)
{
    titleLabel.setText ("MIDI Mappings", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, colours::text);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    searchBox.setMultiLine (false);
    searchBox.setTextToShowWhenEmpty (searchHint, colours::muted);
    searchBox.setColour (juce::TextEditor::backgroundColourId, colours::edge);
    searchBox.setColour (juce::TextEditor::textColourId, colours::text);
    searchBox.onTextChange = [this] { rebuildRows(); };
    addAndMakeVisible (searchBox);

    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, colours::face);
    table.setColour (juce::ListBox::outlineColourId, colours::edge);
    table.setOutlineThickness (1);
    table.getHeader().setColour (juce::TableHeaderComponent::backgroundColourId, colours::edge);
    table.getHeader().setColour (juce::TableHeaderComponent::textColourId, colours::text);
    table.getHeader().setColour (juce::TableHeaderComponent::outlineColourId, colours::face);
    table.setHeaderHeight (26);
    table.setRowHeight (26);
    createColumns (1.0f);
    addAndMakeVisible (table);

    styleButton (clearAllButton, [this] { confirmClearAll(); });
    styleButton (loadButton, [this] { if (onLoad) onLoad(); });
    styleButton (saveButton, [this] { if (onSave) onSave(); });
    styleButton (setDefaultButton, [this] { report (saveMidiMapAsDefault (model)); });
    styleButton (closeButton, [this] { if (onClose) onClose(); });

    for (auto* button : { &confirmOverlay.deleteButton, &confirmOverlay.cancelButton })
        button->setLookAndFeel (&laf);

    confirmOverlay.deleteButton.setColour (juce::TextButton::buttonColourId, colours::danger);
    confirmOverlay.cancelButton.setColour (juce::TextButton::buttonColourId, colours::edge);

    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
    {
        confirmOverlay.deleteButton.setColour (id, juce::Colours::white);
        confirmOverlay.cancelButton.setColour (id, colours::text);
    }

    confirmOverlay.onCancel = [this] { confirmOverlay.setVisible (false); };
    addChildComponent (confirmOverlay);

    rebuildRows();
    startTimer (refreshIntervalMs);
}

MidiMapManagePanel::~MidiMapManagePanel()
{
    // The timer and the table call back into this object, so both are cut off before the members
    // go.
    stopTimer();
    table.setModel (nullptr);

    // JUCE wants no component to point to a LookAndFeel that is being deleted; letting go of laf
    // here makes that independent of the order of the members.
    for (auto* button : { &clearAllButton, &loadButton, &saveButton, &setDefaultButton, &closeButton,
                          &confirmOverlay.deleteButton, &confirmOverlay.cancelButton })
        button->setLookAndFeel (nullptr);
}

void MidiMapManagePanel::styleButton (juce::TextButton& button, std::function<void()> action)
{
    button.setLookAndFeel (&laf);
    button.setColour (juce::TextButton::buttonColourId, colours::edge);
    button.setColour (juce::TextButton::textColourOffId, colours::text);
    button.setColour (juce::TextButton::textColourOnId, colours::text);
    button.onClick = std::move (action);
    addAndMakeVisible (button);
}

void MidiMapManagePanel::report (const juce::String& problem)
{
    // An empty string counts as success and shows nothing.
    if (problem.isNotEmpty() && onProblem)
        onProblem (problem);
}

//==================================================================================================
// Rows.

std::uint64_t MidiMapManagePanel::computeSignature() const
{
    // What came before is multiplied at each step, so order counts as well as content. One mapping
    // of CC 7 to parameter 12 gives 131 + 7013 = 7144; the same numbers as a note give 137 + 7019
    // = 7156, so a move between the lists shows too.
    std::uint64_t h = 1;

    for (const auto& [cc, p] : model.getCcMappings())
        h = h * 131u + (std::uint64_t) (cc * 1000 + p + 1);

    for (const auto& [note, p] : model.getNoteMappings())
        h = h * 137u + (std::uint64_t) (note * 1000 + p + 7);

    return h;
}

bool MidiMapManagePanel::matches (const Row& row, const juce::String& foldedQuery) const
{
    if (foldedQuery.isEmpty())
        return true;

    // The number is offered as "cc7" and "cc#7", so both spellings find it; a part is enough, so
    // "cc7" also finds CC 70 to 79. The caller must pass the query folded, as the text is folded
    // below.
    const auto text = row.note < 0
                        ? row.parameterName + " " + row.parameterTag + " cc" + juce::String (row.cc) + " cc#"
                              + juce::String (row.cc)
                        : row.parameterName + " " + row.parameterTag + " note " + midiNoteName (row.note);

    return platform::foldCase (text).contains (foldedQuery);
}

void MidiMapManagePanel::rebuildRows()
{
    // Taken before the mappings are read: a change that slips in between leaves the signature old,
    // and the next tick rebuilds again. Taken afterwards, it could cover a change the rows lack.
    lastSignature = computeSignature();
    rows.clear();

    const auto query = platform::foldCase (searchBox.getText().trim());

    const auto add = [&] (int key, int note, int p)
    {
        Row row { key, note, p, model.getParameterName (p), model.getParameterId (p) };

        if (matches (row, query))
            rows.push_back (std::move (row));
    };

    for (const auto& [cc, p] : model.getCcMappings())
        add (cc, -1, p);

    // The 1000 puts note rows after controller rows, whose numbers stay below it, when sorting by
    // the mapping: note 60 gets the key 1060.
    for (const auto& [note, p] : model.getNoteMappings())
        add (1000 + note, note, p);

    std::sort (rows.begin(), rows.end(), [this] (const Row& a, const Row& b) { return compareRows (a, b); });
    // The table must hear of the new row count before it paints. The repaint covers the text for
    // an empty table, which the panel draws itself.
    table.updateContent();
    repaint();
}

bool MidiMapManagePanel::compareRows (const Row& a, const Row& b) const
{
    // Equal names fall back to the key. A parameter on CC 7 and note 60 has keys 7 and 1060, so
    // its controller row comes first forwards and last backwards.
    int d = sortColumnId == parameterColumn ? platform::compareNatural (a.parameterName, b.parameterName)
                                            : a.cc - b.cc;

    if (d == 0)
        d = a.cc - b.cc;

    // Strict both ways: std::sort needs false for equal rows, so backwards is d > 0 and not the
    // negation of d < 0.
    return sortForwards ? d < 0 : d > 0;
}

const MidiMapManagePanel::Row* MidiMapManagePanel::getRow (int rowNumber) const
{
    // The pointer goes into rows and is valid until the next rebuildRows; a row number the table
    // still holds from a longer list gives null.
    return rowNumber >= 0 && rowNumber < (int) rows.size() ? &rows[(size_t) rowNumber] : nullptr;
}

void MidiMapManagePanel::timerCallback()
{
    if (computeSignature() != lastSignature)
        rebuildRows();
}

//==================================================================================================
// Actions.

void MidiMapManagePanel::showConfirm (const juce::String& question, std::function<void()> action)
{
    confirmOverlay.message = question;
    // The action comes first, so the rebuild shows its result at once instead of up to 500 ms
    // later. The lambda replaces that of an earlier question.
    confirmOverlay.onConfirm = [this, action = std::move (action)]
    {
        action();
        confirmOverlay.setVisible (false);
        rebuildRows();
    };

    confirmOverlay.setVisible (true);
    confirmOverlay.toFront (true);
    confirmOverlay.resized();
    confirmOverlay.repaint();
}

void MidiMapManagePanel::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    const auto* row = getRow (rowNumber);

    if (row == nullptr || columnId != clearColumn)
        return;

    // Only the clicked mapping goes: the parameter's mapping on the other table stays. The row is
    // copied, since the table may be rebuilt while the question is open.
    showConfirm ("Remove this MIDI mapping?\n\n" + row->parameterName + "      " + mappingName (*row),
                 [this, removed = *row]
                 {
                     if (removed.note < 0)
                         model.removeCcMapping (removed.cc, removed.parameterIndex);
                     else
                         model.removeNoteMapping (removed.note, removed.parameterIndex);

                     // The removal is already in the model here, and nothing below takes it back
                     // when the flush reports a problem.
                     report (flushEditedMidiMap (model));
                 });
}

void MidiMapManagePanel::confirmClearAll()
{
    // Counts the model, not the rows: with a search showing 3 of 12 mappings, the question still
    // says 12.
    const auto count = model.getCcMappings().size() + model.getNoteMappings().size();

    if (count == 0)
        return;

    showConfirm ("Remove ALL " + juce::String ((int) count) + " MIDI mappings?",
                 [this]
                 {
                     model.clearAllAndMarkDirty();
                     report (flushEditedMidiMap (model));
                 });
}

void MidiMapManagePanel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (newSortColumnId != parameterColumn && newSortColumnId != mappingColumn)
        return;

    sortColumnId = newSortColumnId;
    sortForwards = isForwards;
    rebuildRows();
}

//==================================================================================================
// Columns and layout.

void MidiMapManagePanel::createColumns (float scale)
{
    // Makes the columns anew because their minimum widths are set when they are added. At scale
    // 0.5 the minimum is 60 for the parameter and 30 for the rest; -1 means no maximum.
    auto& header = table.getHeader();
    header.removeAllColumns();

    using Header = juce::TableHeaderComponent;
    const int sortable = Header::visible | Header::sortable;
    const int fixed = Header::visible | Header::draggable | Header::appearsOnColumnMenu;
    const int small = std::max (1, roundHalfEven (60.0 * scale));

    header.addColumn ("Parameter", parameterColumn, 260, std::max (1, roundHalfEven (120.0 * scale)), -1, sortable);
    header.addColumn ("MIDI CC", mappingColumn, 80, small, -1, sortable);
    header.addColumn ("Channel", channelColumn, 70, small, -1, fixed);
    header.addColumn ("Mode", modeColumn, 90, small, -1, fixed);
    header.addColumn ({}, clearColumn, 70, small, -1, fixed);

    // Removing the columns dropped the sort mark, so it is put back from the panel's own fields.
    header.setSortColumnId (sortColumnId, sortForwards);
    minColumnWidth = std::max (1, roundHalfEven (120.0 * scale));
}

void MidiMapManagePanel::updateColumnWidths()
{
    const auto& bar = table.getVerticalScrollBar();
    const int barWidth = bar.isVisible() ? bar.getWidth() : 0;
    const int K = std::max (0, table.getWidth() - 2 * table.getOutlineThickness() - barWidth);
    const float scale = std::min (1.0f, (float) K / 570.0f);

    // setColumnWidth doesn't go below a column's minimum, so the minimums must shrink first. With
    // K at 285 the scale is 0.5 and the narrow columns get 39; the full minimum of 60 would hold
    // them wider and push the row past the table.
    if (std::max (1, roundHalfEven (120.0 * scale)) != minColumnWidth)
        createColumns (scale);

    auto& header = table.getHeader();
    const int narrow = (int) (K * 0.14), mode = (int) (K * 0.16);
    header.setColumnWidth (mappingColumn, narrow);
    header.setColumnWidth (channelColumn, narrow);
    header.setColumnWidth (modeColumn, mode);
    header.setColumnWidth (clearColumn, narrow);
    // The parameter column takes what truncation left, so the five widths add up to K: 285 gives
    // 123 + 3 x 39 + 45.
    header.setColumnWidth (parameterColumn, K - 3 * narrow - mode);
}

void MidiMapManagePanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const double s = std::min (1.0, H / 300.0);
    const auto atLeast = [] (double a, double b) { return std::max (roundHalfEven (a), roundHalfEven (b)); };

    // Shares of the panel in thousandths, with minimums scaled by s. At 800 x 500 the margin is
    // 18, title and buttons are 42 high (42.5 rounds to even), the search box 35, a row 30 and a
    // gap 10, which leaves 315 for the table.
    const int m = roundHalfEven (share (22, W));
    const int titleH = atLeast (18.0 * s, share (85, H));
    const int searchH = atLeast (18.0 * s, share (70, H));
    const int buttonH = atLeast (20.0 * s, share (85, H));
    const int headerH = atLeast (16.0 * s, share (60, H));
    const int gap = atLeast (4.0 * s, share (20, H));

    auto area = juce::Rectangle<int> (m, m, std::max (0, W - 2 * m), std::max (0, H - 2 * m));

    titleLabel.setBounds (area.removeFromTop (titleH));
    titleLabel.setFont (fontcompat::FontOptions ((float) titleH * 0.62f, juce::Font::bold));
    area.removeFromTop (gap);

    searchBox.setBounds (area.removeFromTop (searchH));
    const juce::Font searchFont = fontcompat::FontOptions ((float) searchH * 0.5f);
    searchBox.setFont (searchFont);
    // setFont reaches only text typed later; this changes what is already in the box.
    searchBox.applyFontToAllText (searchFont);
    area.removeFromTop (gap);

    auto buttons = area.removeFromBottom (buttonH);
    area.removeFromBottom (gap);

    table.setBounds (area);
    table.setHeaderHeight (headerH);
    table.setRowHeight (std::max (1, headerH));
    table.getViewport()->setSingleStepSizes (20, std::max (1, headerH));
    // Comes after the bounds and the row height, since it reads the table's width and whether the
    // scroll bar shows.
    updateColumnWidths();

    const int S = std::max (3, roundHalfEven (share (8, W)));
    const int bw = (buttons.getWidth() - 4 * S) / 5;

    for (auto* button : { &clearAllButton, &loadButton, &saveButton, &setDefaultButton })
    {
        button->setBounds (buttons.removeFromLeft (bw));
        buttons.removeFromLeft (S);
    }

    // Close takes the remainder of the division by 5 as well, so the row ends at the right margin.
    closeButton.setBounds (buttons);
    confirmOverlay.setBounds (getLocalBounds());
}

//==================================================================================================
// Painting.

void MidiMapManagePanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> inner (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f));

    g.setColour (colours::shade);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (colours::face);
    g.fillRoundedRectangle (inner, 10.0f);
    g.setColour (colours::edge);
    g.drawRoundedRectangle (inner, 10.0f, 1.5f);
}

juce::String MidiMapManagePanel::getEmptyTableText() const
{
    if (! rows.empty())
        return {};

    // Trimmed as in rebuildRows: spaces alone filter nothing, so they don't count as a search.
    return searchBox.getText().trim().isNotEmpty() ? noMatchText : noMappingsText;
}

void MidiMapManagePanel::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children because the table's background would cover anything paint put there.
    const auto text = getEmptyTableText();

    if (text.isEmpty())
        return;

    const float h = (float) getHeight();
    const auto textArea = table.getBounds().reduced (20);    // never below zero size

    g.setColour (colours::muted);
    g.setFont (fontcompat::FontOptions (std::max (0.035f * h, 13.0f * std::min (1.0f, h / 300.0f))));
    g.drawFittedText (text, textArea, juce::Justification::centred, 2);
}

int MidiMapManagePanel::getNumRows()
{
    return (int) rows.size();
}

void MidiMapManagePanel::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool)
{
    // Rows count from 0, so the second row gets the first stripe. The selection flag is ignored: a
    // selected row looks like the others.
    if (rowNumber % 2 == 1)
    {
        g.setColour (colours::stripe);
        g.fillRect (0, 0, width, height);
    }
}

juce::String MidiMapManagePanel::getCellText (int rowNumber, int columnId) const
{
    const auto* row = getRow (rowNumber);

    if (row == nullptr)
        return {};

    switch (columnId)
    {
        case parameterColumn:   return row->parameterName;
        case mappingColumn:     return mappingCellText (*row, model.isPitchParameter (row->parameterIndex));
        case channelColumn:     return "Any";        // mappings have no channel and no mode of their own
        case modeColumn:        return "Absolute";
        case clearColumn:       return "Clear";
        default:                return {};
    }
}

void MidiMapManagePanel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    const auto text = getCellText (rowNumber, columnId);

    if (text.isEmpty())
        return;

    const float large = 0.5f * (float) height, small = 0.46f * (float) height;

    // Only the parameter's name shortens with an ellipsis.
    switch (columnId)
    {
        case parameterColumn:   drawCellText (g, text, colours::text, large, false, width, height, true); break;
        case mappingColumn:     drawCellText (g, text, colours::mapping, large, true, width, height, false); break;
        case clearColumn:       drawCellText (g, text, colours::danger, small, true, width, height, false); break;
        // Channel and mode get here; an unknown column has no text and returned above.
        default:                drawCellText (g, text, colours::muted, small, false, width, height, false); break;
    }
}
