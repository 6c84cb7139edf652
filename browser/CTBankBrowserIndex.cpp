#include "browser/CTBankBrowser.h"

#include "storage/PresetBank.h"

// The browser's one way of re-reading the bank, and what it does with the poll's results. A
// re-read looks at the time of each folder and lists only the folders that changed; the walk over
// every file, for the fingerprint, is the poll thread's.

//==================================================================================================
void CTBankBrowser::startPoll()
{
    poll.start (postToMessageThread);
}

void CTBankBrowser::applyPollResult (const BrowserPoll::PassResult& result)
{
    if (result.index != nullptr)
        listing.takeNewerListings (result.index->folders);

    if (poll.adopt (result) && isVisible())
    {
        if (listing.viewMode() == searchView && ! savePanel.isVisible())
        {
            const auto selected = getSelectedPresetPath();
            runSearch();
            reselectPresetPath (selected);
        }

        repaint();
    }

    if (! isVisible() || savePanel.isVisible())
        return;

    // The first pass after the browser's own re-read: anything its lists miss came from outside.
    const bool ownLook = poll.bringsFingerprintOfOwnLook (result);

    if (! ownLook && ! poll.sawChangeOutside (result))
        return;

    poll.acceptFingerprint (result.fingerprint);

    if (ownLook && ! listing.differsFromDisk (getBankRoot()))
        return;

    rereadBank();
    showStatus (bankChangedText);
}

//==================================================================================================
bool CTBankBrowser::presetIsStillThere (const juce::String& path, const juce::String& goneSentence)
{
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        return true;

    showStatus (goneSentence);
    noteFileChanged (path);
    refreshBank();
    return false;
}

void CTBankBrowser::refreshBank()
{
    rereadBank();
    poll.expectFingerprintOfOwnLook();
}

void CTBankBrowser::rereadBank()
{
    const auto rememberedSelection = getSelectedPresetPath();
    auto root = getBankRoot();

    if (root.getFullPathName().isNotEmpty() && ! root.exists())
        root.createDirectory();

    listing.reread (root);
    status.clearHintCache();

    if (listing.viewMode() == favouritesView)
        showFavourites();
    else if (listing.viewMode() == searchView)
        runSearch();
    else
        showFolder (listing.currentFolder());

    const auto view = listing.viewMode();
    cats.updateContent();
    cats.selectRow (view == favouritesView ? 0 : view == searchView ? 1 : listing.currentFolder() + 2);

    reselectPresetPath (rememberedSelection);
    reportFoldersTooDeep();
}

void CTBankBrowser::reportFoldersTooDeep()
{
    const auto& tooDeep = listing.foldersTooDeep();

    // Said once, on the status line; again only when other folders lie too deep.
    if (tooDeep.isEmpty() || tooDeep == reportedTooDeep || ! isVisible())
        return;

    reportedTooDeep = tooDeep;
    const bool one = tooDeep.size() == 1;
    showStatus ((one ? juce::String ("A folder lies") : juce::String (tooDeep.size()) + " folders lie")
                + " too deep in the bank to be read (the path is longer than this system allows), so what "
                + (one ? "it holds is" : "they hold is") + " not listed. Move " + (one ? "it" : "them")
                + " nearer the bank root.");
}
