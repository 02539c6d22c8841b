#pragma once

namespace kelvotest
{
// Counts the heap allocations and releases the current thread makes while an instance is alive (the test
// binary replaces the global allocation functions to make this possible). Counters do not nest.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int count() const { return allocations; }
    int releaseCount() const { return releases; }

private:
    int allocations = 0;
    int releases = 0; // through operator delete
};
} // namespace kelvotest
