// Streaming a measurement must not allocate per event block: this program counts every allocation.
#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so it is ready even for allocations made by static objects before main.
std::atomic<long> allocations{0};

} // namespace

// Replaces the global operator for the whole program. The default array form forwards to it, so
// array allocations are counted as well.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc may return null for zero bytes, which would look like a failure, so at least one byte
    // is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Memory comes from malloc above, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Runs inside the measured stretch, so it only counts and keeps no copy of a block, which would
// itself allocate.
class CountingSink : public events::EventSink
{
public:
    Status blockPlayed(const events::BlockView& view) override
    {
        blocks += 1;
        readouts += static_cast<long>(view.readouts.size());
        return 0x28140002u;
    }
    long blocks = 0;
    long readouts = 0;
};

TEST(Streaming, PlaysKernelBlocksWithoutAllocating)
{
    sGRAD_PULSE_TRAP slice("gs");
    slice.prepAmplitude(100, 2100, 100, 6.0);
    sGRAD_PULSE_PE phase("pe");
    sGRAD_PULSE_RO read("ro");
    read.prepAmplitude(200, 2760, 200, 5.0);
    sRF_PULSE_SINC rf("SRFExcit");
    rf.setDuration(2000);
    rf.setSamples(500);
    rf.setThickness(5.0);
    rf.setFlipAngle(15.0);
    rf.prepSinc(nullptr, nullptr);
    sREADOUT adc("adc");
    adc.setColumns(256);
    adc.setDwellTime(10000);
    sFREQ_PHASE set;
    sFREQ_PHASE neg;
    sSYNC_OSC osc;
    CountingSink sink;
    events::EventSink* previous = events::setEventSink(&sink);
    events::resetRun();

    const long blocks = 20000;
    // Taken after all pulses are built and prepared, so only the loop is measured.
    const long before = allocations.load();
    for (long i = 0; i < blocks; ++i) {
        // The amplitude runs from -3.2 to 3.1 in steps of 0.1 and repeats every 64 blocks, so
        // successive blocks differ.
        phase.prepAmplitude(200, 800, 200, static_cast<double>(i % 64 - 32) * 0.1);
        set.setPhase(static_cast<double>(i) * 50.0);
        neg.setPhase(-static_cast<double>(i) * 50.0);
        adc.getMDH().setClin(i % 64);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &osc);
        fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &slice);
        fRTEI(100, nullptr, &rf);
        fRTEI(2300, nullptr, nullptr, nullptr, &phase);
        // With a ramp of 200 the flat top lasts from 2500 to 5060, exactly the readout's 256 x 10
        // µs.
        fRTEI(2300, nullptr, nullptr, nullptr, nullptr, &read);
        fRTEI(2500, &set, nullptr, &adc);
        fRTEI(2500 + 2560, &neg);
        fRTEI(8000);
        ASSERT_EQ(fRTEBFinish(), 0x28140002u) << events::lastRefusal();
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(sink.blocks, blocks);
    EXPECT_EQ(sink.readouts, blocks);
    events::setEventSink(previous);
}

} // namespace
