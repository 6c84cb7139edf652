#include "engine/WideVectors.h"

#include <atomic>

namespace
{
    bool processorHasAvx2() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        // FMA too: the wide drives use it.
        return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
#else
        return false;
#endif
    }

    // Asked once, when the library loads, so that no audio call ever waits on a first-use guard.
    const bool hasAvx2 = processorHasAvx2();
}

std::atomic<bool> widevectors::detail::wideEnabled { hasAvx2 };

bool widevectors::available() noexcept
{
    return hasAvx2;
}

void widevectors::setAllowed (bool shouldBeAllowed) noexcept
{
    detail::wideEnabled.store (hasAvx2 && shouldBeAllowed, std::memory_order_relaxed);
}
