// A measurement streams: once prepared, the loop plays any number of kernel calls without allocating.

#include "platform/events/EventBlock.h"
#include "platform/events/Readout.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The address sanitizer brings its own allocator, which a replaced operator new would not pair with: there the count
// is not taken.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool countingAllocations = false;
namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
} // namespace
#else
constexpr bool countingAllocations = true;
namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
} // namespace

// Replaces the global operator new for the program. The default operator new[] forwards to it, so
// arrays are counted too, while direct calls of malloc are not.
void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    // malloc(0) may return null, which would be taken for exhausted memory here, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// Compilers may call this sized form instead of the plain one, so both have to give malloc's
// memory back with free.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

// Plays one event block holding a single wait. The first failing status is returned as it is, and
// the block is finished only if both earlier calls succeeded.
Status quietKernel(MrProt*, SeqLim*, SeqExpo*, long, long, long, long)
{
    Status s = fRTEBInit(sROT_MATRIXUnity);
    if (status::isSuccess(s))
        s = fRTEI(4000);
    return status::isSuccess(s) ? fRTEBFinish() : s;
}

TEST(Streaming, ARunAllocatesNothing)
{
    if (!countingAllocations)
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    sSLICE_POS slices[maxSlicePositions];
    sREADOUT adc("adc");
    prot.tr()[0] = 30000;
    prot.sliceSeries().slices = 3;
    prot.averages = 2;
    prot.preparations().inversion = SEQ::SLICE_SELECTIVE;
    prot.ti()[0] = 20000;
    prot.tr()[0] = 200000;
    ASSERT_TRUE(status::isSuccess(fSUPrepSlicePosArray(&prot, &lim, slices)));
    SeqLoopBH loop;
    loop.setLinesToMeasure(64);
    loop.setlPreparingTime(1);
    ASSERT_TRUE(loop.prep(&prot, &lim, &expo));
    long negativeFill = 0;
    ASSERT_TRUE(loop.TrTiFillTimes(&prot, &lim, &expo, 4000, 1, 0, 0, 0, 0, &negativeFill));
    events::resetRun();
    // Counting covers the run alone: preparation, fill times and the reset of the events are done
    // by now and may allocate.
    g_allocations = 0;
    g_counting = true;
    const bool ok = loop.run(&quietKernel, &prot, &lim, &expo, slices, &adc);
    // Switched off before the checks, because building a failure message may itself allocate.
    g_counting = false;
    ASSERT_TRUE(ok) << std::hex << loop.getNLSStatus();
    EXPECT_EQ(g_allocations.load(), 0);
}

} // namespace
