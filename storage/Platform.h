#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The one place that knows where the plug-in's files live on this platform and how to work around
// the file-system behaviour of the JUCE version we build on. Every file location of the program,
// every file time that is compared and every rename goes through here, so a platform difference is
// mended once. Comparisons that ignore case, and the natural order, are in storage/TextCompare.h.
//
// Everything here is free of shared mutable state and may be called from any thread.
namespace platform
{
    //==============================================================================================
    // Names the folders are made of.
    inline constexpr const char* makerName = "Corvane Tessly";
    inline constexpr const char* productName = "N75 Skylane";

    //==============================================================================================
    // Base folders.

    // The user's application data folder (~/.config on Linux).
    juce::File userAppDataFolder();

    // The folder the bank, the loops and the user guides live under. JUCE's common documents
    // folder is /opt on Linux, which users cannot write, so there it is the user's documents
    // folder (XDG_DOCUMENTS_DIR, else ~/Documents).
    juce::File commonDocumentsFolder();

    //==============================================================================================
    // Per-user locations below the application data folder A. None of them is created here.

    juce::File makerAppDataFolder();        // A/Corvane Tessly
    juce::File productAppDataFolder();      // A/Corvane Tessly/N75 Skylane
    juce::File settingsFolder();            // A/Corvane Tessly/N75 Skylane/Settings
    juce::File midiMapFolder();             // A/Corvane Tessly MIDI/N75 Skylane
    juce::File supportFolder();             // A/Application Support/Corvane Tessly/N75 Skylane
    juce::File footswitchFile();            // supportFolder()/Footswitch.txt
    juce::File recentLoopsFile();           // supportFolder()/Recent Loops.txt

    // The file a juce::PropertiesFile with this folderName, applicationName and filenameSuffix
    // belongs in: A/folderName/applicationName.suffix. Use it in place of
    // PropertiesFile::Options::getDefaultFile, which on Linux puts the folder into the home folder
    // itself; open the file with the PropertiesFile (File, Options) constructor.
    juce::File propertiesFile (const juce::String& folderName, const juce::String& applicationName,
                               const juce::String& filenameSuffix);

    //==============================================================================================
    // Shared locations below the common documents folder D. None of them is created here.

    juce::File productDocumentsFolder();    // D/Corvane Tessly/N75 Skylane
    juce::File bankRootFolder();            // productDocumentsFolder()/Presets
    juce::File loopsFolder();               // productDocumentsFolder()/Loops
    juce::File userGuidesFolder();          // productDocumentsFolder()/User Guides

    // The user guide whose file name ends in suffix ("EN_D.pdf", "DE.pdf", ...):
    // D/Corvane Tessly/N75 Skylane/User Guides/N75 Skylane User Guide-<suffix>.
    juce::File userGuideFile (const juce::String& suffix);

    //==============================================================================================
    // File times. JUCE reports whole seconds on Linux, so a rewrite within the same second would go
    // unseen; these read the full-precision time of the file system (following a symbolic link,
    // as JUCE does). Both answer 0 when the file's attributes cannot be read.

    juce::int64 modificationTimeNs (const juce::File& file);    // nanoseconds since 1970 UTC
    juce::int64 modificationTimeMs (const juce::File& file);    // the same, in whole milliseconds

    //==============================================================================================
    // Listing folders. Every listing of the program goes through here, not through JUCE's
    // directory iterator: a name on disk is bytes, and JUCE copies a name that is not valid UTF-8
    // into a buffer sized by the characters it decodes (an overlong form decodes to fewer bytes,
    // an overlong zero ends the count), writing past its end, and its text walkers step past the
    // end of a sequence cut short. Such a name is left out here before any string is made of it.

    struct FolderEntry
    {
        juce::File file;
        juce::String name;              // the file's name
        bool isFolder = false;          // a folder, or a symbolic link to one
        bool isSymbolicLink = false;

        bool isHidden() const           { return name.startsWithChar ('.'); }
    };

    // Why a folder could not be listed: its path is longer than the system lets a program open
    // (nested too deep), or anything else (missing, not a folder, no permission).
    enum class ListingFailure
    {
        none,
        pathTooLong,
        unreadable
    };

    // What folder holds, in the order of the file system, leaving out "." and ".." (and any name
    // made of dots alone, as JUCE's iterator does) and every name that is not valid UTF-8. Empty
    // when the folder cannot be read; failure, when given, says why.
    std::vector<FolderEntry> listFolder (const juce::File& folder, ListingFailure* failure = nullptr);

