#pragma once

#include <cstddef>

// Counts heap allocations made on the current thread while a scope is alive. The replacement
// global operator new lives in AllocationCounter.cpp, linked into every test executable.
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
