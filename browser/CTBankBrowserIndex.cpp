#include "browser/CTBankBrowser.h"

#include "storage/PresetBank.h"

// The browser's one way of re-reading the bank, and what it does with the poll's results.

//==================================================================================================
void CTBankBrowser::startPoll()
{
    poll.start (postToMessageThread);
}

void CTBankBrowser::applyPollResult (const BrowserPoll::PassResult& result)
{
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

    if (isVisible() && ! savePanel.isVisible() && poll.sawChangeOutside (result))
    {
        poll.acceptFingerprint (result.fingerprint);
        refreshBank();
        showStatus (bankChangedText);
    }
}

//==================================================================================================
void CTBankBrowser::refreshBank()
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
    poll.storeFingerprintOf (root);
}
