#pragma once

#include <cstddef>

// The processor test program replaces the global allocation functions (ThreadAllocationCounter.cpp)
// so that a test can prove an audio-thread path allocates nothing. Only allocations made on the
// thread that holds the scope are counted: the message thread's timers and JUCE's own threads
// keep running around the test without disturbing the figure.
namespace processortests
{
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
