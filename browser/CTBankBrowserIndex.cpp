#include "browser/CTBankBrowser.h"

#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/Platform.h"

#include <algorithm>

// The bank index and its poll thread, and the browser's one way of re-reading the bank.

namespace
{
    bankindex::ExitCheck exitCheckOf (juce::Thread* thread)
    {
        if (thread == nullptr)
            return {};

        return [thread] { return thread->threadShouldExit(); };
    }

    bool holdsVisibleEntries (const juce::File& root)
    {
        if (! root.isDirectory())
            return false;

        const auto entries = platform::listFolder (root);
        return std::any_of (entries.begin(), entries.end(), [] (const auto& entry) { return ! entry.isHidden(); });
    }
}

//==================================================================================================
CTBankBrowser::FingerprintThread::FingerprintThread (CTBankBrowser& b) : juce::Thread ("N75 preset bank poll"), owner (&b)
{
}

CTBankBrowser::FingerprintThread::~FingerprintThread()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void CTBankBrowser::FingerprintThread::run()
{
    auto index = std::make_shared<BankIndex>();
    const bool built = bankindex::build (getBankRoot(), exitCheckOf (this), *index, previousIndex.get());

    // The browser no longer needs the previous index from here; it may already hold a newer one.
    previousIndex.reset();

    if (threadShouldExit() || ! post)
        return;

    const auto fingerprint = built ? index->fingerprint : (juce::int64) 0;

    if (! built)
        index.reset();

    post ([browser = ownerPointer, fingerprint, index, mutations = startMutationCount, refreshes = startRefreshCount]
          {
              if (auto* b = browser.getComponent())
                  b->applyPollResult (fingerprint, index, mutations, refreshes);
          });
}

//==================================================================================================
juce::int64 CTBankBrowser::scanBankFolder (const juce::File& root, const juce::File& folder, juce::Thread* thread,
                                           BankIndex* index, const BankIndex* previous, int& budget)
{
    return bankindex::scanFolder (root, folder, exitCheckOf (thread), index, previous, budget);
}

bool CTBankBrowser::buildBankIndex (const juce::File& root, juce::Thread* thread, BankIndex& index, const BankIndex* previous)
{
    return bankindex::build (root, exitCheckOf (thread), index, previous);
}

void CTBankBrowser::collectBankFolders (const juce::File& folder, juce::StringArray& list)
{
    bankindex::collectFolders (folder, list);
}

//==================================================================================================
void CTBankBrowser::startPoll()
{
    if (pollThread.isThreadRunning())
        return;

    // Written only here, while the thread is idle; the thread reads them only while it runs.
    pollThread.previousIndex = bankIndex;
    pollThread.startMutationCount = mutationCount;
    pollThread.startRefreshCount = refreshCount;
    pollThread.ownerPointer = this;
    pollThread.post = postToMessageThread;
    pollThread.startThread();
}

void CTBankBrowser::applyPollResult (juce::int64 fingerprint, std::shared_ptr<BankIndex> index, int startMutationCount,
                                     int startRefreshCount)
{
    if (index != nullptr)
    {
        bankIndex = std::move (index);

        // Only a pass that started after the browser's last change of the bank has seen it.
        if (startMutationCount == mutationCount)
        {
            changedPaths.clear();
            movedFolders.clear();
        }

        if (isVisible())
        {
            if (viewMode == searchView && ! savePanel.isVisible())
            {
                const auto selected = listedPaths[getSelectedPresetRow()];
                runSearch();
                reselectPresetPath (selected);
            }

            repaint();
        }
    }

    // A re-read of the bank since the pass started (the browser's own write, an opening) stored a
    // fingerprint at least as new as the pass's, which may predate that write: comparing them would
    // report the browser's own change as one made outside. The next pass looks again.
    if (startRefreshCount != refreshCount)
        return;

    if (isVisible() && fingerprint != bankFingerprint && ! savePanel.isVisible())
    {
        bankFingerprint = fingerprint;
        refreshBank();
        showStatus (bankChangedText);
    }
}

//==================================================================================================
void CTBankBrowser::refreshBank()
{
    const auto rememberedFolder = folderPaths[currentFolder];
    const auto rememberedSelection = listedPaths[getSelectedPresetRow()];

    folderPaths.clear();
    listedPaths.clear();
    hintCache.clear();

    auto root = getBankRoot();

    if (root.getFullPathName().isNotEmpty() && ! root.exists())
        root.createDirectory();

    juce::StringArray found;
    collectBankFolders (root, found);
    bankindex::sortPaths (found);

    folderPaths.add (root.getFullPathName());
    folderPaths.addArray (found);
    buildFolderCaches();

    currentFolder = juce::jmax (0, getFolderIndex (rememberedFolder));
    bankHasEntries = holdsVisibleEntries (root);

    pruneMissingFavourites (bankHasEntries);
    reloadFavourites();

    if (viewMode == favouritesView)
        showFavourites();
    else if (viewMode == searchView)
        runSearch();
    else
        showFolder (currentFolder);

    cats.updateContent();
    cats.selectRow (viewMode == favouritesView ? 0 : viewMode == searchView ? 1 : currentFolder + 2);

    reselectPresetPath (rememberedSelection);

    int noBudget = 0;
    bankFingerprint = root.isDirectory() ? scanBankFolder (root, root, nullptr, nullptr, nullptr, noBudget) : 0;
    ++refreshCount;
}

void CTBankBrowser::buildFolderCaches()
{
    folderRelative.clearQuick();
    folderIndexByPath.clear();

    for (int i = 0; i < folderPaths.size(); ++i)
    {
        folderRelative.add (i == 0 ? juce::String() : bankindex::relativeToBank (juce::File (folderPaths[i])));
        folderIndexByPath.emplace (folderPaths[i], i);
    }
}

//==================================================================================================
void CTBankBrowser::noteFileChanged (const juce::String& path)
{
    changedPaths.insert (path);
    ++mutationCount;
}

void CTBankBrowser::noteFolderChanged (const juce::String& folderPath)
{
    movedFolders.push_back (folderPath + "/");
    ++mutationCount;
}

bool CTBankBrowser::isChangedSinceIndex (const juce::String& path) const
{
    if (changedPaths.count (path) != 0)
        return true;

    for (const auto& folder : movedFolders)
        if (path.startsWith (folder))
            return true;

    return false;
}
