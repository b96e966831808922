// The measurement loop plays the nest in the documented order, calls every kernel exactly once, and plays exactly the
// time that it exports (the waits for triggers left out).

#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

namespace {

// One kernel call as the loop made it, with the header the loop wrote.
struct Call
{
    long mode, slice, partition, line;
    long repetition, acquisition, phase, headerSlice;
    bool lastInMeas, lastInConcat, firstInSlice, lastInSlice, phaseCorrection, phaseStabReference;
    bool readoutsOn;
    std::int64_t time; // us when the call began
};

// The kernel: records the call and plays one block of a known length.
struct Kernel
{
    static inline std::vector<Call> calls;
    static inline long duration = 5000;
    static inline sREADOUT* adc = nullptr;

    static Status run(MrProt*, SeqLim*, SeqExpo*, long mode, long slice, long partition, long line)
    {
        const MdhProxy& h = adc->getMDH();
        calls.push_back({mode, slice, partition, line, h.getCrep(), h.getCacq(), h.getCphs(), h.getCslc(),
                         h.isInEvalInfoMask(MDH_LASTSCANINMEAS), h.isInEvalInfoMask(MDH_LASTSCANINCONCAT),
                         h.isInEvalInfoMask(MDH_FIRSTSCANINSLICE), h.isInEvalInfoMask(MDH_LASTSCANINSLICE),
                         h.isInEvalInfoMask(MDH_PHASCOR), h.isInEvalInfoMask(MDH_REFPHASESTABSCAN),
                         fRTIsReadoutEnabled(), sRT.getTime_us()});
        Status s = fRTEBInit(sROT_MATRIXUnity);
        if (status::isSuccess(s))
            s = fRTEI(duration);
        return status::isSuccess(s) ? fRTEBFinish() : s;
    }
};

// Sums what is played.
struct PlayedTime : events::EventSink
{
    std::int64_t total = 0;
    std::int64_t waits = 0;
    std::vector<std::int64_t> inversions; // start of each block that inverts
    Status blockPlayed(const events::BlockView& block) override
    {
        total += block.duration;
        waits += block.triggerWait;
        for (const events::RFEvent& rf : block.rfPulses)
            if (rf.role == RFRole::Inversion) {
                inversions.push_back(block.start);
                break;
            }
        return status::ok;
    }
};

class Loop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kernel::calls.clear();
        Kernel::duration = 5000;
        Kernel::adc = &adc;
        prot.tr()[0] = 100000;
        prot.kSpace().phaseEncodingLines = 8;
        previousSink = events::setEventSink(&played);
        physio::resetPhysiology();
    }
    void TearDown() override { events::setEventSink(previousSink); }

    // Prepares the loop as a sequence would, with one kernel of Kernel::duration per call.
    bool prepare(long lines, long partitions = 1)
    {
        loop.setLinesToMeasure(lines);
        loop.setPartitionsToMeasure(partitions);
        EXPECT_TRUE(status::isSuccess(fSUPrepSlicePosArray(&prot, &lim, slices)));
        if (!loop.prep(&prot, &lim, &expo))
            return false;
        return loop.TrTiFillTimes(&prot, &lim, &expo, Kernel::duration, 1, 0, 0, 0, 0, &negativeFill);
    }
    bool run()
    {
        events::resetRun();
        played = PlayedTime{};
        return loop.run(&Kernel::run, &prot, &lim, &expo, slices, &adc);
    }
    std::vector<Call> imagingCalls() const
    {
        std::vector<Call> result;
        for (const Call& c : Kernel::calls)
            if (c.mode == kernelmode::imaging)
                result.push_back(c);
        return result;
    }

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    sSLICE_POS slices[maxSlicePositions];
    sREADOUT adc{"adc"};
    SeqLoopBH loop;
    long negativeFill = 0;
    PlayedTime played;
    events::EventSink* previousSink = nullptr;
};

