// A cardiac phase step of the retro loop that fails names the step: the interleaved preparation, the TI fill, the
// slices, the fill after them or the TR fill end. A failed fill keeps the status that its block was refused with; a
// failed preparation or slice pass is the loop's failure.

#include "src/sequences/zeb_kalo/SeqLoopRetro.h"
#include "tests/kernel/TraceCapture.h"

#include "platform/events/EventSink.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"

#include <gtest/gtest.h>

namespace {

constexpr Status refusedBlock = 0xEE260005u; // any failure the hardware gives a block
constexpr long fill_us = 1000;

// Refuses every block once `left` blocks have played.
class RefusingSink : public events::EventSink
{
public:
    explicit RefusingSink(long left) : m_left(left) {}
    Status blockPlayed(const events::BlockView&) override { return m_left-- > 0 ? 0x28140002u : refusedBlock; }

private:
    long m_left;
};

enum class Failing
{
    Preparation,
    Slices,
    None,
};

// The phase level with an interleaved inversion, its three fills, and inner passes that fail where asked; the slices
// end the heartbeat at once.
class PhaseStep : public SeqLoopRetro
{
public:
    explicit PhaseStep(Failing failing) : m_failing(failing)
    {
        m_lPhysioMethod1 = SEQ::METHOD_RETROGATING;
        m_bInterleavedIR = true;
        m_lInversion = SEQ::VOLUME_SELECTIVE;
        m_lFillTime1 = m_lFillTime2 = m_lFillTime3 = fill_us;
        m_PhasesToMeasure = 2;
    }
    bool runPhases(SeqLim& lim)
    {
        MrProt prot;
        return runPhaseLoop(nullptr, &prot, &lim, nullptr, nullptr, nullptr);
    }

protected:
    bool runInnerSliceLoopPre(KernelCallback, MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*, sREADOUT*) override
    {
        return m_failing != Failing::Preparation;
    }
    bool runInnerSliceLoopPost(KernelCallback, MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*, sREADOUT*) override
    {
        setbTriggerFound(true);
        return m_failing != Failing::Slices;
    }

private:
    Failing m_failing;
};

TEST(RetroPhaseStep, AFailingStepNamesItselfAndAFillKeepsItsStatus)
{
    struct Case
    {
        Failing failing;
        long blocksBeforeRefusal; // the fills are the only blocks of a step
        const char* said;
        Status status;
    };
    const Case cases[] = {
        {Failing::Preparation, 3, "SeqLoopRetro::runPhaseLoop: Error encountered in runInnerSliceLoopPre(...).",
         status::loopFailed},
        {Failing::None, 0, "SeqLoopRetro::runPhaseLoop: Error encountered in fSBBFillTimeRun(...).", refusedBlock},
        {Failing::Slices, 3, "SeqLoopRetro::runPhaseLoop: Error encountered in runInnerSliceLoopPost(...).",
         status::loopFailed},
        {Failing::None, 1, "SeqLoopRetro::runPhaseLoop: Error encountered in fSBBFillTimeRun(...).", refusedBlock},
        {Failing::None, 2, "SeqLoopRetro::runPhaseLoop: Error encountered in insertTRFillEnd.", refusedBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        RefusingSink sink(c.blocksBeforeRefusal);
        events::EventSink* previous = events::setEventSink(&sink);
        TraceCapture traces;
        SeqLim lim;
        PhaseStep loop(c.failing);
        EXPECT_FALSE(loop.runPhases(lim));
        events::setEventSink(previous);
        EXPECT_TRUE(traces.contains(c.said));
        EXPECT_EQ(loop.getNLSStatus(), c.status) << std::hex << loop.getNLSStatus();
    }
}

TEST(RetroPhaseStep, AStepThatPlaysLeavesTheLoopSucceeded)
{
    RefusingSink sink(3);
    events::EventSink* previous = events::setEventSink(&sink);
    SeqLim lim;
    PhaseStep loop(Failing::None);
    EXPECT_TRUE(loop.runPhases(lim));
    events::setEventSink(previous);
    EXPECT_TRUE(status::isSuccess(loop.getNLSStatus())) << std::hex << loop.getNLSStatus();
}

} // namespace
