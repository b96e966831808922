// The loop's debug traces: each kind appears under its own gate of the debug word and no other, none while a limit
// search tries out protocols, and the drawing of the nest shows every level once, inside its enclosing one.

#include "platform/events/EventBlock.h"
#include "platform/events/Readout.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/TraceSink.h"
#include "tests/kernel/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Plays a loop under a chosen debug word while a TraceCapture collects the lines, then compares
// those lines with the expected texts. The tests share one path, prepareAndRun: set the debug
// word, prep, TrTiFillTimes, then run with playKernel as the kernel. The fixture's TR, slices and
// lines and the kernel duration below are quoted as numbers in the expected texts, so they can
// only be changed together with them. EchoLoop adds one more level to the nest for the drawing
// test.
constexpr long kernelDuration_us = 5000;
// The union of the five words in EachKindComesUnderItsGateOnly: 0x100000 with 0x01, 0x02, 0x04,
// 0x10 and 0x20, whose low bits add up to 0x37.
constexpr unsigned long allGates = 0x100037;

Status playKernel(MrProt*, SeqLim*, SeqExpo*, long, long, long, long)
{
    Status s = fRTEBInit(sROT_MATRIXUnity);
    // The first failing status is handed back unchanged, and the block is finished only if both
    // calls before it succeeded.
    if (status::isSuccess(s))
        s = fRTEI(kernelDuration_us);
    return status::isSuccess(s) ? fRTEBFinish() : s;
}

// A loop with an echo level of two passes, under its own names.
class EchoLoop : public SeqLoop
{
protected:
    const SeqLoopTraceNames& traceNames() const override
    {
        // Static, because the method returns a reference that must outlive the call. The last two
        // strings label the echo level in the drawing, "echoes" where it opens and "Echoes" where
        // it closes.
        static const SeqLoopTraceNames names{"EchoLoop::RunInnerLoops", "EchoLoop::TrTiFillTimes",
                                             "EchoLoop::calcMeasurementTimeUsec", "echoes", "Echoes"};
        return names;
    }
    // Has to agree with the number of echoPass calls in runEchoLevel. With 3 lines and 2 slices it
    // gives the 3 x 2 x 2 = 12 kernel calls of the drawing test.
    long echoFactor() const override { return 2; }
    bool runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                      bool bLevels) override
    {
        // A failing first pass skips the second, and the false goes up to the caller.
        return echoPass(pProt, pLim, pExpo, pSlcPos, pADC, bLevels) &&
               echoPass(pProt, pLim, pExpo, pSlcPos, pADC, bLevels);
    }
};

// GoogleTest builds a new fixture for each test, so a changed TR or context does not reach the
// next one.
class LoopTraces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before fSUPrepSlicePosArray, which reads this protocol. Two slices of 5000 us need
        // 10000 of the 20000, and the remaining 10000 is shared as a fill of 5000 per slice.
        prot.tr()[0] = 20000;
        prot.sliceSeries().slices = 2;
        EXPECT_TRUE(status::isSuccess(fSUPrepSlicePosArray(&prot, &lim, slices)));
        loop.setLinesToMeasure(3);
    }
    // Prepares and plays with the given debug word; the traces of both end up in the capture.
    bool prepareAndRun(SeqLoop& l, unsigned long debugWord)
    {
        // Set before prep, so that the traces of the preparation are gated by the same word as
        // those of the run.
        lim.setDebugMaskRegistry(debugWord);
        // The order matters: the fill times are worked out only on a prepared loop, and a failure
        // in either step returns false before anything is played.
        if (!l.prep(&prot, &lim, &expo) ||
            !l.TrTiFillTimes(&prot, &lim, &expo, kernelDuration_us, 1, 0, 0, 0, 0, &negativeFill))
            return false;
        events::resetRun();
        return l.run(&playKernel, &prot, &lim, &expo, slices, &adc);
    }

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    sSLICE_POS slices[maxSlicePositions];
    sREADOUT adc{"adc"};
    SeqLoop loop;
    long negativeFill = 0;
};

struct GateCase
{
    // One low bit together with 0x100000, which the cases have in common.
    unsigned long gate;
    std::vector<std::string> shown;
};

