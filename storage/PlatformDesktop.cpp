#include "storage/Platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The platform module's desktop opener: files, folders and web addresses handed to "xdg-open" or
// "gio open", and the watcher that reports how the opening went.

namespace platform
{
namespace
{
    //==============================================================================================
    // The first executable of that name on PATH, or empty.
    std::string findProgram (const char* name)
    {
        const char* path = std::getenv ("PATH");
        const std::string folders = (path != nullptr && *path != 0) ? path : "/usr/local/bin:/usr/bin:/bin";

        for (size_t start = 0; start <= folders.size();)
        {
            const auto end = std::min (folders.find (':', start), folders.size());
            const auto folder = folders.substr (start, end - start);
            const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + name;

            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;

            start = end + 1;
        }

        return {};
    }

    // The argument vector of a program call; the strings must outlive it.
    std::vector<char*> makeArgv (const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        argv.push_back (const_cast<char*> (program.c_str()));

        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);
        return argv;
    }

    // False when there was no status to wait for.
    bool waitForChild (pid_t child, int& status) noexcept
    {
        for (;;)
        {
            if (::waitpid (child, &status, 0) == child)
                return true;

            if (errno != EINTR)
                return false;
        }
    }

    // Runs a program with these arguments, never through a shell, detached from this process: the
    // intermediate child exits at once and the program is left to init, so no thread of ours waits
    // for it (the plug-in may be unloaded long before it ends) and no zombie stays behind.
    bool spawnDetached (const std::string& program, const std::vector<std::string>& arguments)
    {
        const auto argv = makeArgv (program, arguments);
        const pid_t child = ::fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            // Only async-signal-safe calls from here on: this process was forked from a threaded one.
            if (::fork() == 0)
            {
                ::setsid();
                ::execv (argv[0], argv.data());
            }

            ::_exit (0);
        }

        int status = 0;
        waitForChild (child, status);
        return true;
    }

    // The watcher between this process and the opener: it runs the opener, waits for it and
    // writes its exit status into report. It is a grandchild of ours and so belongs to init once
    // its parent has exited; nothing of this process waits for it. Async-signal-safe calls only.
    [[noreturn]] void runOpenerWatcher (char* const* argv, int report) noexcept
    {
        ::setsid();

        // A host that ignores SIGCHLD hands that on: its children are then reaped unasked, the
        // wait below finds no status, and a failed opening would pass for a success.
        ::signal (SIGCHLD, SIG_DFL);
        const pid_t opener = ::fork();

        if (opener == 0)
        {
            ::execv (argv[0], argv);
            ::_exit (127);
        }

        int result = 127;

        if (opener > 0)
        {
            int status = 0;
            const bool ended = waitForChild (opener, status);
            result = ended && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        [[maybe_unused]] const auto written = ::write (report, &result, sizeof (result));
        ::_exit (0);
    }

    bool openWithDesktop (const juce::String& target)
    {
        const auto text = target.toStdString();

        if (const auto opener = findProgram ("xdg-open"); ! opener.empty())
            return spawnDetached (opener, { text });

        if (const auto gio = findProgram ("gio"); ! gio.empty())
            return spawnDetached (gio, { "open", text });

        return false;
    }
}

//==================================================================================================
bool openWithSystem (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && openWithDesktop (file.getFullPathName());
}

bool openUrl (const juce::String& address)
{
    return address.isNotEmpty() && openWithDesktop (address);
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    return openWithSystem (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

juce::String fileManagerName()
{
    return "the file manager";
}

//==================================================================================================
DesktopOpening::DesktopOpening (int readEnd, juce::String opener) noexcept
    : fd (readEnd), openerName (std::move (opener))
{
}

DesktopOpening DesktopOpening::finished (Outcome result, const juce::String& opener, int status)
{
    DesktopOpening opening (-1, opener);
    opening.finish (result, status);
    return opening;
}

DesktopOpening DesktopOpening::watching (int reportFd, const juce::String& opener)
{
    if (reportFd >= 0)
        ::fcntl (reportFd, F_SETFL, ::fcntl (reportFd, F_GETFL) | O_NONBLOCK);

    return DesktopOpening (reportFd, opener);
}

DesktopOpening::DesktopOpening (DesktopOpening&& other) noexcept
    : fd (std::exchange (other.fd, -1)), outcome (other.outcome), openerName (std::move (other.openerName)),
      exitStatus (other.exitStatus)
{
}

DesktopOpening& DesktopOpening::operator= (DesktopOpening&& other) noexcept
{
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);

        fd = std::exchange (other.fd, -1);
        outcome = other.outcome;
        openerName = std::move (other.openerName);
        exitStatus = other.exitStatus;
    }

    return *this;
}

DesktopOpening::~DesktopOpening()
{
    if (fd >= 0)
        ::close (fd);
}

void DesktopOpening::finish (Outcome result, int status) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
    outcome = result;
    exitStatus = status;
}

DesktopOpening::Outcome DesktopOpening::poll()
{
    if (fd < 0)
        return outcome;

    int status = 0;
    const auto got = ::read (fd, &status, sizeof (status));

    if (got == (ssize_t) sizeof (status))
        finish (status == 0 ? Outcome::opened : Outcome::failed, status);
    else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Outcome::running;
    else
        finish (Outcome::failed, -1);    // the watcher ended without a word

    return outcome;
}

DesktopOpening startDesktopOpen (const juce::String& target)
{
    const auto text = target.toStdString();
    std::string program;
    std::vector<std::string> arguments;
    juce::String name;

    if (program = findProgram ("xdg-open"); ! program.empty())
    {
        arguments = { text };
        name = "xdg-open";
    }
    else if (program = findProgram ("gio"); ! program.empty())
    {
        arguments = { "open", text };
        name = "gio open";
    }
    else
    {
        return DesktopOpening::finished (DesktopOpening::Outcome::noOpener);
    }

    if (target.isEmpty())
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, -1);

    // Built before forking: the children may only make async-signal-safe calls.
    const auto argv = makeArgv (program, arguments);
    int report[2];

    if (::pipe2 (report, O_CLOEXEC) != 0)
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);

    const pid_t child = ::fork();

    if (child == 0)
    {
        ::close (report[0]);

        if (::fork() == 0)
            runOpenerWatcher (argv.data(), report[1]);

        ::_exit (0);
    }

    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);
    }

    int status = 0;
    waitForChild (child, status);
    return DesktopOpening::watching (report[0], name);
}
}
