#pragma once

#include "browser/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

//==================================================================================================
// The bank browser's knowledge of the bank between its own looks: the thread "N75 preset bank
// poll" that builds a new index in one pass per start, the index adopted from the last pass, the
// bank's fingerprint as the browser last saw it, and the records of the browser's own changes
// that the index does not show yet (the search and the tag counts leave those entries out). A
// pass that ends posts its result to the message thread, where it goes to the receiver; one that
// arrives after the poll is gone does nothing.
//
// The fingerprint is a walk over every file of the bank, so only the thread takes it: after the
// browser's own re-read the first pass that starts brings the fingerprint of the bank as the
// browser then saw it (and of what changed after, which the browser finds in its folders' times).
//
// No lock: the thread reads only what start handed it and the index it builds, which is never
// changed once posted. Everything else is message thread only. The index a newer one replaced is
// let go on the thread, at the start of its next pass, since freeing a big one takes a while.
class BrowserPoll
{
public:
    static constexpr const char* pollThreadName = "N75 preset bank poll";

    // What a pass hands back: the fingerprint it saw and its index (0 and null when the bank root
    // was no folder), with the browser's counts when it started.
    struct PassResult
    {
        juce::int64 fingerprint = 0;
        std::shared_ptr<BankIndex> index;
        int startMutationCount = 0;
        int startRefreshCount = 0;
    };

    using Receiver = std::function<void (const PassResult&)>;
    using Post = std::function<void (std::function<void()>)>;

    explicit BrowserPoll (Receiver receiver);
    ~BrowserPoll();

    //==============================================================================================
    // The thread.

    // Starts a pass unless one is running; post takes its result to the message thread.
    void start (const Post& post);
    bool isRunning() const;

    // Waits for a running pass to end; false when it had not after timeoutMs.
    bool waitForPass (int timeoutMs);

    // Asks a running pass to stop and waits for it: the walk checks before every entry and every
    // file it reads, so it stops within one bounded read. Nothing is posted after the request.
    void stop();

    //==============================================================================================
    // The message-thread side of a pass.

    // Takes the pass's index when it has one; a pass that started after the browser's last change
    // of the bank has seen every change recorded, so the records go. True when an index came.
    bool adopt (const PassResult& result);

    // Whether the pass saw a bank other than the one the browser last saw. A pass that started
    // before the browser's last re-read may predate the browser's own write: it tells nothing, and
    // the next one looks again.
    bool sawChangeOutside (const PassResult& result) const;

    // Whether the pass is the first to start after the browser's last own re-read: its fingerprint
    // is then the bank as the browser saw it, with whatever changed since.
    bool bringsFingerprintOfOwnLook (const PassResult& result) const;

    void acceptFingerprint (juce::int64 fingerprint) noexcept     { fingerprintSeen = fingerprint; awaitingOwnLook = false; }

    // After the browser re-read the bank itself (after its own changes to it): the next pass to
    // start brings the fingerprint.
    void expectFingerprintOfOwnLook() noexcept                   { ++refreshes; awaitingOwnLook = true; }

    const std::shared_ptr<BankIndex>& bankIndex() const noexcept  { return index; }
    juce::int64 bankFingerprint() const noexcept                  { return fingerprintSeen; }
    int mutationCount() const noexcept                            { return mutations; }

    //==============================================================================================
    // Records of the browser's own changes, honoured until a later pass has seen them. Each adds
    // one to the mutation count.
    void noteFileChanged (const juce::String& path);
    void noteFolderChanged (const juce::String& folderPath);
    bool isChangedSinceIndex (const juce::String& path) const;

private:
    class FingerprintThread : public juce::Thread
    {
    public:
        FingerprintThread();
        ~FingerprintThread() override;

        void run() override;

        // Written only while the thread is idle, before it starts.
        std::shared_ptr<BankIndex> previousIndex;
        int startMutationCount = 0;
        int startRefreshCount = 0;
        Post post;
        std::weak_ptr<Receiver> receiver;
        std::vector<std::shared_ptr<BankIndex>> retiredIndexes;     // let go of first
    };

    std::shared_ptr<Receiver> receiver;             // the posted results' way back; gone with the poll
    std::shared_ptr<BankIndex> index;
    std::vector<std::shared_ptr<BankIndex>> retired;    // indexes replaced, till the next pass lets them go
    juce::int64 fingerprintSeen = 0;
    bool awaitingOwnLook = false;
    int mutations = 0;
    int refreshes = 0;                              // the browser's own re-reads
    std::unordered_set<juce::String> changedPaths;
    std::vector<juce::String> movedFolders;         // each with a trailing "/"
    FingerprintThread thread;
};