    //==============================================================================================
    // Renaming and moving.

    // Renames or moves a file, folder or symbolic link to a path where nothing stands. Never
    // removes or replaces whatever is at the target: a rename onto a name that differs only in
    // case beside a distinct file fails and leaves both files. When the target names the very same
    // entry under another spelling (a change of case on a case-insensitive file system) the name
    // goes through a temporary name, so the change of case takes. A file moved to another volume is
    // copied, and the original is removed only once the whole copy is on disk. False when from
    // does not exist or nothing was moved.
    bool renameNoReplace (const juce::File& from, const juce::File& to);

    // Puts replacement (a finished file) in target's place in one rename within their folder, so
    // that a reader sees the old file or the new one and never a mix. A failure leaves target as
    // it was: it is never deleted or copied over first, as juce::File::replaceFileIn does when its
    // rename fails. The folder's entry is then flushed to disk. False when the rename fails or the
    // two do not share a folder.
    bool replaceFileAtomically (const juce::File& replacement, const juce::File& target);

    // The safe save of finished bytes: writes them to a temporary sibling of target (hidden unless
    // temporaryFileOptions says otherwise; juce::TemporaryFile's options), checks the stream and
    // the length on disk (a short write while flushing is not reported by the stream), then puts it
    // in place with replaceFileAtomically. On any failure the earlier file stays as it was and the
    // temporary file is removed.
    bool replaceFileWithData (const juce::File& target, const void* data, size_t size,
                              int temporaryFileOptions = juce::TemporaryFile::useHiddenFile);

    // Writes all of data to an open file descriptor, going on after a partial write or an
    // interrupted call. False at the first write that fails or writes nothing (a full disk).
    bool writeAll (int fd, const void* data, size_t size) noexcept;

    // True for an existing file that is marked read-only (no write permission for anyone, the form
    // juce::File::setReadOnly gives it and the counterpart of the read-only attribute elsewhere)
    // or that this process may not write. The mark counts even for the superuser.
    bool isReadOnlyFile (const juce::File& file);

    // The same for a folder: nothing may be added to it, removed from it or renamed in it. Marked
    // read-only (no write permission for anyone) or not writable by this process; the mark counts
    // even for the superuser, who could otherwise write anywhere.
    bool isReadOnlyFolder (const juce::File& folder);

    //==============================================================================================
    // Reading files from outside. Whatever a check saw a moment earlier, the path may name anything
    // by the time it is opened: a named pipe renamed over a preset makes a blocking open wait for a
    // writer for good, and a device may never end. Every reader of a file from outside opens it
    // here, without blocking (O_NONBLOCK) and, where links say so, without following a symbolic
    // link at the end of the path (O_NOFOLLOW); the open descriptor itself (fstat) must be a
    // regular file, and everything is read from that descriptor.

    enum class Links
    {
        follow,     // a symbolic link to a regular file reads as that file
        refuse      // a symbolic link at the end of the path reads as notRegular
    };

    enum class ReadStatus
    {
        read,       // bytes holds what was read
        missing,    // nothing at the path, or an empty path
        notRegular, // a folder, a named pipe, a device, a socket, or a refused symbolic link
        tooLarge,   // more than the limit (readFileBytes without allowCut)
        failed      // it could not be opened or read
    };

    struct FileBytes
    {
        ReadStatus status = ReadStatus::failed;
        juce::MemoryBlock bytes;
        juce::int64 sizeWhenOpened = 0;     // the file's size on the open descriptor
        bool cut = false;                   // more than maxBytes were there (only with allowCut)
    };

    // The whole file, refused as tooLarge above maxBytes (also when it grows past them while it is
    // read); with allowCut, its first maxBytes and cut set when more followed.
    FileBytes readFileBytes (const juce::File& file, size_t maxBytes, bool allowCut = false,
                             Links links = Links::follow);

    // A seekable stream that reads from the open descriptor, for readers that walk a file (the
    // audio readers); null unless a regular file was opened. status, when given, says why not.
    std::unique_ptr<juce::InputStream> openFileForReading (const juce::File& file, Links links = Links::follow,
                                                           ReadStatus* status = nullptr);

    // Moves a file or folder into the user's trash the way desktops expect (XDG_DATA_HOME/Trash or
    // ~/.local/share/Trash, with the information file that lets the user put it back), creating
    // the trash folders when missing. False, with nothing changed, when from does not exist or
    // cannot be moved there (for example a folder on another volume; a file is copied across).
    bool moveToTrash (const juce::File& file);