TEST_F(LoopTraces, EachKindComesUnderItsGateOnly)
{
    // The numbers follow from SetUp: TRMin is 2 x 5000 = 10000, TRFill is (20000 - 10000) / 2 =
    // 5000, and the imaging time is 3 lines x 20000 = 60000.
    const GateCase cases[] = {
        {0x100001, {"SeqLoop::TrTiFillTimes: running  ---", "SeqLoop::RunInnerLoops: running  ---"}},
        {0x100002, {"SeqLoop::TrTiFillTimes: finished ---"}},
        {0x100004,
         {"SeqLoop::TrTiFillTimes: lScanTime                                =     5000",
          "SeqLoop::TrTiFillTimes: pMrProt->tr()[0]                         =    20000",
          "SeqLoop::calcMeasurementTimeUsec:ImageScanningTimeUsec       =      60000.0",
          "SeqLoop::RunInnerLoops:m_LoopsOuter            = 1"}},
        {0x100010, {"SeqLoop::RunInnerLoops: +-- outer slices (1)"}},
        {0x100020,
         {"Conc   0. (0) TR    20000; TRMin    10000; TRFill     5000; TRFillEnd        0;",
          "SeqLoop::RunInnerLoops:lTRFill              = 5000", "calling Kernel with lSlice=  1"}},
    };
    // The texts of all cases together, so that each gate is also checked against what belongs to
    // the others.
    std::vector<std::string> all;
    for (const GateCase& c : cases)
        all.insert(all.end(), c.shown.begin(), c.shown.end());
    for (const GateCase& c : cases) {
        // A new capture for each gate; with a shared one, lines from an earlier gate would count
        // as shown under this one.
        const TraceCapture capture;
        ASSERT_TRUE(prepareAndRun(loop, c.gate)) << std::hex << loop.getNLSStatus();
        for (const std::string& text : all) {
            const bool bShown = std::find(c.shown.begin(), c.shown.end(), text) != c.shown.end();
            // Works in both directions: a missing text of this gate fails, and so does a text of
            // another gate that appears.
            EXPECT_EQ(capture.contains(text), bShown) << std::hex << c.gate << ": " << text;
        }
    }
}

TEST_F(LoopTraces, ABinarySearchIsSilent)
{
    prot.tr()[0] = 3000; // too short: the conflict traces would come too
    lim.setContext(1);
    const TraceCapture capture;
    EXPECT_FALSE(prepareAndRun(loop, allGates));
    // Shows that the run was refused because of TR, the very case that has an error trace to
    // suppress.
    EXPECT_EQ(loop.getNLSStatus(), status::loopTRConflict);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();

    // The same failing preparation outside the search now leaves its error trace, which proves
    // that the context alone caused the silence. The kernel's 5000 exceeds the TR of 3000.
    lim.setContext(0);
    EXPECT_FALSE(prepareAndRun(loop, allGates));
    EXPECT_EQ(capture.severityOf("SeqLoop::TrTiFillTimes: >>>>None Interleaved: m_lTRMin (m_lEffScanTime + "
                                 "getScanTimeOscBit() + lActualDB) = 5000 > pMrProt->tr()[0] =  3000;"),
              traceError);
}

// Every level opens once, inside the one before it, and closes in the reverse order with a bar of the full 60
// characters; the kernel, called twelve times, is drawn once.
TEST_F(LoopTraces, TheDrawingShowsTheNestOnce)
{
    EchoLoop echoes;
    // SetUp configured only the fixture's own loop, so this one needs its line count here.
    echoes.setLinesToMeasure(3);
    const TraceCapture capture;
    ASSERT_TRUE(prepareAndRun(echoes, looptrace::structure)) << std::hex << echoes.getNLSStatus();
    const std::string name = "EchoLoop::RunInnerLoops: ";
    // Six levels open, the kernel is drawn, and six levels close, thirteen lines in all. Some
    // levels close under another label than they opened with: "outer slices" ends as "loop outer",
    // "inner slices" as "slices".
    const std::vector<std::string> expected = {
        "+-- outer slices (1)",
        "|  +-- Hadamard (1)",
        "|  |  +-- phases (1)",
        "|  |  |  +-- echoes (2)",
        "|  |  |  |  +-- inner slices (length may vary) (2)",
        "|  |  |  |  |  +-- kernel loop (1)",
        "|  |  |  |  |  |  Kernel",
        "|  |  |  |  |  +-------------------------------- kernel loop",
        "|  |  |  |  +---------------------------------------- slices",
        "|  |  |  +------------------------------------------- Echoes",
        "|  |  +---------------------------------------------- phases",
        "|  +----------------------------------------------- Hadamard",
        "+------------------------------------------------ loop outer",
    };
    // Must stop the test on a mismatch, because the loop below indexes the captured lines by the
    // expected count.
    ASSERT_EQ(capture.lines().size(), expected.size());
    // rfind with start 0 can match only at the beginning, so this is a prefix test and whatever
    // follows in the line is left open.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(capture.lines()[i].rfind(name + expected[i], 0), 0u) << capture.lines()[i];
}

} // namespace
