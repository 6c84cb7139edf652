/*
 * Draws the rows of both lists and keeps the selection, the status hint and the folderListActive
 * flag in step with the listing. The folder list has two fixed rows before the folders, so a
 * folder's row is its index plus 2 throughout. Changing what is listed clears the selection, which
 * is why a path is looked up and selected only after its folder is shown. The preset rows are
 * drawn by the browser itself, the folder rows by CatModel through its browser pointer.
 */
#include "browser/BrowserGlyphs.h"
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The folder list and the preset list as components: how their rows are drawn and dragged, the
// hint of the selected preset and selecting by path. What they list is the listing's.

namespace
{
    const UiPalette& palette = getUiPalette();

    int roundHalfEven (double x)
    {
        // In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        return (int) std::nearbyint (x);
    }
}

//==================================================================================================
// Showing what the listing holds.

void CTBankBrowser::showListedPaths()
{
    // The list must learn its new row count first. The old selection is dropped because the same
    // row number may now hold another preset, and the hint that described it goes too.
    files.updateContent();
    files.deselectAllRows();
    files.repaint();
    status.setSelectionHint ({});
    repaint();
}

void CTBankBrowser::showFolder (int folderIndex)
{
    // When the listing reports false, the rows, selection and hint stay as they are.
    if (listing.listFolder (folderIndex))
        showListedPaths();
}

bool CTBankBrowser::showFolderOfPath (const juce::String& path)
{
    // A negative index means that no folder of the listing holds the path; nothing is changed
    // then.
    const int folder = listing.getFolderOf (path);

    if (folder < 0)
        return false;

    // Skipping the folder already current keeps its rows and selection, which showListedPaths
    // would clear.
    if (folder != listing.currentFolder())
        showFolder (folder);

    // The bank's root is folder 0 and therefore row 2.
    cats.selectRow (folder + 2);
    return true;
}

//==================================================================================================
// The folder list's model.

int CTBankBrowser::CatModel::getNumRows()
{
    // Five folders, root included, make seven rows. Without a browser the list is empty.
    return browser != nullptr ? 2 + browser->listing.folderPaths().size() : 0;
}

void CTBankBrowser::CatModel::paintListBoxItem (int row, juce::Graphics& g, int width, int h, bool selected)
{
    // A ListBox may ask for rows beyond the last one, so the number is checked before it indexes
    // the folders.
    if (browser == nullptr || row < 0 || row >= getNumRows())
        return;

    const auto& listing = browser->listing;
    // Sizes follow the row height: at 24 pixels left is 10, indent 13, right 5 and the outline 2.
    const int left = roundHalfEven (0.4 * h), indent = roundHalfEven (0.55 * h), right = roundHalfEven (0.2 * h);
    const int outline = juce::jmax (1, roundHalfEven (0.1 * h));

    if (selected)
    {
        g.setColour (palette[UiPalette::selectionFill]);
        g.fillRect (0, 0, width, h);
    }

    // Drawn after the selection, so the drop target stays visible on a selected row as well.
    if (row == browser->dropHighlightRow)
    {
        g.setColour (palette[UiPalette::dropHighlight]);
        g.fillRect (0, 0, width, h);
        g.setColour (palette[UiPalette::accent]);
        g.drawRect (0, 0, width, h, outline);
    }

    const juce::Font font = fontcompat::FontOptions (0.6f * (float) h, selected ? juce::Font::bold : juce::Font::plain);
    // The width stops at zero, so a deep indent in a narrow list cannot produce a negative box.
    const auto box = [&] (int x) { return juce::Rectangle<int> (x, 0, juce::jmax (0, width - right - x), h); };

    if (row == 0)
    {
        browserglyphs::drawGlyphAndText (g, browserglyphs::Glyph::filledStar,
                                         "  Favorites (" + juce::String (listing.favourites().size()) + ")", box (left),
                                         font, palette[UiPalette::accent]);
        return;
    }

    if (row == 1)
    {
        const bool searching = listing.viewMode() == searchView;
        browserglyphs::drawGlyphAndText (g, browserglyphs::Glyph::searchSign,
                                         searching ? "  Search (" + juce::String (listing.searchMatchCount()) + ")"
                                                   : juce::String ("  Search (type above)"),
                                         box (left), font, palette[searching ? UiPalette::accent : UiPalette::dimText]);
        return;
    }

    // Folder 0 is the root and has a label of its own; the others show their folder name. At a row
    // height of 24, a folder of depth 2 starts at 10 + 2 * 13 = 36.
    const int folder = row - 2;
    const auto text = folder == 0 ? listing.getFolderLabel (0)
                                  : bankindex::folderNameOf (listing.folderPaths()[folder]);

    g.setFont (font);
    g.setColour (palette[selected ? UiPalette::mainText : UiPalette::dimText]);
    g.drawText (text, box (left + listing.getFolderDepth (folder) * indent), juce::Justification::centredLeft, true);
}

