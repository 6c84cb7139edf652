#pragma once

#include <cstddef>

// Counts calls of the global allocation functions while a scope is active. Only the programs that
// link the replacement operators (the real-time and the processor tests) may use this.
namespace testsupport
{
    // Number of allocations seen since the process started while counting was on, and the bytes
    // they asked for.
    std::size_t allocationCount() noexcept;
    std::size_t allocatedBytes() noexcept;

    // While one of these lives, every global operator new on any thread is counted.
    class CountAllocations
    {
    public:
        CountAllocations() noexcept;
        ~CountAllocations();
        CountAllocations (const CountAllocations&) = delete;
        CountAllocations& operator= (const CountAllocations&) = delete;

        // Allocations made since this scope began, and the bytes they asked for.
        std::size_t count() const noexcept;
        std::size_t bytes() const noexcept;

    private:
        std::size_t start, startBytes;
    };

    // While one of these lives, only the allocations of the thread that made it are counted: the
    // message thread's timers and JUCE's own threads can keep running around the test.
    class CountThisThreadsAllocations
    {
    public:
        CountThisThreadsAllocations() noexcept;
        ~CountThisThreadsAllocations();
        CountThisThreadsAllocations (const CountThisThreadsAllocations&) = delete;
        CountThisThreadsAllocations& operator= (const CountThisThreadsAllocations&) = delete;

        // Allocations this thread made since the scope began.
        std::size_t count() const noexcept;

    private:
        std::size_t start;
    };
}
