#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

// Ways to make writes fail for one scope. Tests run as root, so permissions alone cannot refuse a
// write; resource limits can.
namespace testsupport
{
    // Files cannot grow beyond `bytes` (the signal that would end the process is ignored, so
    // writes fail part way instead).
    struct FileSizeLimit
    {
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &saved);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit lowered = saved;
            lowered.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &lowered);
        }

        ~FileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, previousHandler);
        }

        FileSizeLimit (const FileSizeLimit&) = delete;
        FileSizeLimit& operator= (const FileSizeLimit&) = delete;

        rlimit saved {};
        void (*previousHandler) (int) = nullptr;
    };

    // The process can open no further file.
    struct NoFreeFileDescriptors
    {
        NoFreeFileDescriptors()
        {
            getrlimit (RLIMIT_NOFILE, &saved);
            const int lowestFree = ::open ("/dev/null", O_RDONLY);
            ::close (lowestFree);
            rlimit lowered = saved;
            lowered.rlim_cur = (rlim_t) lowestFree;
            setrlimit (RLIMIT_NOFILE, &lowered);
        }

        ~NoFreeFileDescriptors() { setrlimit (RLIMIT_NOFILE, &saved); }

        NoFreeFileDescriptors (const NoFreeFileDescriptors&) = delete;
        NoFreeFileDescriptors& operator= (const NoFreeFileDescriptors&) = delete;

        rlimit saved {};
    };
}
