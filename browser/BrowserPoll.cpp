/*
 * Runs the background pass that builds a bank index and hands its result back to the message
 * thread. start copies the current index and both counts into the idle thread, run builds and
 * posts, and the weak pointer to the receiver keeps a late result from reaching a destroyed poll.
 * The counts carried by the result then let adopt, sawChangeOutside and bringsFingerprintOfOwnLook
 * tell whether the browser changed or re-read the bank while the pass ran.
 */
#include "browser/BrowserPoll.h"

#include "storage/PresetBank.h"

namespace
{
    bankindex::ExitCheck exitCheckOf (juce::Thread& thread)
    {
        return [&thread] { return thread.threadShouldExit(); };
    }
}

//==================================================================================================
BrowserPoll::FingerprintThread::FingerprintThread() : juce::Thread (pollThreadName)
{
}

// Waits without a limit, since run uses this class's members and they must outlive it.
BrowserPoll::FingerprintThread::~FingerprintThread()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void BrowserPoll::FingerprintThread::run()
{
    retiredIndexes.clear();
    auto built = std::make_shared<BankIndex>();
    const bool ok = bankindex::build (getBankRoot(), exitCheckOf (*this), *built, previousIndex.get());

    // The browser no longer needs the previous index from here; it may already hold a newer one.
    previousIndex.reset();

    if (threadShouldExit() || ! post)
        return;

    PassResult result;
    result.startMutationCount = startMutationCount;
    result.startRefreshCount = startRefreshCount;

    if (ok)
    {
        // Read before the move below, which leaves built null.
        result.fingerprint = built->fingerprint;
        result.index = std::move (built);
    }

    post ([to = receiver, result = std::move (result)]
          {
              // The lock fails once the poll has dropped its receiver, and the result is then
              // discarded.
              if (const auto alive = to.lock())
                  (*alive) (result);
          });
}

//==================================================================================================
BrowserPoll::BrowserPoll (Receiver r) : receiver (std::make_shared<Receiver> (std::move (r)))
{
}

BrowserPoll::~BrowserPoll()
{
    stop();
}

void BrowserPoll::start (const Post& post)
{
    if (thread.isThreadRunning())
        return;

    // Written only here, while the thread is idle; the thread reads them only while it runs.
    thread.previousIndex = index;
    thread.startMutationCount = mutations;
    thread.startRefreshCount = refreshes;
    thread.post = post;
    thread.receiver = receiver;
    thread.retiredIndexes = std::move (retired);
    // A moved-from vector is only promised to be valid, so this makes it empty for certain.
    retired.clear();
    thread.startThread();
}

bool BrowserPoll::isRunning() const
{
    return thread.isThreadRunning();
}

bool BrowserPoll::waitForPass (int timeoutMs)
{
    return thread.waitForThreadToExit (timeoutMs);
}

void BrowserPoll::stop()
{
    // Never killed: a killed thread can leave a file open or a lock held.
    thread.signalThreadShouldExit();
    thread.waitForThreadToExit (-1);
}

//==================================================================================================
bool BrowserPoll::adopt (const PassResult& result)
{
    if (result.index == nullptr)
        return false;

    if (index != nullptr)
        retired.push_back (std::move (index));

    index = result.index;

    // Changes made during the pass may be missing from its index. If it started at count 5 and a
    // rename has since made it 6, the records stay; they go with a pass that started at 6.
    if (result.startMutationCount == mutations)
    {
        changedPaths.clear();
        movedFolders.clear();
    }

    return true;
}

bool BrowserPoll::sawChangeOutside (const PassResult& result) const
{
    return result.startRefreshCount == refreshes && ! awaitingOwnLook && result.fingerprint != fingerprintSeen;
}

bool BrowserPoll::bringsFingerprintOfOwnLook (const PassResult& result) const
{
    return result.startRefreshCount == refreshes && awaitingOwnLook;
}

//==================================================================================================
void BrowserPoll::noteFileChanged (const juce::String& path)
{
    changedPaths.insert (path);
    ++mutations;
}

void BrowserPoll::noteFolderChanged (const juce::String& folderPath)
{
    // The trailing slash keeps siblings apart: "/bank/Bass/" matches "/bank/Bass/a" but not
    // "/bank/Bass 2/a".
    movedFolders.push_back (folderPath + "/");
    ++mutations;
}

bool BrowserPoll::isChangedSinceIndex (const juce::String& path) const
{
    if (changedPaths.count (path) != 0)
        return true;

    for (const auto& folder : movedFolders)
        if (path.startsWith (folder))
            return true;

    return false;
}
