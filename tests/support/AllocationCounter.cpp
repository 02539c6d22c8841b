// Global allocation functions that count, per thread, while a kelvotest::AllocationCounter is alive.
#include "support/AllocationCounter.h"
#include <cstdlib>
#include <new>

namespace
{
// Null while this thread has no counter, otherwise the address of the live counter's member. Being
// thread-local, they need no locking and ignore what other threads allocate.
thread_local int* activeCount = nullptr;
thread_local int* activeReleases = nullptr;

// Deleting null is legal and releases nothing, so it is not counted. std::free suits both kinds of
// block handed out below.
void release (void* p) noexcept
{
    if (p != nullptr && activeReleases != nullptr)
        ++*activeReleases;
    std::free (p);
}

// The request is counted before it is made. malloc may return null for size 0, which would look
// like a failure here, so one byte is requested.
void* allocate (std::size_t size)
{
    if (activeCount != nullptr)
        ++*activeCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeCount != nullptr)
        ++*activeCount;
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace kelvotest
{
AllocationCounter::AllocationCounter()
{
    activeCount = &allocations;
    activeReleases = &releases;
}
// Sets null instead of restoring an earlier counter, so an outer one would stop counting here. It
// must run on the thread that constructed the object.
AllocationCounter::~AllocationCounter()
{
    activeCount = nullptr;
    activeReleases = nullptr;
}
} // namespace kelvotest

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// A failure has to come back as null, because an exception leaving a noexcept function ends the
// program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
// The size and alignment forms ignore their extra arguments, since std::free needs only the
// pointer.
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
