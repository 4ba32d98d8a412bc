#pragma once

#include <cstddef>

// Counts heap calls (every allocation, and every free of a block) made on the current thread while
// a scope is alive, at the level of malloc and free: operator new and the C calls of libraries
// alike. The replacement allocator lives in AllocationCounter.cpp, linked into every test
// executable.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    size_t startCount;
    bool wasCounting;
};
