#include "browser/BrowserGlyphs.h"
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"
#include "processor/PluginProcessor.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <cmath>

// The folder list and the preset list: which folders and presets are listed, in what order, how
// their rows are drawn and dragged, the hint of the selected preset and selecting by path.

namespace
{
    constexpr const char* rootLabel = "All / root";

    juce::String parentPathOf (const juce::String& path)
    {
        return path.upToLastOccurrenceOf ("/", false, false);
    }

    juce::String fileNameOf (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    // Levels of a path below the root, as messages and the folder column name them.
    juce::String withDotSeparators (const juce::String& relativePath)
    {
        return relativePath.replace ("/", juce::String::fromUTF8 (" \xc2\xb7 "));
    }

    int roundHalfEven (double x)
    {
        return (int) std::nearbyint (x);
    }
}

//==================================================================================================
// Lists.

juce::StringArray CTBankBrowser::listPresetsInFolder (const juce::String& folderPath)
{
    juce::StringArray paths;

    for (const auto& entry : platform::listFolder (juce::File (folderPath)))
    {
        // "._" files are the resource forks another system leaves beside each file.
        if (! entry.isFolder && entry.name.endsWithIgnoreCase (presetFileExtension) && ! entry.name.startsWith ("._"))
            paths.add (entry.file.getFullPathName());
    }

    bankindex::sortPaths (paths);

    // The Default to the front of its folder. Two spellings of it can stand side by side on this
    // file system: the exact "Default" (the startup preset, in the root) wins, else the first.
    int defaultRow = -1;

    for (int i = 0; i < paths.size() && defaultRow < 0; ++i)
        if (bankindex::presetNameOf (paths[i]) == "Default")
            defaultRow = i;

    for (int i = 1; i < paths.size() && defaultRow < 0; ++i)
        if (platform::equalsIgnoringCase (bankindex::presetNameOf (paths[i]), "Default"))
            defaultRow = i;

    if (defaultRow > 0)
        paths.move (defaultRow, 0);

    return paths;
}

juce::StringArray CTBankBrowser::collectAllPresets() const
{
    juce::StringArray all;

    for (const auto& folder : folderPaths)
        all.addArray (listPresetsInFolder (folder));

    return all;
}

void CTBankBrowser::replaceListedPaths (juce::StringArray paths)
{
    listedPaths = std::move (paths);
    files.updateContent();
    files.deselectAllRows();
    files.repaint();
    selectionHint.clear();
    repaint();
}

void CTBankBrowser::showFolder (int folderIndex)
{
    if (! juce::isPositiveAndBelow (folderIndex, folderPaths.size()))
        return;

    viewMode = folderView;
    currentFolder = folderIndex;
    replaceListedPaths (listPresetsInFolder (folderPaths[folderIndex]));
}

bool CTBankBrowser::showFolderOfPath (const juce::String& path)
{
    const auto found = folderIndexByPath.find (parentPathOf (path));

    if (found == folderIndexByPath.end())
        return false;

    if (found->second != currentFolder)
        showFolder (found->second);

    cats.selectRow (found->second + 2);
    return true;
}

//==================================================================================================
// Folders.

int CTBankBrowser::getFolderIndex (const juce::String& path) const
{
    // "Bass" and "bass" can both be folders here: the exact one first.
    return bankindex::indexOfPath (folderPaths, path);
}

int CTBankBrowser::getFolderDepth (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folderRelative.size())
        return 0;

    const auto& relative = folderRelative.getReference (folderIndex);
    int depth = 1;

    for (auto p = relative.getCharPointer(); ! p.isEmpty(); ++p)
        depth += *p == '/' ? 1 : 0;

    return depth;
}

juce::String CTBankBrowser::getFolderLabel (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folderRelative.size())
        return rootLabel;

    return withDotSeparators (folderRelative[folderIndex]);
}

juce::String CTBankBrowser::getListedRelativePath (const juce::String& presetPath) const
{
    const auto found = folderIndexByPath.find (parentPathOf (presetPath));

    if (found == folderIndexByPath.end())
        return bankindex::relativeToBank (juce::File (presetPath));

    const auto& folder = folderRelative.getReference (found->second);
    return folder.isEmpty() ? fileNameOf (presetPath) : folder + "/" + fileNameOf (presetPath);
}