TEST_F(Loop, PlaysEveryLinePartitionSliceAndAverageOnceWithPartitionsInsideLines)
{
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().partitions = 3;
    prot.sliceSeries().slices = 2;
    prot.averages = 2;
    prot.tr()[0] = 20000;
    ASSERT_TRUE(prepare(4, 3));
    ASSERT_TRUE(run()) << std::hex << loop.getNLSStatus();

    const std::vector<Call> calls = imagingCalls();
    ASSERT_EQ(calls.size(), 4u * 3u * 2u * 2u);
    std::set<std::tuple<long, long, long, long>> seen;
    for (const Call& c : calls) {
        EXPECT_TRUE(seen.insert({c.line, c.partition, c.slice, c.acquisition}).second);
        EXPECT_EQ(c.headerSlice, c.slice);
    }
    // Outer to inner: lines, partitions, inner averages, slices.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        const Call& a = calls[i - 1];
        const Call& b = calls[i];
        const auto key = [](const Call& c) { return std::make_tuple(c.line, c.partition, c.acquisition, c.slice); };
        EXPECT_LT(key(a), key(b)) << i;
    }
}

TEST_F(Loop, MarksTheLastScansOfEachConcatenationAndOfTheMeasurement)
{
    prot.sliceSeries().slices = 4;
    prot.sliceSeries().concatenations = 2;
    prot.repetitions = 1;
    ASSERT_TRUE(prepare(3));
    ASSERT_TRUE(run());
    const std::vector<Call> calls = imagingCalls();
    long lastInMeas = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        lastInMeas += calls[i].lastInMeas ? 1 : 0;
    EXPECT_EQ(lastInMeas, 1);
    EXPECT_TRUE(calls.back().lastInMeas);
    // Each concatenation of each measurement ends with its own mark.
    long lastInConcat = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].lastInConcat)
            continue;
        ++lastInConcat;
        EXPECT_TRUE(i + 1 == calls.size() || calls[i + 1].line == 0) << i;
    }
    EXPECT_EQ(lastInConcat, 4);
    EXPECT_TRUE(calls.front().firstInSlice);
}

struct TimingCase
{
    const char* name;
    long slices, concatenations, multiSlice, averages, repetitions, preparingTime, phases, tr;
    bool phaseCorrection;
    bool darkBlood = false;
    bool oscillatorBit = false;
    bool intro = false;
};

// Names the case in test listings and failure messages.
void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoopTiming : public Loop, public ::testing::WithParamInterface<TimingCase>
{
};

