/*
 * Moves a file or folder into the desktop's trash, which keeps the entry in "files" and a text
 * with its old path and deletion date in "info" under the same name. moveToTrash first claims a
 * name by creating the information file exclusively, then renames the entry into place, and
 * withdraws the claim if the rename fails. writeNewFile reports its reason through errno, which
 * the caller reads straight after it.
 */
#include "storage/Platform.h"
#include "storage/PlatformNative.h"
#include "storage/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The platform module's trash: the desktops' shared trash folder with its information files.

namespace platform
{
namespace
{
    using namespace native;

    //==============================================================================================
    juce::File trashFolder()
    {
        // A relative or undecodable value is ignored, and the folder under the home directory is
        // used.
        if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
            if (const auto folder = textFromUtf8 (dataHome, std::strlen (dataHome)))
                return juce::File (*folder).getChildFile ("Trash");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
    }

    bool makePrivateFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        // Missing parents get ordinary permissions; only the last folder is created with 0700.
        if (! folder.getParentDirectory().createDirectory())
            return false;

        // mkdir also fails when another process has just made the folder, so its presence is
        // checked once more.
        return ::mkdir (NativePath (folder).get(), 0700) == 0 || folder.isDirectory();
    }

    // The path as the trash information file stores it: percent-encoded UTF-8, '/' kept.
    juce::String encodeTrashPath (const juce::String& path)
    {
        juce::String result;
        const char* bytes = path.toRawUTF8();

        for (size_t i = 0; bytes[i] != 0; ++i)
        {
            const auto c = (unsigned char) bytes[i];

            // The cast to char selects JUCE's ASCII-only test, so each byte of a multi-byte
            // character is encoded: "é" becomes "%C3%A9" and a space "%20". The padding turns a
            // tab's single digit into "%09".
            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("-_.!~*'()/").containsChar ((juce::juce_wchar) c))
                result += (char) c;
            else
                result += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String localDeletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm parts {};
        localtime_r (&now, &parts);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &parts);
        return text;
    }

    bool writeNewFile (const juce::File& file, const juce::String& content)
    {
        // O_EXCL makes creation fail with EEXIST when the name is in use, even if another process
        // took it a moment ago.
        const int fd = ::open (NativePath (file).get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const char* bytes = content.toRawUTF8();
        const bool ok = writeAll (fd, bytes, std::strlen (bytes));
        // close comes first in the expression so that it runs even after a failed write; its own
        // failure counts too.
        return (::close (fd) == 0) && ok;
    }
}

bool moveToTrash (const juce::File& file)
{
    struct stat info;

    // lstat lets a dangling link be trashed as an entry in its own right.
    if (file.getFullPathName().isEmpty() || ! lstatPath (NativePath (file).get(), info))
        return false;

    const auto trash = trashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const bool isFolder = S_ISDIR (info.st_mode);
    // A folder's name is kept whole, since a dot in it starts no extension: a second "v1.2"
    // becomes "v1.2 2", while a second "Pad.txt" becomes "Pad 2.txt".
    const auto stem = isFolder ? file.getFileName() : file.getFileNameWithoutExtension();
    const auto extension = isFolder ? juce::String() : file.getFileExtension();
    const auto description = "[Trash Info]\nPath=" + encodeTrashPath (file.getFullPathName())
                           + "\nDeletionDate=" + localDeletionDate() + "\n";

    for (int n = 1; n <= 1000; ++n)
    {
        const auto name = (n == 1 ? stem : stem + " " + juce::String (n)) + extension;
        const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");
        const auto trashed = filesFolder.getChildFile (name);

        if (! writeNewFile (infoFile, description))
        {
            // Only a name already in use leads to the next number; another error would recur with
            // each name.
            if (errno == EEXIST)
                continue;

            return false;
        }

        if (renameNoReplace (file, trashed))
            return true;

        // Nothing was moved, so the description must not stay behind without its entry.
        infoFile.deleteFile();

        struct stat existing;

        // If an entry holds the name in "files" although "info" had none, the next number is
        // tried.
        if (! lstatPath (NativePath (trashed).get(), existing))
            return false;    // the move itself failed, not the name
    }

    return false;
}
}
