/*
 * Replaces the global operator new and delete with versions built on malloc and free that count a
 * thread's allocations while a scope is open on it. The replaced forms of new go through two
 * helpers, which call note() before they allocate. A scope raises the thread's depth and remembers
 * the running total, so count() is a difference. The total is not set back between scopes, so an
 * inner scope's allocations also show in an outer one.
 */
#include "processor/ThreadAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Constant initialisation lets operator new read these at any moment, even before dynamic
    // initialisation has run.
    constinit thread_local int countingDepth = 0;
    constinit thread_local std::size_t allocations = 0;

    void note() noexcept
    {
        if (countingDepth > 0)
            ++allocations;
    }

    void* allocate (std::size_t size)
    {
        note();

        // malloc (0) may return null, which would look like a failure here, so an empty request
        // takes one byte.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        note();

        const auto align = static_cast<std::size_t> (alignment);
        // Rounded up to a multiple of the alignment, which aligned_alloc may insist on: 33 bytes
        // at 32 become 64.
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
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// free also takes memory from aligned_alloc, so the aligned forms need no separate path.
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace processortests
{
    CountThisThreadsAllocations::CountThisThreadsAllocations() noexcept : start (allocations)
    {
        ++countingDepth;
    }

    // The depth is per thread, so a scope must end on the thread that began it.
    CountThisThreadsAllocations::~CountThisThreadsAllocations() { --countingDepth; }

    std::size_t CountThisThreadsAllocations::count() const noexcept { return allocations - start; }
}
