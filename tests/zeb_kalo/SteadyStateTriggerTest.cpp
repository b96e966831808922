// The steady-state trigger of retrospective gating on the host, which has no monitoring unit: dummy rounds until the
// simulated trigger of every fifth check, then the rounds of the trigger delay, readouts off throughout.

#include "src/sequences/zeb_kalo/SteadyStateTriggerRetro.h"
#include "tests/kernel/TraceCapture.h"

#include "platform/events/EventBlock.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Call
{
    long mode;
    long slice;
    bool readouts;
};
std::vector<Call> calls;

Status recordingKernel(MrProt*, SeqLim*, SeqExpo*, long mode, long slice, long, long)
{
    calls.push_back({mode, slice, fRTIsReadoutEnabled()});
    return 0x28140002u;
}

MrProt gatedProtocol()
{
    MrProt prot;
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().method1 = SEQ::METHOD_RETROGATING;
    prot.physiology().signal(SEQ::SIGNAL_EKG).triggerDelay_us = 100000;
    prot.fastImaging().segments = 2;
    prot.tr()[0] = 50000;
    return prot;
}

TEST(SteadyStateTriggerRetro, HostWaitsFiveChecksThenPlaysTheTriggerDelay)
{
    MrProt prot = gatedProtocol();
    SeqBuildBlockSteadyStateTriggerRetro block(nullptr);
    block.setlInnerSliceLoop(2);
    block.setlSliceOffset(3);
    block.setpKernel(recordingKernel);
    ASSERT_TRUE(block.prep(&prot, nullptr, nullptr));
    calls.clear();
    fRTSetReadoutEnable(1);
    ASSERT_TRUE(block.run(&prot, nullptr, nullptr, nullptr));
    EXPECT_TRUE(fRTIsReadoutEnabled());
    // Five waiting rounds of two slices, the first call of each asking for the wake-up; then 100 ms x 2 segments /
    // 2 slices / 50 ms = 2 rounds of the trigger delay.
    std::vector<long> modes;
    for (const Call& c : calls) {
        modes.push_back(c.mode);
        EXPECT_FALSE(c.readouts);
    }
    const std::vector<long> expected = {0x60, 0x40, 0x60, 0x40, 0x60, 0x40, 0x60,
                                        0x40, 0x60, 0x40, 0x40, 0x40, 0x40, 0x40};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(calls.front().slice, 3);
    EXPECT_EQ(calls[1].slice, 4);
}

// With the debug mode the host traces each call that waits for the trigger, not the calls of the trigger delay.
TEST(SteadyStateTriggerRetro, DebugModeTracesOnlyTheWaitingCalls)
{
    MrProt prot = gatedProtocol();
    SeqBuildBlockSteadyStateTriggerRetro block(nullptr);
    block.setlInnerSliceLoop(2);
    block.setbDebugModeActive(true);
    block.setpKernel(recordingKernel);
    ASSERT_TRUE(block.prep(&prot, nullptr, nullptr));
    calls.clear();
    const TraceCapture traces;
    ASSERT_TRUE(block.run(&prot, nullptr, nullptr, nullptr));
    const auto waiting = std::count_if(traces.lines().begin(), traces.lines().end(), [](const std::string& line) {
        return line.find("Waiting for trigger") != std::string::npos;
    });
    const long delayCalls = 4; // 2 rounds of the trigger delay, 2 slices each
    EXPECT_EQ(static_cast<long>(waiting), static_cast<long>(calls.size()) - delayCalls);
    EXPECT_TRUE(traces.contains("Trigger found"));
}

TEST(SteadyStateTriggerRetro, RefusesWhatItCannotKeepSteady)
{
    struct Case
    {
        const char* name;
        void (*edit)(MrProt&);
    };
    const Case cases[] = {
        {"inversion", [](MrProt& p) { p.preparations().inversion = SEQ::SLICE_SELECTIVE; }},
        {"no signal", [](MrProt& p) { p.physiology().signal1 = SEQ::SIGNAL_NONE; }},
        {"no TR", [](MrProt& p) { p.tr()[0] = 0; }},
    };
    for (const Case& c : cases) {
        MrProt prot = gatedProtocol();
        c.edit(prot);
        SeqBuildBlockSteadyStateTriggerRetro block(nullptr);
        EXPECT_FALSE(block.prep(&prot, nullptr, nullptr)) << c.name;
        EXPECT_EQ(block.getNLSStatus(), status::loopFailed) << c.name;
        block.setpKernel(recordingKernel);
        EXPECT_FALSE(block.run(&prot, nullptr, nullptr, nullptr)) << c.name;
    }
}

} // namespace