TEST_P(LoopTiming, PlaysTheExportedTime)
{
    const TimingCase& c = GetParam();
    prot.sliceSeries().slices = c.slices;
    prot.sliceSeries().concatenations = c.concatenations;
    prot.kSpace().multiSliceMode = c.multiSlice;
    prot.averages = c.averages;
    prot.repetitions = c.repetitions;
    prot.tr()[0] = c.tr;
    loop.setlPreparingTime(c.preparingTime);
    loop.setPhasesToMeasure(c.phases);
    loop.setbPhaseCorrectionScan(c.phaseCorrection);
    prot.preparations().darkBlood = c.darkBlood;
    loop.setPerformOscBit(c.oscillatorBit);
    prot.intro = c.intro;
    loop.setPerformTokTokTok(true);
    ASSERT_TRUE(prepare(6)) << std::hex << loop.getNLSStatus();
    ASSERT_TRUE(run()) << std::hex << loop.getNLSStatus();

    EXPECT_DOUBLE_EQ(static_cast<double>(played.total - played.waits), loop.getTotalMeasTimeUsec(&prot, &lim));
    EXPECT_EQ(played.waits, 0);
    // Each kernel call is one request.
    EXPECT_EQ(static_cast<long>(Kernel::calls.size()),
              (c.repetitions + 1) * loop.getKernelRequestsPerMeasurement(&lim, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopTiming,
    ::testing::Values(TimingCase{"oneSlice", 1, 1, SEQ::MSM_INTERLEAVED, 1, 0, 0, 1, 50000, false},
                      TimingCase{"interleaved", 5, 1, SEQ::MSM_INTERLEAVED, 2, 0, 0, 1, 100000, false},
                      TimingCase{"concatenations", 7, 3, SEQ::MSM_INTERLEAVED, 1, 2, 0, 1, 30000, false},
                      TimingCase{"sequential", 3, 3, SEQ::MSM_SEQUENTIAL, 1, 0, 0, 1, 12340, false},
                      TimingCase{"preparingScans", 2, 1, SEQ::MSM_INTERLEAVED, 1, 1, 150000, 1, 40000, false},
                      TimingCase{"phases", 2, 1, SEQ::MSM_INTERLEAVED, 1, 0, 0, 3, 20000, false},
                      TimingCase{"sequentialPhases", 2, 2, SEQ::MSM_SEQUENTIAL, 2, 0, 50000, 3, 20000, false},
                      TimingCase{"phaseCorrection", 3, 1, SEQ::MSM_INTERLEAVED, 1, 0, 0, 1, 40000, true},
                      TimingCase{"darkBlood", 2, 1, SEQ::MSM_INTERLEAVED, 1, 0, 0, 1, 200000, false, true},
                      TimingCase{"oscillatorBitAndIntro", 2, 1, SEQ::MSM_INTERLEAVED, 1, 1, 0, 1, 30000, false, false,
                                 true, true}),
    [](const ::testing::TestParamInfo<TimingCase>& p) { return std::string(p.param.name); });

TEST_F(Loop, EveryPassLastsOneTR)
{
    prot.sliceSeries().slices = 3;
    prot.tr()[0] = 33335; // the remainder of the 10 us raster goes to the fill at the end of the pass
    ASSERT_TRUE(prepare(4));
    ASSERT_TRUE(run());
    const std::vector<Call> calls = imagingCalls();
    for (std::size_t i = 3; i < calls.size(); i += 3)
        EXPECT_EQ(calls[i].time - calls[i - 3].time, 33335) << i;
    // Within the pass the slices follow one TR fill apart.
    EXPECT_EQ((calls[1].time - calls[0].time) % 10, 0);
}

TEST_F(Loop, PreparingScansPlayAtLineZeroWithTheReadoutsOff)
{
    prot.sliceSeries().slices = 2;
    prot.tr()[0] = 40000;
    loop.setlPreparingTime(90000); // ceil(90000 / 40000) = 3 scans
    ASSERT_TRUE(prepare(4));
    EXPECT_EQ(loop.getlPreparingScans(), 3);
    ASSERT_TRUE(run());
    long preparing = 0;
    for (const Call& c : Kernel::calls) {
        if (c.mode != kernelmode::preparing)
            continue;
        ++preparing;
        EXPECT_EQ(c.line, 0);
        EXPECT_FALSE(c.readoutsOn);
    }
    EXPECT_EQ(preparing, 3 * 2);
    EXPECT_TRUE(imagingCalls().front().readoutsOn);
    EXPECT_EQ(Kernel::calls[6].mode, kernelmode::imaging);
}

TEST_F(Loop, AReferencePassIsOneFlaggedCallPerSlice)
{
    prot.sliceSeries().slices = 3;
    prot.tr()[0] = 40000;
    prot.phaseStabilisation = true;
    loop.setbPhaseCorrectionScan(true);
    ASSERT_TRUE(prepare(4));
    ASSERT_TRUE(run());
    long correction = 0, stabilisation = 0;
    for (const Call& c : Kernel::calls) {
        EXPECT_EQ(c.phaseCorrection, c.mode == kernelmode::phaseCorrection);
        EXPECT_EQ(c.phaseStabReference, c.mode == kernelmode::phaseStabReference);
        correction += c.mode == kernelmode::phaseCorrection ? 1 : 0;
        stabilisation += c.mode == kernelmode::phaseStabReference ? 1 : 0;
    }
    EXPECT_EQ(correction, 3);
    EXPECT_EQ(stabilisation, 3);
    EXPECT_EQ(Kernel::calls.front().mode, kernelmode::phaseCorrection);
    EXPECT_EQ(Kernel::calls[3].mode, kernelmode::phaseStabReference);
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total), loop.getTotalMeasTimeUsec(&prot, &lim));
}