    //==============================================================================================
    // Opening things with the desktop.

    // Opens a file or folder with the desktop's default application. The path goes to the opener
    // ("xdg-open", else "gio open") as one argument, never through a shell, and the file itself is
    // never run. False when no opener could be started.
    bool openWithSystem (const juce::File& file);

    // Opens a web address in the default browser, the same way.
    bool openUrl (const juce::String& address);

    // Shows a folder (or the folder holding a file) in the desktop's file manager.
    bool revealInFileManager (const juce::File& fileOrFolder);

    // What messages call the desktop's file manager ("Explorer" on Windows).
    juce::String fileManagerName();

    // What became of a file, folder or web address handed to the desktop's opener, learnt without
    // waiting: the opener runs on in a process of its own (a PDF viewer it starts may stay for
    // hours), and a watcher process beside it reports its exit status. Move-only; destroying it
    // stops listening and leaves the opener alone.
    class DesktopOpening
    {
    public:
        enum class Outcome
        {
            running,     // the opener has not ended yet
            opened,      // it ended with success
            noOpener,    // neither "xdg-open" nor "gio" is on the PATH
            failed       // it ended with an error, by a signal, or could not be run
        };

        // An opening that is already over: what startDesktopOpen answers when it cannot start one,
        // and what tests hand to code that waits for an opening.
        static DesktopOpening finished (Outcome outcome, const juce::String& openerName = {}, int exitStatus = 0);

        // An opening whose opener's exit status (one int) arrives on the read end of a pipe; takes
        // the descriptor over and makes it non-blocking.
        static DesktopOpening watching (int reportFd, const juce::String& openerName);

        DesktopOpening (DesktopOpening&& other) noexcept;
        DesktopOpening& operator= (DesktopOpening&& other) noexcept;
        ~DesktopOpening();

        // Never blocks. running until the opener ended; from then on its outcome, which stays.
        Outcome poll();

        // "xdg-open" or "gio open"; empty when there was none.
        const juce::String& getOpenerName() const noexcept  { return openerName; }

        // The opener's exit status once it failed: 127 when it could not be run, -1 when it ended
        // by a signal or its watcher vanished.
        int getExitStatus() const noexcept                  { return exitStatus; }

    private:
        DesktopOpening (int readEnd, juce::String opener) noexcept;
        void finish (Outcome result, int status) noexcept;

        int fd = -1;
        Outcome outcome = Outcome::running;
        juce::String openerName;
        int exitStatus = 0;
    };

    // Hands target (a path or a web address) to "xdg-open", else to "gio open", as one argument,
    // never through a shell; a file is never run itself. Any thread.
    DesktopOpening startDesktopOpen (const juce::String& target);

    //==============================================================================================
    // Paths.

    // The child of folder with exactly this name. juce::File::getChildFile reads a name that
    // begins with '~' as a home folder ("~x" is user x's home); names typed by users or found on
    // disk go through here instead. name must not hold '/'.
    juce::File childFile (const juce::File& folder, const juce::String& name);

    // True when both paths exist and name the same file-system entry (without following a
    // symbolic link at the end): the same file under two spellings, or two hard links.
    bool areSameEntry (const juce::File& a, const juce::File& b);

    // True when file lies strictly inside folder once every symbolic link on both paths is
    // resolved (a path whose end does not exist yet is judged by its deepest existing part; a
    // dangling symbolic link counts as outside).
    bool isInsideResolvingLinks (const juce::File& file, const juce::File& folder);

    // The number at the start of text, read as juce::String::getDoubleValue reads it (leading
    // white space, a sign, the longest number, "inf" and "nan"; 0 when there is none), with an
    // exponent of more than five digits cut to 99999 first: JUCE 7.0.5 gathers the exponent's
    // digits in an int, which overflows on a text such as "1e9999999999". The value is the same,
    // since so large an exponent already gives infinity or zero. The text is taken only up to
    // its first character beyond ASCII (no number holds one), so no overlong or broken UTF-8
    // form can pass as a letter or digit. Every number read from outside text (typed values,
    // preset files, host states, loop headers) goes through here.
    double readDouble (const juce::String& text);

    namespace detail
    {
        // The rename used where the file system refuses the no-replace flag; reachable here so that
        // tests can run it on a file system that has the flag.
        bool renameNoReplaceFallback (const juce::File& from, const juce::File& to);
    }
}
