#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

// Ways to make writes fail for one scope. Tests run as root, so permissions alone cannot refuse a
// write; resource limits can, and so can permissions once the superuser's overrides are dropped.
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

    // Permission bits bind this thread as they bind any user: the superuser's overrides of file
    // permissions leave the thread's effective capabilities for the scope (they stay permitted, so
    // the end of the scope raises them again). Capabilities are per thread; file work on another
    // thread keeps them. dropped says whether it took.
    struct PermissionsBindTheSuperuser
    {
        PermissionsBindTheSuperuser()
        {
            if (syscall (SYS_capget, &header, saved) != 0)
                return;

            __user_cap_data_struct lowered[2] = { saved[0], saved[1] };

            for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
                lowered[capability / 32].effective &= ~(1u << (capability % 32));

            dropped = syscall (SYS_capset, &header, lowered) == 0;
        }

        ~PermissionsBindTheSuperuser()
        {
            if (dropped)
                syscall (SYS_capset, &header, saved);
        }

        PermissionsBindTheSuperuser (const PermissionsBindTheSuperuser&) = delete;
        PermissionsBindTheSuperuser& operator= (const PermissionsBindTheSuperuser&) = delete;

        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct saved[2] {};
        bool dropped = false;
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