TEST_F(Loop, ConflictsReportTheMissingTime)
{
    prot.tr()[0] = 3000; // one kernel of 5 ms
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopTRConflict);
    EXPECT_EQ(negativeFill, -2000);
    EXPECT_EQ(loop.getlTRneeded(), 0) << "no needed value with conflict handling off";

    // Four slices in 15 ms: without conflict handling they would need a second concatenation.
    prot.sliceSeries().slices = 4;
    prot.tr()[0] = 15000;
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopConcatenations);
    EXPECT_EQ(negativeFill, 4 - 3 * 2);

    loop.setbHandleTRTIConflict(true);
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopTRConflict);
    EXPECT_EQ(loop.getlTRneeded(), 20000);
    EXPECT_GT(loop.getMeasurementTimeUsec(&prot, &lim, 0), 0.0) << "times work after a failure";

    prot.preparations().inversion = SEQ::SLICE_SELECTIVE;
    prot.tr()[0] = 2000000;
    prot.ti()[0] = 5;
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopTIConflict);
    EXPECT_GT(loop.getlTIneeded(), 5);
    EXPECT_EQ(loop.getlTIneeded() % 1000, 0);
}

TEST_F(Loop, RefusesMoreConcatenationsThanSlices)
{
    prot.sliceSeries().slices = 2;
    prot.sliceSeries().concatenations = 3;
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopConcatenations);
}

TEST(LoopBeforePreparation, HasNoSlicesInAConcatenation)
{
    const SeqLoopBH unprepared;
    EXPECT_EQ(unprepared.getlSlicesInConcat(), 0);
}

TEST_F(Loop, TriggeredLinesWaitForTheBeatAndTheWaitIsNotExported)
{
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
    prot.physiology().signal(SEQ::SIGNAL_EKG).triggerDelay_us = 20000;
    prot.sliceSeries().slices = 2;
    prot.tr()[0] = 300000;
    physio::setCardiacRhythm({800});
    ASSERT_TRUE(prepare(3)) << std::hex << loop.getNLSStatus();
    ASSERT_TRUE(run());
    const std::vector<Call> calls = imagingCalls();
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t line = 0; line < 3; ++line) {
        const std::int64_t start = calls[2 * line].time;
        // The first slice of a line starts a halt and the delay after a beat.
        EXPECT_EQ((start - 20000 - 10) % 800000, 0) << line;
    }
    EXPECT_GT(played.waits, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total - played.waits), loop.getTotalMeasTimeUsec(&prot, &lim));
    EXPECT_EQ(loop.getNumberOfRelevantADCs(), 3);
}

TEST_F(Loop, CheckPlaysTheNamedPairsForEverySliceWithoutTrigger)
{
    prot.sliceSeries().slices = 2;
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
    loop.setPhasesToMeasure(3);
    ASSERT_TRUE(prepare(8));
    loop.setPairsOfLinesPartitionToCheck(0, 0);
    loop.setPairsOfLinesPartitionToCheck(7, 0);
    events::resetRun();
    ASSERT_TRUE(loop.check(&Kernel::run, &prot, &lim, &expo, slices, &adc));
    ASSERT_EQ(Kernel::calls.size(), 4u);
    const long expected[][2] = {{0, 0}, {0, 1}, {7, 0}, {7, 1}}; // line, slice
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Kernel::calls[i].mode, kernelmode::check);
        EXPECT_EQ(Kernel::calls[i].line, expected[i][0]);
        EXPECT_EQ(Kernel::calls[i].slice, expected[i][1]);
    }
    EXPECT_EQ(played.waits, 0);

    // The pairs survive the check; the next one named starts a new list.
    Kernel::calls.clear();
    ASSERT_TRUE(loop.check(&Kernel::run, &prot, &lim, &expo, slices, &adc));
    EXPECT_EQ(Kernel::calls.size(), 4u);
    loop.setPairsOfLinesPartitionToCheck(3, 0);
    Kernel::calls.clear();
    ASSERT_TRUE(loop.check(&Kernel::run, &prot, &lim, &expo, slices, &adc));
    ASSERT_EQ(Kernel::calls.size(), 2u);
    EXPECT_EQ(Kernel::calls[0].line, 3);
}