juce::String CTBankBrowser::getFolderColumnText (const juce::String& presetPath) const
{
    const auto parent = parentPathOf (presetPath);

    if (platform::equalsIgnoringCase (parent, folderPaths[0]))
        return "root";

    const auto found = folderIndexByPath.find (parent);
    const auto relative = found != folderIndexByPath.end() ? folderRelative[found->second]
                                                            : bankindex::relativeToBank (juce::File (parent));
    return withDotSeparators (relative);
}

//==================================================================================================
// The folder list's model.

int CTBankBrowser::CatModel::getNumRows()
{
    return browser != nullptr ? 2 + browser->folderPaths.size() : 0;
}

void CTBankBrowser::CatModel::paintListBoxItem (int row, juce::Graphics& g, int width, int h, bool selected)
{
    if (browser == nullptr || row < 0 || row >= getNumRows())
        return;

    const auto& palette = getUiPalette();
    const int left = roundHalfEven (0.4 * h), indent = roundHalfEven (0.55 * h), right = roundHalfEven (0.2 * h);
    const int outline = juce::jmax (1, roundHalfEven (0.1 * h));

    if (selected)
    {
        g.setColour (palette[43]);
        g.fillRect (0, 0, width, h);
    }

    if (row == browser->dropHighlightRow)
    {
        g.setColour (palette[38].withAlpha ((juce::uint8) 0x4c));
        g.fillRect (0, 0, width, h);
        g.setColour (palette[38]);
        g.drawRect (0, 0, width, h, outline);
    }

    const juce::Font font = fontcompat::FontOptions (0.6f * (float) h, selected ? juce::Font::bold : juce::Font::plain);
    const auto box = [&] (int x) { return juce::Rectangle<int> (x, 0, juce::jmax (0, width - right - x), h); };

    if (row == 0)
    {
        browserglyphs::drawGlyphAndText (g, browserglyphs::Glyph::filledStar,
                                         "  Favorites (" + juce::String (browser->favourites.size()) + ")", box (left),
                                         font, palette[38]);
        return;
    }

    if (row == 1)
    {
        const bool searching = browser->viewMode == searchView;
        browserglyphs::drawGlyphAndText (g, browserglyphs::Glyph::searchSign,
                                         searching ? "  Search (" + juce::String (browser->searchMatchCount) + ")"
                                                   : juce::String ("  Search (type above)"),
                                         box (left), font, searching ? palette[38] : palette[22]);
        return;
    }

    const int folder = row - 2;
    const auto text = folder == 0 ? juce::String (rootLabel) : fileNameOf (browser->folderPaths[folder]);

    g.setFont (font);
    g.setColour (selected ? palette[21] : palette[22]);
    g.drawText (text, box (left + browser->getFolderDepth (folder) * indent), juce::Justification::centredLeft, true);
}

void CTBankBrowser::CatModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (browser != nullptr)
        browser->folderRowClicked (row, e);
}

void CTBankBrowser::CatModel::backgroundClicked (const juce::MouseEvent&)
{
    // A right click below the rows opens the folder menu without a folder, once the menus exist.
}

juce::var CTBankBrowser::CatModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (browser == nullptr || rows.size() != 1)
        return {};

    const int row = rows[0];

    // The Favorites, Search and root rows cannot be dragged.
    if (row < 3 || row - 2 >= browser->folderPaths.size())
        return {};

    return CatListBox::folderDragPrefix + browser->folderPaths[row - 2];
}

//==================================================================================================
// The preset list's model.

int CTBankBrowser::getNumRows()
{
    return listedPaths.size();
}

juce::Rectangle<int> CTBankBrowser::getStarBoxBounds (int rowHeight)
{
    const int m = juce::jmax (1, rowHeight / 8);
    const int s = juce::jmax (1, rowHeight - 2 * m);
    return { m, m, s, s };
}

void CTBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int h, bool selected)
{
    if (! juce::isPositiveAndBelow (row, listedPaths.size()))
        return;

    const auto& palette = getUiPalette();
    const auto& path = listedPaths.getReference (row);

    if (selected)
    {
        g.setColour (palette[43]);
        g.fillRect (0, 0, width, h);
    }

    const auto star = getStarBoxBounds (h);
    const bool starred = isRowStarred (row);
    browserglyphs::drawGlyph (g, starred ? browserglyphs::Glyph::filledStar : browserglyphs::Glyph::outlinedStar,
                              star.toFloat().withSizeKeepingCentre (0.95f * (float) star.getWidth(),
                                                                    0.95f * (float) star.getHeight()),
                              starred ? palette[38] : palette[22]);

    const int x = star.getWidth() + roundHalfEven (0.3 * h) + star.getX();
    const int right = roundHalfEven (0.2 * h);
    int room = juce::jmax (0, width - right - x);

    if (viewMode != folderView)
    {
        const auto folderText = getFolderColumnText (path);
        const juce::Font columnFont = fontcompat::FontOptions (0.5f * (float) h);
        const int wanted = (int) std::ceil (fontcompat::getStringWidth (columnFont, folderText)) + roundHalfEven (0.4 * h);
        const int column = juce::jmin (wanted, room / 2);

        g.setFont (columnFont);
        g.setColour (palette[22]);
        g.drawText (folderText, width - right - column, 0, column, h, juce::Justification::centredRight, true);
        room -= column;
    }

    g.setFont (fontcompat::FontOptions (0.6f * (float) h));
    g.setColour (palette[21]);
    g.drawText (bankindex::presetNameOf (path), x, 0, room, h, juce::Justification::centredLeft, true);
}

juce::var CTBankBrowser::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (rows.size() != 1 || ! juce::isPositiveAndBelow (rows[0], listedPaths.size()))
        return {};

    return listedPaths[rows[0]];
}

bool CTBankBrowser::isInStarBox (int row, const juce::MouseEvent& e) const
{
    if (! juce::isPositiveAndBelow (row, listedPaths.size()))
        return false;

    const auto p = e.position.roundToInt();
    const auto box = getStarBoxBounds (files.getRowHeight());
    return box.contains (p);
}

bool CTBankBrowser::isStarred (const juce::String& path) const
{
    const auto relative = getListedRelativePath (path);

    if (relative.isEmpty())
        return false;

    for (const auto& entry : favourites)
        if (platform::equalsIgnoringCase (entry, relative))
            return true;

    return false;
}

bool CTBankBrowser::isRowStarred (int row) const
{
    return juce::isPositiveAndBelow (row, listedPaths.size()) && isStarred (listedPaths[row]);
}

//==================================================================================================
// Selection.

int CTBankBrowser::getSelectedPresetRow() const
{
    const int row = files.getSelectedRow();
    return juce::isPositiveAndBelow (row, listedPaths.size()) ? row : -1;
}

void CTBankBrowser::updateSelectionHint (int row)
{
    if (! juce::isPositiveAndBelow (row, listedPaths.size()))
    {
        selectionHint.clear();
        repaint();
        return;
    }

    PresetData data;
    juce::String hint;

    if (! readPresetFile (juce::File (listedPaths[row]), data))
    {
        hint = "(unreadable preset)";
    }
    else
    {
        hint = data.note;

        if (data.applyMode)
        {
            const juce::String mode (channelModeName (data.channelMode));

            if (! hint.startsWith ("Saved in " + mode + " mode."))
                hint = "[role: " + mode + "]  " + hint;
        }

        if (! data.tags.isEmpty())
            hint = data.tags.joinIntoString (", ") + juce::String::fromUTF8 ("  \xc2\xb7  ") + hint;
    }

    selectionHint = hint;
    repaint();
}

void CTBankBrowser::ensureSelection (bool selectFirstRow)
{
    if (selectFirstRow && getSelectedPresetRow() < 0 && ! listedPaths.isEmpty())
        files.selectRow (0);

    files.grabKeyboardFocus();
    folderListActive = false;
    updateSelectionHint (getSelectedPresetRow());
}

bool CTBankBrowser::selectPresetPath (const juce::String& path)
{
    const int row = bankindex::indexOfPath (listedPaths, path);

    if (row < 0)
        return false;

    files.selectRow (row);
    folderListActive = false;
    return true;
}

void CTBankBrowser::reselectPresetPath (const juce::String& path)
{
    if (const int row = bankindex::indexOfPath (listedPaths, path); row >= 0)
        files.selectRow (row, true);
}

void CTBankBrowser::selectLoadedPreset()
{
    const auto path = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();

    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    if (viewMode == folderView)
        showFolderOfPath (path);

    if (selectPresetPath (path))
        updateStepNeighbours (getSelectedPresetRow());
}