void CTBankBrowser::CatModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (browser != nullptr)
        browser->folderRowClicked (row, e);
}

void CTBankBrowser::CatModel::backgroundClicked (const juce::MouseEvent& e)
{
    // Row -1 stands for no row, for which showFolderMenu offers the menu of the whole bank.
    if (browser != nullptr && e.mods.isRightButtonDown())
        browser->showFolderMenu (-1, e);
}

juce::var CTBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty var tells the ListBox not to start a drag.
    if (browser == nullptr || rows.size() != 1)
        return {};

    const int row = rows[0];
    const auto& folders = browser->listing.folderPaths();

    // The Favorites, Search and root rows cannot be dragged.
    if (row < 3 || row - 2 >= folders.size())
        return {};

    // The prefix sets a dragged folder apart from a dragged preset, whose description is the bare
    // path.
    return CatListBox::folderDragPrefix + folders[row - 2];
}

//==================================================================================================
// The preset list's model.

int CTBankBrowser::getNumRows()
{
    return listing.listedPaths().size();
}

juce::Rectangle<int> CTBankBrowser::getStarBoxBounds (int rowHeight)
{
    // A row of 24 gives a margin of 3 and a box of 18 by 18. Painting and isInStarBox share this
    // box, so the clickable area follows the drawn star.
    const int m = juce::jmax (1, rowHeight / 8);
    const int s = juce::jmax (1, rowHeight - 2 * m);
    return { m, m, s, s };
}

void CTBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int h, bool selected)
{
    // Stops for row numbers past the end of the listing, which would make getReference below
    // invalid.
    if (! listing.isListedRow (row))
        return;

    const auto& path = listing.listedPaths().getReference (row);

    if (selected)
    {
        g.setColour (palette[UiPalette::selectionFill]);
        g.fillRect (0, 0, width, h);
    }

    const auto star = getStarBoxBounds (h);
    const bool starred = listing.isRowStarred (row);
    browserglyphs::drawGlyph (g, starred ? browserglyphs::Glyph::filledStar : browserglyphs::Glyph::outlinedStar,
                              star.toFloat().withSizeKeepingCentre (0.95f * (float) star.getWidth(),
                                                                    0.95f * (float) star.getHeight()),
                              palette[starred ? UiPalette::accent : UiPalette::dimText]);

    // The name starts after the star box and a gap: 18 + 7 + 3 = 28 in a row of 24.
    const int x = star.getWidth() + roundHalfEven (0.3 * h) + star.getX();
    const int right = roundHalfEven (0.2 * h);
    int room = juce::jmax (0, width - right - x);

    // Outside the folder view the presets can come from different folders, so the row also names
    // the folder.
    if (listing.viewMode() != folderView)
    {
        const auto folderText = listing.getFolderColumnText (path);
        const juce::Font columnFont = fontcompat::FontOptions (0.5f * (float) h);
        // The extra 0.4 of the row height becomes a gap before the right-aligned text.
        const int wanted = (int) std::ceil (fontcompat::getStringWidth (columnFont, folderText)) + roundHalfEven (0.4 * h);
        // The folder text gets at most half the room, so a long one is shortened before it crowds
        // out the name. With 469 pixels of room the column ends at 234 and the name keeps 235 or
        // more.
        const int column = juce::jmin (wanted, room / 2);

        g.setFont (columnFont);
        g.setColour (palette[UiPalette::dimText]);
        g.drawText (folderText, width - right - column, 0, column, h, juce::Justification::centredRight, true);
        room -= column;
    }

    g.setFont (fontcompat::FontOptions (0.6f * (float) h));
    g.setColour (palette[UiPalette::mainText]);
    g.drawText (bankindex::presetNameOf (path), x, 0, room, h, juce::Justification::centredLeft, true);
}

