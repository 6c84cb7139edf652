/*
 * Replaces the global operator new and delete for the whole program that links it, so that
 * allocations can be counted. Each allocation passes through note(), which raises the process-wide
 * totals while a CountAllocations lives and the calling thread's total while that thread has a
 * CountThisThreadsAllocations. The totals are never reset: a scope remembers where they stood at
 * its start and answers the difference, which lets scopes nest.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // A depth and not a flag, so that the end of an inner scope does not switch off counting for
    // the outer one.
    std::atomic<int> countingDepth { 0 };
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<std::size_t> bytesAllocated { 0 };

    // constinit rules out initialisation at run time, which would otherwise have to happen inside
    // operator new on a thread's first use.
    constinit thread_local int threadCountingDepth = 0;
    constinit thread_local std::size_t threadAllocations = 0;

    // Must not allocate, or operator new would call itself without end. It runs before the memory
    // is obtained, so a failed request counts too, and it adds the size asked for, not the rounded
    // one.
    void note (std::size_t size) noexcept
    {
        if (countingDepth.load (std::memory_order_relaxed) > 0)
        {
            allocations.fetch_add (1, std::memory_order_relaxed);
            bytesAllocated.fetch_add (size, std::memory_order_relaxed);
        }

        if (threadCountingDepth > 0)
            ++threadAllocations;
    }

    void* allocate (std::size_t size)
    {
        note (size);

        // malloc (0) may return null, which would look like a failure here, while operator new
        // must return a real pointer.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        note (size);

        const auto align = static_cast<std::size_t> (alignment);
        // Rounded up because aligned_alloc expects a multiple of the alignment: 100 bytes at 64
        // become 163 / 64 * 64 = 128.
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception has to be caught here, as one leaving a noexcept function ends the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Every form can use free, because both malloc and aligned_alloc hand out memory that free
// accepts.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace testsupport
{
    std::size_t allocationCount() noexcept { return allocations.load(); }
    std::size_t allocatedBytes() noexcept { return bytesAllocated.load(); }

    CountAllocations::CountAllocations() noexcept : start (allocations.load()), startBytes (bytesAllocated.load())
    {
        countingDepth.fetch_add (1);
    }

    CountAllocations::~CountAllocations() { countingDepth.fetch_sub (1); }

    std::size_t CountAllocations::count() const noexcept { return allocations.load() - start; }
    std::size_t CountAllocations::bytes() const noexcept { return bytesAllocated.load() - startBytes; }

    // Create, read and destroy this on one thread: the depth and the total are thread-local, so
    // another thread would use its own.
    CountThisThreadsAllocations::CountThisThreadsAllocations() noexcept : start (threadAllocations)
    {
        ++threadCountingDepth;
    }

    CountThisThreadsAllocations::~CountThisThreadsAllocations() { --threadCountingDepth; }

    std::size_t CountThisThreadsAllocations::count() const noexcept { return threadAllocations - start; }
}