TEST_F(Loop, AFailingKernelEndsTheRunWithItsStatus)
{
    ASSERT_TRUE(prepare(4));
    events::resetRun();
    const auto failing = [](MrProt*, SeqLim*, SeqExpo*, long, long, long, long line) -> Status {
        return line == 2 ? status::general : status::ok;
    };
    EXPECT_FALSE(loop.run(failing, &prot, &lim, &expo, slices, &adc));
    EXPECT_EQ(loop.getNLSStatus(), status::general);
}

} // namespace

namespace {

// How the sequence budgets the kernels that fill the TI: none (slice by slice), or interleaved with slots that last
// one kernel, with the inversion inside (the dummy scan covers it) or longer than it (the extra time), or with a
// segmented call whose dummy scan names one of its segments only.
enum class TISlots
{
    none,
    kernelCoversInversion,
    inversionLonger,
    oneSegmentOfTheCall,
};

constexpr long segmentsPerCall = 4;

struct InversionCase
{
    const char* name;
    long slices, ti, tr, kernel;
    TISlots slots;
};

// Names the case in test listings and failure messages.
void PrintTo(const InversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoopInversion : public Loop, public ::testing::WithParamInterface<InversionCase>
{
};

// The inversion pulses precede their kernels by TI, whether they are played slice by slice or interleaved with the
// kernels of other slices, and the pass still lasts one TR.
TEST_P(LoopInversion, PlaysTheExportedTimeWithTheInversionTIBeforeItsKernel)
{
    const InversionCase& c = GetParam();
    prot.sliceSeries().slices = c.slices;
    prot.preparations().inversion = SEQ::SLICE_SELECTIVE;
    prot.ti()[0] = c.ti;
    prot.tr()[0] = c.tr;
    loop.setLinesToMeasure(3);
    ASSERT_TRUE(status::isSuccess(fSUPrepSlicePosArray(&prot, &lim, slices)));
    Kernel::duration = c.kernel;
    ASSERT_TRUE(loop.prep(&prot, &lim, &expo));
    const long ir = loop.getScanTimeRecovery();
    ASSERT_GT(ir, 0);
    const long dummyScan = c.slots == TISlots::kernelCoversInversion ? ir
                           : c.slots == TISlots::oneSegmentOfTheCall ? c.kernel / segmentsPerCall
                                                                     : 0;
    const long dummySBB = c.slots == TISlots::kernelCoversInversion ? c.kernel - ir
                          : c.slots == TISlots::inversionLonger     ? c.kernel + ir
                                                                    : 0;
    ASSERT_TRUE(loop.TrTiFillTimes(&prot, &lim, &expo, c.kernel, 1, 0, 0, dummyScan, dummySBB, &negativeFill))
        << std::hex << loop.getNLSStatus() << std::dec << " fill " << negativeFill;
    ASSERT_TRUE(run()) << std::hex << loop.getNLSStatus();
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total), loop.getTotalMeasTimeUsec(&prot, &lim));
    const std::vector<Call> calls = imagingCalls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(3 * c.slices));
    for (std::size_t i = static_cast<std::size_t>(c.slices); i < calls.size(); ++i)
        EXPECT_EQ(calls[i].time - calls[i - static_cast<std::size_t>(c.slices)].time, c.tr) << i;
    ASSERT_EQ(played.inversions.size(), calls.size());
    // Nothing is played before the pulses in their slots: every kernel follows its own inversion by TI.
    if (c.slots == TISlots::none || c.slots == TISlots::oneSegmentOfTheCall) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].time - played.inversions[i], c.ti) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopInversion,
    ::testing::Values(InversionCase{"sliceBySlice", 2, 300000, 1000000, 5000, TISlots::none},
                      InversionCase{"interleaved", 4, 300000, 1500000, 20000, TISlots::kernelCoversInversion},
                      InversionCase{"interleavedWithExtraTime", 3, 300000, 1500000, 20000, TISlots::inversionLonger},
                      InversionCase{"interleavedSegmentedCall", 2, 300000, 1500000, segmentsPerCall * 20000,
                                    TISlots::oneSegmentOfTheCall}),
    [](const ::testing::TestParamInfo<InversionCase>& p) { return std::string(p.param.name); });

} // namespace

