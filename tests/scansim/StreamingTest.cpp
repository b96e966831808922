// A run streams: writing the event log costs no allocation per block, however long the measurement.

#include "scansim/io/EventLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Counts calls of the replaced global operator new and requires that the count stands still while
// an EventLogWriter writes 50000 blocks. The counter is atomic, so allocations from several
// threads would add up correctly. Memory taken by calling malloc directly does not show in it.
std::atomic<long> allocations{0};

} // namespace

// Every allocation of this test program is counted; all forms of new and delete go through malloc and free.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would look like a failure here, so a request for no bytes
    // asks for one.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Forwards without counting, so an array allocation adds one and not two.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    // Returns null on failure where the plain form throws.
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace scansim {
namespace {

TEST(EventLog, WritesBlocksWithoutAllocating)
{
    events::GradientEvent gradients[3] = {};
    for (events::GradientEvent& g : gradients) {
        std::strcpy(g.id, "lobe");
        g.rampUp = 100;
        g.duration = 1100;
        g.rampDown = 100;
        g.amplitude = 12.345678901234;
    }
    events::ReadoutEvent adc{};
    std::strcpy(adc.id, "ADC");
    adc.columns = 256;
    adc.dwell_ns = 7800;
    adc.header.addToEvalInfoMask(MDH_ONLINE | MDH_PHASEFFT);
    events::BlockView view;
    view.duration = 10000;
    view.gradients = {gradients, 3};
    view.readouts = {&adc, 1};

    char path[] = "/tmp/streaming-log.XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        EventLogWriter writer(path, EventLogHeader{});
        constexpr long warmUp = 10;
        constexpr long blocks = 50000; // many times the file buffer
        // The first writes may allocate; they come before the count is taken, so only allocations
        // that recur with later blocks are measured.
        for (long i = 0; i < warmUp; ++i)
            writer.write(view);
        const long before = allocations.load();
        for (long i = 0; i < blocks; ++i) {
            // The start moves on by 10000 with each block, so the times written grow as in a long
            // run.
            view.start += view.duration;
            writer.write(view);
        }
        EXPECT_EQ(allocations.load() - before, 0) << "allocations while writing " << blocks << " blocks";
        EXPECT_FALSE(writer.failed()) << writer.error();
        writer.commit();
    }
    // The writer's scope has ended, so it is destroyed before its file is removed.
    std::remove(path);
}

} // namespace
} // namespace scansim
