/*
 * Replaces the global new and delete so that each request through them raises one atomic counter;
 * a caller reads it before and after a stretch of code and takes the difference. Under the address
 * sanitizer the counter stays at 0.
 */
#include "tests/measurement/CountedAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

#if defined(__SANITIZE_ADDRESS__)

bool counted_allocation::counting()
{
    return false;
}

#else

bool counted_allocation::counting()
{
    return true;
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc may answer a size of 0 with null, which would look like exhausted memory here, so one
    // byte is requested instead.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#endif

long counted_allocation::allocationsSoFar()
{
    return g_allocations.load();
}