namespace {

// Under respiratory triggering the steady-state trigger keeps playing dummy kernels, readouts off, until the breath
// triggers; the line then follows within one round.
TEST_F(Loop, SteadyStateTriggerPlaysDummiesUntilTheBreathTriggers)
{
    prot.physiology().signal1 = SEQ::SIGNAL_RESPIRATION;
    prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
    prot.tr()[0] = 100000;
    loop.setTriggerKind(seqloop::triggerSteadyState);
    physio::setRespiratoryCycle(4000, 2000, 3600);
    ASSERT_TRUE(prepare(2)) << std::hex << loop.getNLSStatus();
    ASSERT_TRUE(run()) << std::hex << loop.getNLSStatus();

    long dummies = 0;
    bool firstOfRound = true;
    for (const Call& c : Kernel::calls) {
        if (c.mode == kernelmode::imaging) {
            firstOfRound = true;
            continue;
        }
        EXPECT_EQ(c.mode, firstOfRound ? kernelmode::firstDummy : kernelmode::dummy);
        EXPECT_FALSE(c.readoutsOn);
        firstOfRound = false;
        ++dummies;
    }
    const std::vector<Call> calls = imagingCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (std::size_t line = 0; line < 2; ++line) {
        const std::int64_t trigger = 4000000 * static_cast<std::int64_t>(line + 1);
        EXPECT_GE(calls[line].time, trigger) << line;
        EXPECT_LT(calls[line].time, trigger + 100000) << line;
        EXPECT_TRUE(calls[line].readoutsOn);
    }
    // Each dummy round lasts one TR; the rest is what the loop exports.
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total - dummies * 100000), loop.getTotalMeasTimeUsec(&prot, &lim));
}

TEST_F(Loop, TheAcquisitionWindowMustHoldThePhasesAndTheDelay)
{
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
    prot.physiology().signal(SEQ::SIGNAL_EKG).acquisitionWindow_ms = 500;
    prot.physiology().signal(SEQ::SIGNAL_EKG).triggerDelay_us = 100000;
    prot.tr()[0] = 100000;
    loop.setPhasesToMeasure(4);
    EXPECT_TRUE(prepare(2)) << "4 x 100 ms + 100 ms fit 500 ms";
    loop.setPhasesToMeasure(5);
    EXPECT_FALSE(prepare(2));
    EXPECT_TRUE(status::isFailure(loop.getNLSStatus()));
}

// The halt waits for the beat and then for the delay: a delay before the beat is refused by the preparation, for
// triggering and for retrospective gating, and does not matter without a trigger.
TEST_F(Loop, ANegativeTriggerDelayIsRefusedWhereATriggerWaitsForIt)
{
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().signal(SEQ::SIGNAL_EKG).triggerDelay_us = -100000;
    for (const long method : {SEQ::METHOD_TRIGGERING, SEQ::METHOD_RETROGATING}) {
        prot.physiology().method1 = method;
        EXPECT_FALSE(prepare(2)) << method;
        EXPECT_EQ(loop.getNLSStatus(), status::loopNegativeTriggerDelay) << method;
    }
    prot.physiology().method1 = SEQ::METHOD_GATING;
    EXPECT_TRUE(prepare(2)) << "a gate plays no delay";
    prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
    prot.physiology().signal(SEQ::SIGNAL_EKG).triggerDelay_us = 0;
    EXPECT_TRUE(prepare(2)) << std::hex << loop.getNLSStatus();
}

