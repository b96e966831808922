// The kernel's debug dumps follow the debug mask of the limits: with the class
// of intermediate results the timing calculation writes them, opening with the
// gradient amplifier's switch time; without it nothing is dumped.

#include "tests/kernel/TraceCapture.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/SeqLim.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long intermediateResults = 0x80020;
// The 3t scanner's fast gradient mode: 22 mT/m reached at 10 us per mT/m.
constexpr const char* switchTimeLine = "calculateTiming theGPA.getGradSwitchTime()    =  220.000000 [us]";

TEST(KernelDump, IntermediateResultsOpenWithTheSwitchTime)
{
    const scansim::BuildPaths paths{USTREL_BUILD_DIR};
    scansim::HostSequence host("ustrel", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    ASSERT_FALSE(status::isFailure(host.init()));
    ASSERT_FALSE(status::isFailure(host.newProtocol()));
    {
        const TraceCapture quiet;
        ASSERT_FALSE(status::isFailure(host.prepare()));
        EXPECT_FALSE(quiet.contains("Intermediate Results"));
    }
    host.limits().setDebugMaskRegistry(intermediateResults);
    const TraceCapture trace;
    ASSERT_FALSE(status::isFailure(host.prepare()));
    EXPECT_TRUE(trace.contains("SBBZEBKernel::calculateTiming *                  Intermediate Results"));
    EXPECT_TRUE(trace.contains(switchTimeLine));
    host.limits().setDebugMaskRegistry(0);
}

// A readout the gradients cannot play fails the kernel's timing with a trace of its own in a plain preparation only:
// the limit search, a preparation that may correct the protocol and the time estimate stay quiet.
TEST(KernelDump, AFailingReadoutIsTracedOnlyInAPlainPreparation)
{
    constexpr const char* kernelLine = " Preparation of readout gradient failed.";
    const scansim::BuildPaths paths{USTREL_BUILD_DIR};
    scansim::HostSequence host("ustrel", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    ASSERT_FALSE(status::isFailure(host.init()));
    ASSERT_FALSE(status::isFailure(host.newProtocol()));
    // 30 mm at 128 columns and 260 Hz per pixel needs more than the scanner's 40 mT/m.
    ASSERT_TRUE(host.editor().force("readout_fov", "30").accepted());
    for (const unsigned long context :
         {prep_context::normal, prep_context::binarySearch, prep_context::mayChangeProt, prep_context::timeEstimate}) {
        const TraceCapture trace;
        EXPECT_TRUE(status::isFailure(host.editor().sequence().prepare(&host.prot(), context))) << context;
        EXPECT_EQ(trace.contains(kernelLine), context == prep_context::normal) << context;
    }
}

} // namespace