juce::var CTBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (rows.size() != 1 || ! listing.isListedRow (rows[0]))
        return {};

    return listing.listedPaths()[rows[0]];
}

bool CTBankBrowser::isInStarBox (int row, const juce::MouseEvent& e) const
{
    if (! listing.isListedRow (row))
        return false;

    // The position is used as it comes, so the event must be relative to the row and not to the
    // list or the browser.
    const auto p = e.position.roundToInt();
    const auto box = getStarBoxBounds (files.getRowHeight());
    return box.contains (p);
}

//==================================================================================================
// Selection.

int CTBankBrowser::getSelectedPresetRow() const
{
    const int row = files.getSelectedRow();
    // The ListBox's row is checked against the listing, so callers get either a listed row or -1.
    return listing.isListedRow (row) ? row : -1;
}

juce::String CTBankBrowser::getSelectedPresetPath() const
{
    // With no selection the index is -1, for which JUCE's array access returns an empty string.
    return listing.listedPaths()[getSelectedPresetRow()];
}

void CTBankBrowser::updateSelectionHint (int row)
{
    // A row that is not listed, such as -1, clears the hint. The repaint is needed because the
    // browser paints the status text itself.
    status.setSelectionHint (listing.isListedRow (row) ? BrowserStatus::describeSelectedPreset (listing.listedPaths()[row])
                                                       : juce::String());
    repaint();
}

void CTBankBrowser::ensureSelection (bool selectFirstRow)
{
    // An existing selection is kept; the first row is chosen only when there is none and the list
    // has rows.
    if (selectFirstRow && getSelectedPresetRow() < 0 && ! listing.listedPaths().isEmpty())
        files.selectRow (0);

    // Focus and folderListActive move to the preset list even when it is empty, and the hint is
    // then cleared.
    files.grabKeyboardFocus();
    folderListActive = false;
    updateSelectionHint (getSelectedPresetRow());
}

bool CTBankBrowser::selectPresetPath (const juce::String& path)
{
    // Only the presets listed now are searched. If the path is not among them, the selection and
    // folderListActive stay untouched and the caller gets false.
    const int row = bankindex::indexOfPath (listing.listedPaths(), path);

    if (row < 0)
        return false;

    files.selectRow (row);
    folderListActive = false;
    return true;
}

void CTBankBrowser::reselectPresetPath (const juce::String& path)
{
    // Unlike selectPresetPath, this leaves folderListActive alone, and the second argument keeps
    // the list from scrolling to the row.
    if (const int row = bankindex::indexOfPath (listing.listedPaths(), path); row >= 0)
        files.selectRow (row, true);
}

void CTBankBrowser::selectLoadedPreset()
{
    const auto path = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();

    // No processor, no loaded preset or a file that no longer exists leaves the browser as it is.
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    // Must come before the selection, which finds only listed paths. Favorites and search results
    // are not replaced: there the preset is selected only if it is among them.
    if (listing.viewMode() == folderView)
        showFolderOfPath (path);

    if (selectPresetPath (path))
        updateStepNeighbours (getSelectedPresetRow());
}