// The delay between concatenations is waited; a negative one would be counted in the time and not played.
TEST_F(Loop, ANegativeDelayBetweenConcatenationsIsRefused)
{
    prot.sliceSeries().slices = 2;
    prot.sliceSeries().concatenations = 2;
    loop.setTDFillTime(-3000);
    EXPECT_FALSE(prepare(2));
    EXPECT_EQ(loop.getNLSStatus(), status::loopNegativeConcatenationDelay);
    loop.setTDFillTime(3000);
    ASSERT_TRUE(prepare(2)) << std::hex << loop.getNLSStatus();
    ASSERT_TRUE(run());
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total), loop.getTotalMeasTimeUsec(&prot, &lim))
        << "the delay is played";
}

TEST_F(Loop, ModestRate2DNamesTheOnlineProgram)
{
    prot.sliceSeries().slices = 3;
    ASSERT_TRUE(prepare(128));
    const double rate = loop.getDataRateMBytePerSec(&prot, &lim, 1);
    EXPECT_GT(rate, 0.0);
    ASSERT_TRUE(loop.setRavaProgram(&prot, &lim, &expo, rate, 1));
    EXPECT_EQ(lim.getRAVAProgramFilename(), "%ValdrinRavaProgs%\\RavaProgramOnline2D");
    ASSERT_TRUE(loop.setRavaProgram(&prot, &lim, &expo, 1.0e6, 1));
    EXPECT_NE(lim.getRAVAProgramFilename(), "%ValdrinRavaProgs%\\RavaProgramOnline2D");
}

} // namespace

namespace {

// A derived loop that replaces the phase level, as the cine loops do.
class CountingPhases : public SeqLoopBH
{
public:
    long phaseLevels = 0;

protected:
    bool runPhaseLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                      sREADOUT* pADC) override
    {
        ++phaseLevels;
        return SeqLoopBH::runPhaseLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC);
    }
};

// run_new goes through the virtual levels and run through RunInnerLoops; both play the same measurement.
TEST_F(Loop, RunNewPlaysTheSameThroughTheLevels)
{
    prot.sliceSeries().slices = 3;
    prot.averages = 2;
    loop.setlPreparingTime(1);
    ASSERT_TRUE(prepare(4));
    ASSERT_TRUE(run());
    const std::vector<Call> viaRun = Kernel::calls;
    const std::int64_t playedByRun = played.total;

    CountingPhases levels;
    levels.setLinesToMeasure(4);
    levels.setlPreparingTime(1);
    ASSERT_TRUE(levels.prep(&prot, &lim, &expo));
    ASSERT_TRUE(levels.TrTiFillTimes(&prot, &lim, &expo, Kernel::duration, 1, 0, 0, 0, 0, &negativeFill));
    Kernel::calls.clear();
    events::resetRun();
    played = PlayedTime{};
    ASSERT_TRUE(levels.run_new(&Kernel::run, &prot, &lim, &expo, slices, &adc));
    ASSERT_EQ(Kernel::calls.size(), viaRun.size());
    for (std::size_t i = 0; i < viaRun.size(); ++i) {
        EXPECT_EQ(Kernel::calls[i].mode, viaRun[i].mode) << i;
        EXPECT_EQ(Kernel::calls[i].slice, viaRun[i].slice) << i;
        EXPECT_EQ(Kernel::calls[i].line, viaRun[i].line) << i;
        EXPECT_EQ(Kernel::calls[i].time, viaRun[i].time) << i;
    }
    EXPECT_EQ(played.total, playedByRun);
    EXPECT_EQ(levels.phaseLevels, 1 + 4 * 2) << "one preparing scan, then every line of both averages";

    levels.phaseLevels = 0;
    events::resetRun();
    ASSERT_TRUE(levels.run(&Kernel::run, &prot, &lim, &expo, slices, &adc));
    EXPECT_EQ(levels.phaseLevels, 0) << "RunInnerLoops never dispatches to the levels";
}

} // namespace

namespace {

// Simultaneous excitation pairs each slice with the one two places further, in groups of four places: slice counts
// that leave a slice without such a partner are refused by the preparation, not played with partners outside the
// slice group.
TEST_F(Loop, SimultaneousExcitationOutsideWholeGroupsOfFourIsRefused)
{
    prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
    for (const long count : {1L, 2L, 6L, 10L}) {
        prot.sliceSeries().slices = count;
        EXPECT_FALSE(prepare(2)) << count << " slices";
        EXPECT_EQ(loop.getNLSStatus(), status::loopFailed) << count << " slices";
    }
}

} // namespace

namespace {

// Simultaneous excitation plays half the slices per Hadamard step: the first the lower slice of each pair, the second
// its partner two places further, by place along the normal whatever the series; the line still lasts its TR per
// step.
TEST_F(Loop, SimultaneousExcitationPlaysTwoHadamardStepsOfHalfTheSlices)
{
    prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
    prot.sliceSeries().slices = 8;
    prot.tr()[0] = 40000;
    for (const long series : {SEQ::ASCENDING, SEQ::DESCENDING, SEQ::INTERLEAVED}) {
        prot.sliceSeries().seriesMode = series;
        Kernel::calls.clear();
        ASSERT_TRUE(prepare(2)) << std::hex << loop.getNLSStatus();
        ASSERT_TRUE(run()) << std::hex << loop.getNLSStatus();
        const std::vector<Call> calls = imagingCalls();
        ASSERT_EQ(calls.size(), 16u);
        const long expectedPlaces[] = {0, 4, 1, 5, 2, 6, 3, 7};
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(slices[calls[i].slice].getSliceIndex(), expectedPlaces[i % 8])
                << "series " << series << ", " << i;
        EXPECT_EQ(calls[8].time - calls[0].time, 2 * 40000);
        EXPECT_DOUBLE_EQ(static_cast<double>(played.total), loop.getTotalMeasTimeUsec(&prot, &lim));
        EXPECT_EQ(static_cast<long>(Kernel::calls.size()), loop.getKernelRequestsPerMeasurement(&lim, 1));
    }

    // A reference pass plays both steps as well.
    loop.setbPhaseCorrectionScan(true);
    Kernel::calls.clear();
    ASSERT_TRUE(prepare(2));
    ASSERT_TRUE(run());
    EXPECT_EQ(Kernel::calls.size(), 24u);
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total), loop.getTotalMeasTimeUsec(&prot, &lim));
    EXPECT_EQ(static_cast<long>(Kernel::calls.size()), loop.getKernelRequestsPerMeasurement(&lim, 1));
}

} // namespace

namespace {

// Retrospective gating with the ECG halt waits for one beat before line 0 of every concatenation; the halt's own time
// is exported, the wait is not.
TEST_F(Loop, RetrospectiveGatingWaitsBeforeLineZeroOnly)
{
    prot.physiology().signal1 = SEQ::SIGNAL_EKG;
    prot.physiology().method1 = SEQ::METHOD_RETROGATING;
    prot.sliceSeries().slices = 2;
    prot.sliceSeries().concatenations = 2;
    prot.tr()[0] = 50000;
    physio::setCardiacRhythm({700});
    ASSERT_TRUE(prepare(4)) << std::hex << loop.getNLSStatus();
    ASSERT_TRUE(run());
    const std::vector<Call> calls = imagingCalls();
    ASSERT_EQ(calls.size(), 8u);
    for (const Call& c : calls) {
        if (c.line == 0) {
            EXPECT_EQ((c.time - 10) % 700000, 0) << "line 0 starts right after a beat";
        }
    }
    EXPECT_EQ(calls[1].time - calls[0].time, 50000) << "no wait inside a concatenation";
    EXPECT_GT(played.waits, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(played.total - played.waits), loop.getTotalMeasTimeUsec(&prot, &lim));
    EXPECT_DOUBLE_EQ(loop.getdScanTimeTrigHalt(0), 2.0 * 10.0);
}

} // namespace
