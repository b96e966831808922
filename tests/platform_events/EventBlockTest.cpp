#include "tests/platform_events/RandomRotation.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/events/EventStatus.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/TracePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double gamma1H = 42.5774785; // MHz/T = Hz per (mT/m mm)
constexpr double pi = 3.14159265358979323846;

// Keeps a copy of every played block.
struct PlayedBlock
{
    std::int64_t start;
    long duration;
    long triggerWait;
    std::vector<events::GradientEvent> gradients;
    std::vector<events::RFEvent> rf;
    std::vector<events::ReadoutEvent> readouts;
    std::vector<events::FrequencyPhaseEvent> frequencyPhases;
    std::vector<events::SyncEvent> syncs;
};

class Recorder : public events::EventSink
{
public:
    Status blockPlayed(const events::BlockView& view) override
    {
        PlayedBlock b{view.start, view.duration, view.triggerWait, {}, {}, {}, {}, {}};
        b.gradients.assign(view.gradients.begin(), view.gradients.end());
        b.rf.assign(view.rfPulses.begin(), view.rfPulses.end());
        b.readouts.assign(view.readouts.begin(), view.readouts.end());
        b.frequencyPhases.assign(view.frequencyPhases.begin(), view.frequencyPhases.end());
        b.syncs.assign(view.syncs.begin(), view.syncs.end());
        blocks.push_back(b);
        return status::ok;
    }
    std::vector<PlayedBlock> blocks;
};

sROT_MATRIX rotationAboutSlice(double degrees)
{
    const double c = std::cos(degrees * pi / 180.0);
    const double s = std::sin(degrees * pi / 180.0);
    sROT_MATRIX r;
    r.dMat[0][0] = c;
    r.dMat[0][1] = -s;
    r.dMat[1][0] = s;
    r.dMat[1][1] = c;
    return r;
}

sGRAD_PULSE_TRAP trap(const char* id, long ramp, long flat, double amplitude)
{
    sGRAD_PULSE_TRAP g(id);
    g.prepAmplitude(ramp, ramp + flat, ramp, amplitude);
    return g;
}

sREADOUT readout(const char* id, long columns, long dwell_ns)
{
    sREADOUT adc(id);
    adc.setColumns(columns);
    adc.setDwellTime(dwell_ns);
    return adc;
}

sRF_PULSE_RECT hardPulse(const char* id, long duration, double flip)
{
    sRF_PULSE_RECT rf(id);
    rf.setDuration(duration);
    rf.setSamples(duration / 5);
    rf.setFlipAngle(flip);
    rf.prepRect(nullptr, nullptr);
    return rf;
}

class EventBlocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events::resetRun();
        physio::resetPhysiology();
        m_previous = events::setEventSink(&recorder);
    }
    void TearDown() override { events::setEventSink(m_previous); }

    static Status fill(long duration)
    {
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(duration);
        return fRTEBFinish();
    }

    Recorder recorder;

private:
    events::EventSink* m_previous = nullptr;
};

TEST_F(EventBlocks, LastUntilTheLatestEntryOrEventEndAndAdvanceTheClock)
{
    sGRAD_PULSE_TRAP g = trap("gs", 100, 300, 5.0);
    sRF_PULSE_RECT rf = hardPulse("rf", 1000, 10.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(800);
    fRTEI(100, nullptr, &rf);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &g);
    ASSERT_EQ(fRTEBFinish(), status::ok);
    ASSERT_EQ(fill(5000), status::ok);
    ASSERT_EQ(fill(0), status::ok);
    ASSERT_EQ(recorder.blocks.size(), 3u);
    EXPECT_EQ(recorder.blocks[0].duration, 1100);
    EXPECT_EQ(recorder.blocks[1].start, 1100);
    EXPECT_EQ(recorder.blocks[1].duration, 5000);
    EXPECT_EQ(recorder.blocks[2].duration, 0);
    EXPECT_DOUBLE_EQ(sRT.getTime(), 6.1);
}

// A trial preparation readies a pulse's timing and energy only: the transmitter plays it after a preparation with
// the hardware flag on.
TEST_F(EventBlocks, PlayAPulseOnlyOnceItIsPreparedForTheTransmitter)
{
    sRF_PULSE_RECT rf = hardPulse("rf", 1000, 10.0);
    rf.setPrepareHardware(false);
    ASSERT_TRUE(rf.prepRect(nullptr, nullptr));
    EXPECT_GT(rf.getEnergy(), 0.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    EXPECT_EQ(fRTEI(0, nullptr, &rf), status::blockInvalidEvent);
    fRTEBFinish();
    EXPECT_NE(std::string(events::lastRefusal()).find("'rf'"), std::string::npos) << events::lastRefusal();

    rf.setPrepareHardware(true);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    EXPECT_EQ(fRTEI(0, nullptr, &rf), status::blockInvalidEvent) << "the flag counts at the preparation";
    fRTEBFinish();
    ASSERT_TRUE(rf.prepRect(nullptr, nullptr));
    recorder.blocks.clear();
    fRTEBInit(&sROT_MATRIXUnity, 0);
    EXPECT_EQ(fRTEI(0, nullptr, &rf), status::ok);
    EXPECT_EQ(fRTEBFinish(), status::ok);
    ASSERT_EQ(recorder.blocks.size(), 1u);
    EXPECT_EQ(recorder.blocks[0].rf.size(), 1u);
}

TEST_F(EventBlocks, TakeEventsInAnyOrderAsInsertedAndHeadersAsFinished)
{
    sGRAD_PULSE_RO ro = sGRAD_PULSE_RO("ro");
    ro.prepAmplitude(200, 1500, 200, 6.0);
    sGRAD_PULSE_TRAP prephaser = trap("rop", 200, 300, -6.0);
    sREADOUT adc = readout("adc", 64, 20000);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(1000, nullptr, nullptr, nullptr, nullptr, &ro);
    fRTEI(1200, nullptr, nullptr, &adc);
    fRTEI(300, nullptr, nullptr, nullptr, nullptr, &prephaser);
    fRTEI(300, nullptr, nullptr, nullptr, &prephaser); // at the same time: played after the one inserted before it
    ro.setAmplitude(30.0);                             // the played copy keeps 6 mT/m
    MdhProxy header;
    header.setSamplesInScan(999); // a copied header's size never reaches the data
    header.setClin(17);
    header.addToEvalInfoMask(MDH_ONLINE | MDH_LASTSCANINMEAS);
    adc.getMDH() = header; // written after the insertion, read at the finish
    adc.setRelevantForMeasTime(true);
    ASSERT_EQ(fRTEBFinish(), status::ok);

    const PlayedBlock& b = recorder.blocks.at(0);
    ASSERT_EQ(b.gradients.size(), 3u);
    EXPECT_STREQ(b.gradients[0].id, "rop");
    EXPECT_EQ(b.gradients[0].axis, events::LogicalAxis::Read);
    EXPECT_EQ(b.gradients[1].axis, events::LogicalAxis::Phase);
    EXPECT_EQ(b.gradients[2].amplitude, 6.0);
    EXPECT_EQ(b.gradients[2].axis, events::LogicalAxis::Read);
    ASSERT_EQ(b.readouts.size(), 1u);
    EXPECT_EQ(b.readouts[0].header.getClin(), 17);
    EXPECT_EQ(b.readouts[0].header.getSamplesInScan(), 64);
    EXPECT_TRUE(b.readouts[0].header.isInEvalInfoMask(MDH_LASTSCANINMEAS));
    EXPECT_FALSE(adc.isRelevantForMeasTime());
}

// A block that the hardware refuses, the status and what the message must name.
struct Refusal
{
    const char* what;
    std::function<void()> build;
    Status expected;
    std::vector<std::string> named;
};

// Names the case in test listings and failure messages.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.what;
}

class HardwareRefusal : public EventBlocks, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(HardwareRefusal, NamesTheEventTheValueAndTheLimit)
{
    const Refusal& r = GetParam();
    r.build();
    EXPECT_EQ(fRTEBFinish(), r.expected) << r.what;
    const std::string message = events::lastRefusal();
    for (const std::string& part : r.named)
        EXPECT_NE(message.find(part), std::string::npos) << r.what << ": " << message << " lacks " << part;
}

// Two lobes of 30 mT/m on phase and read at the block's start: 42.4 mT/m on one magnet axis once rotated by 45
// degrees.
void insertStrongPair()
{
    static sGRAD_PULSE_TRAP phase = trap("gp30", 300, 500, 30.0);
    static sGRAD_PULSE_TRAP read = trap("gr30", 300, 500, 30.0);
    fRTEI(0, nullptr, nullptr, nullptr, &phase, &read);
}

void obliqueStrongLobes()
{
    static const sROT_MATRIX r = rotationAboutSlice(45.0);
    fRTEBInit(&r, 1);
    insertStrongPair();
}

// Two ramps of 20 mT/m in 100 us (each at the limit of 5 us per mT/m): 28.3 mT/m in 100 us once rotated.
void obliqueSteepRamps()
{
    static sGRAD_PULSE_TRAP phase = trap("gpSteep", 100, 200, 20.0);
    static sGRAD_PULSE_TRAP read = trap("grSteep", 100, 200, 20.0);
    static const sROT_MATRIX r = rotationAboutSlice(45.0);
    fRTEBInit(&r, 1);
    fRTEI(0, nullptr, nullptr, nullptr, &phase, &read);
}

// A slice lobe at `at` in a block that ends at `blockEnd`, and a slice lobe at the start of the next block.
void sliceLobesAcrossBlocks(sGRAD_PULSE_TRAP& spill, long at, long blockEnd, sGRAD_PULSE_TRAP& next)
{
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(at, nullptr, nullptr, nullptr, nullptr, nullptr, &spill);
    fRTEI(blockEnd);
    fRTEBFinish();
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &next);
}

// A slice lobe that outlasts its block, and one in the next block on top of it.
void lobeIntoTheNextBlock()
{
    static sGRAD_PULSE_TRAP spill = trap("spill", 200, 600, 25.0);
    static sGRAD_PULSE_TRAP next = trap("next", 200, 600, 25.0);
    sliceLobesAcrossBlocks(spill, 800, 1000, next);
}

// Phase and read turned by 45 degrees in the plane of `magnet` and the next magnet axis: two lobes on them add up on
// `magnet` alone, each logical axis staying within its limit.
sROT_MATRIX ontoMagnetAxis(int magnet)
{
    const double half = std::sqrt(0.5);
    const int other = (magnet + 1) % 3;
    const int slice = (magnet + 2) % 3;
    sROT_MATRIX r;
    for (auto& row : r.dMat)
        for (double& entry : row)
            entry = 0.0;
    r.dMat[magnet][0] = r.dMat[magnet][1] = half;
    r.dMat[other][0] = half;
    r.dMat[other][1] = -half;
    r.dMat[slice][2] = 1.0;
    return r;
}

// Two lobes on phase and read, turned onto one magnet axis.
std::function<void()> turnedOnto(int magnet, long ramp, long flat, double amplitude)
{
    return [=] {
        static sGRAD_PULSE_TRAP phase("gpTurned");
        static sGRAD_PULSE_TRAP read("grTurned");
        static sROT_MATRIX r;
        phase.prepAmplitude(ramp, ramp + flat, ramp, amplitude);
        read.prepAmplitude(ramp, ramp + flat, ramp, amplitude);
        r = ontoMagnetAxis(magnet);
        fRTEBInit(&r, 1);
        fRTEI(0, nullptr, nullptr, nullptr, &phase, &read);
    };
}

// A lobe of the given timing, set as it stands (no preparation judges it).
void setLobe(sGRAD_PULSE_TRAP& g, long rampUp, long duration, long rampDown, double amplitude)
{
    g.setRampUpTime(rampUp);
    g.setDuration(duration);
    g.setRampDownTime(rampDown);
    g.setAmplitude(amplitude);
}

// A read lobe that steps to 1 mT/m at once: 5 us per mT/m would be needed.
void stepWithoutRamp()
{
    static sGRAD_PULSE_TRAP step("step");
    setLobe(step, 0, 500, 200, 1.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, &step);
}

// A ramp-down that spills 100 us into the next block, where a ramp of the other sign starts: each alone ramps at
// 7.5 us per mT/m, together at 3.75.
void rampsMeetingInTheNextBlock()
{
    static sGRAD_PULSE_TRAP spill = trap("spillDown", 150, 300, 20.0);
    static sGRAD_PULSE_TRAP next = trap("nextDown", 150, 300, -20.0);
    sliceLobesAcrossBlocks(spill, 0, 500, next);
}

// Blocks that pass, then the same block with one lobe a little stronger than the limit.
void strongerThanTheBlocksBefore()
{
    static sGRAD_PULSE_TRAP read("grRepeated");
    for (int i = 0; i < 5; ++i) {
        read.prepAmplitude(200, 700, 200, 39.0);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(0, nullptr, nullptr, nullptr, nullptr, &read);
        fRTEI(1000);
        if (fRTEBFinish() != status::ok)
            return;
    }
    read.prepAmplitude(200, 700, 200, 40.5);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, &read);
}

// The lobes of a block that passed, played again turned by 45 degrees, the sequence saying the rotation is unchanged.
void turnedWithoutSaying()
{
    static const sROT_MATRIX r = rotationAboutSlice(45.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    insertStrongPair();
    fRTEI(1200);
    if (fRTEBFinish() != status::ok)
        return;
    fRTEBInit(&r, 0);
    insertStrongPair();
}

void offRaster()
{
    static sGRAD_PULSE_TRAP g("late");
    setLobe(g, 15, 515, 15, 1.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, &g);
}

void rfDuringReadout()
{
    static sRF_PULSE_RECT rf = hardPulse("rfx", 1000, 20.0);
    static sREADOUT adc = readout("adcx", 128, 10000);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, &rf);
    fRTEI(500, nullptr, nullptr, &adc);
}

// A readout of 128 columns of 10 us (sample dwell 5 us) ends at 1280; the receiver needs 50 us before an RF pulse.
void rfTooSoonAfterReadout()
{
    static sRF_PULSE_RECT rf = hardPulse("rfNext", 100, 20.0);
    static sREADOUT adc = readout("adcLast", 128, 10000);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, &adc);
    fRTEI(1310, nullptr, &rf);
}

// Two readouts of 128 columns of 10 us, the first at 0 (it ends at 1280 us), the second at `second`. The receiver
// needs 60 us between them.
std::function<void()> twoReadouts(long second)
{
    return [=] {
        static sREADOUT first = readout("adcFirst", 128, 10000);
        static sREADOUT next = readout("adcNext", 128, 10000);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(0, nullptr, nullptr, &first);
        fRTEI(second, nullptr, nullptr, &next);
    };
}

// The gap counts across blocks: the readout ends 10 us before the next block's RF pulse.
void rfTooSoonAfterTheLastBlocksReadout()
{
    static sREADOUT adc = readout("adcEnd", 128, 10000);
    static sRF_PULSE_RECT rf = hardPulse("rfStart", 100, 20.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, &adc);
    fRTEI(1290);
    if (fRTEBFinish() != status::ok)
        return;
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, &rf);
}

void overlappingRFPulses()
{
    static sRF_PULSE_RECT first = hardPulse("rfA", 1000, 20.0);
    static sRF_PULSE_RECT second = hardPulse("rfB", 1000, 20.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, &first);
    fRTEI(500, nullptr, &second);
}

void eventBeforeTheBlock()
{
    static sGRAD_PULSE_TRAP g = trap("early", 100, 100, 1.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(-10, nullptr, nullptr, nullptr, &g);
}

// A lobe as set, inserted on the phase axis.
std::function<void()> lobe(long rampUp, long duration, long rampDown, double amplitude)
{
    return [=] {
        static sGRAD_PULSE_TRAP g("gBad");
        setLobe(g, rampUp, duration, rampDown, amplitude);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(0, nullptr, nullptr, nullptr, &g);
    };
}

void rfOfNegativeDuration()
{
    static sRF_PULSE_RECT rf = hardPulse("rfNeg", 100, 20.0);
    rf.setDuration(-10);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, &rf);
}

void readoutWithoutColumns()
{
    static sREADOUT adc = readout("adcEmpty", 0, 10000);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, &adc);
}

void syncOfNegativeDuration()
{
    static sSYNC sync("syncNeg", -10);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &sync);
}

// One call with two events that cannot be played: the first in the order of the arguments is the one refused.
void badRFAndBadGradientAtOnce()
{
    static sRF_PULSE_RECT rf = hardPulse("rfFirst", 100, 20.0);
    static sGRAD_PULSE_TRAP g("gSecond");
    rf.setDuration(-10);
    setLobe(g, 15, 515, 15, 1.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    EXPECT_EQ(fRTEI(0, nullptr, &rf, nullptr, &g), status::blockInvalidEvent);
}

// One event more than a block holds, inserted at one time (the block is refused before any pair is compared).
std::function<void()> oneMoreThan(int capacity, void (*insert)())
{
    return [=] {
        fRTEBInit(&sROT_MATRIXUnity, 0);
        for (int i = 0; i <= capacity; ++i)
            insert();
    };
}

void insertWeakGradient()
{
    static sGRAD_PULSE_TRAP g = trap("gMany", 100, 100, 0.01);
    fRTEI(0, nullptr, nullptr, nullptr, &g);
}

void insertRF()
{
    static sRF_PULSE_RECT rf = hardPulse("rfMany", 100, 1.0);
    fRTEI(0, nullptr, &rf);
}

void insertReadout()
{
    static sREADOUT adc = readout("adcMany", 64, 10000);
    fRTEI(0, nullptr, nullptr, &adc);
}

void insertFrequencyPhase()
{
    static sFREQ_PHASE fp("fpMany");
    fRTEI(0, &fp);
}

void insertSync()
{
    static sSYNC_OSC osc("oscMany");
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &osc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardwareRefusal,
    ::testing::Values(
        Refusal{"off the raster", offRaster, status::blockRaster, {"'late'", "15", "10 us"}},
        Refusal{"too strong after rotation", obliqueStrongLobes, status::blockAmplitude, {"30'", "42.426", "40.000"}},
        Refusal{"too steep after rotation", obliqueSteepRamps, status::blockSlewRate, {"Steep", "3.536", "5.000"}},
        Refusal{
            "lobe reaching into the next block", lobeIntoTheNextBlock, status::blockAmplitude, {"50.000", "40.000"}},
        Refusal{
            "too strong on magnet axis x", turnedOnto(0, 300, 500, 30.0), status::blockAmplitude, {"axis x", "42.426"}},
        Refusal{
            "too strong on magnet axis y", turnedOnto(1, 300, 500, 30.0), status::blockAmplitude, {"axis y", "42.426"}},
        Refusal{
            "too strong on magnet axis z", turnedOnto(2, 300, 500, 30.0), status::blockAmplitude, {"axis z", "42.426"}},
        Refusal{
            "too steep on magnet axis x", turnedOnto(0, 100, 200, 20.0), status::blockSlewRate, {"axis x", "3.536"}},
        Refusal{
            "too steep on magnet axis y", turnedOnto(1, 100, 200, 20.0), status::blockSlewRate, {"axis y", "3.536"}},
        Refusal{
            "too steep on magnet axis z", turnedOnto(2, 100, 200, 20.0), status::blockSlewRate, {"axis z", "3.536"}},
        Refusal{"a step without a ramp", stepWithoutRamp, status::blockSlewRate, {"'step'", "0.000", "5.000"}},
        Refusal{"ramps meeting in the next block",
                rampsMeetingInTheNextBlock,
                status::blockSlewRate,
                {"Down'", "3.750", "5.000"}},
        Refusal{"a block stronger than the ones before",
                strongerThanTheBlocksBefore,
                status::blockAmplitude,
                {"'grRepeated'", "40.500", "40.000"}},
        Refusal{"a block turned without saying so", turnedWithoutSaying, status::blockAmplitude, {"42.426"}},
        Refusal{"RF during a readout", rfDuringReadout, status::blockRFDuringADC, {"'rfx'", "'adcx'", "500"}},
        Refusal{"RF too soon after a readout",
                rfTooSoonAfterReadout,
                status::blockReceiverGap,
                {"'rfNext'", "'adcLast'", "30.0", "50.0"}},
        Refusal{"a readout too soon after a readout",
                twoReadouts(1300),
                status::blockReceiverGap,
                {"'adcNext'", "'adcFirst'", "20.0", "60.0"}},
        Refusal{"RF too soon after the last block's readout",
                rfTooSoonAfterTheLastBlocksReadout,
                status::blockReceiverGap,
                {"'rfStart'", "'adcEnd'", "10.0", "50.0"}},
        Refusal{"two RF pulses at once", overlappingRFPulses, status::blockOverlap, {"'rfB'", "'rfA'", "1000"}},
        Refusal{"two readouts at once", twoReadouts(1000), status::blockOverlap, {"'adcNext'", "'adcFirst'", "1280.0"}},
        Refusal{"an event before its block", eventBeforeTheBlock, status::blockRaster, {"-10", "before the start"}},
        Refusal{"a gradient without amplitude",
                lobe(100, 300, 100, std::nan("")),
                status::blockInvalidEvent,
                {"'gBad'", "(phase)", "nan"}},
        Refusal{"a ramp-up longer than the duration",
                lobe(300, 200, 100, 1.0),
                status::blockInvalidEvent,
                {"'gBad'", "ramp-up 300", "duration 200"}},
        Refusal{"a negative ramp-down", lobe(100, 300, -10, 1.0), status::blockInvalidEvent, {"ramp-down -10"}},
        Refusal{"RF of negative duration", rfOfNegativeDuration, status::blockInvalidEvent, {"'rfNeg'", "-10"}},
        Refusal{"a readout without columns", readoutWithoutColumns, status::blockInvalidEvent, {"'adcEmpty'", "0 col"}},
        Refusal{"a sync of negative duration", syncOfNegativeDuration, status::blockInvalidEvent, {"'syncNeg'", "-10"}},
        Refusal{"the first of two bad events in one call",
                badRFAndBadGradientAtOnce,
                status::blockInvalidEvent,
                {"'rfFirst'", "duration of -10"}},
        Refusal{"too many gradients",
                oneMoreThan(maxGradientsPerBlock, insertWeakGradient),
                status::blockFull,
                {"'gMany'", "512 gradients"}},
        Refusal{"too many RF pulses",
                oneMoreThan(maxRFPulsesPerBlock, insertRF),
                status::blockFull,
                {"'rfMany'", "128 RF pulses"}},
        Refusal{"too many readouts",
                oneMoreThan(maxReadoutsPerBlock, insertReadout),
                status::blockFull,
                {"'adcMany'", "128 readouts"}},
        Refusal{"too many frequency/phase events",
                oneMoreThan(maxFrequencyPhasesPerBlock, insertFrequencyPhase),
                status::blockFull,
                {"'fpMany'", "512"}},
        Refusal{"too many syncs", oneMoreThan(maxSyncsPerBlock, insertSync), status::blockFull, {"'oscMany'", "128"}}));

// Random runs of a few turned blocks whose lobes overlap and spill into the next block, judged against the summed
// waveform sampled on the gradient raster (all corners lie on it, so the sum is linear between samples). A run is
// refused exactly when some magnet axis is too strong or too steep somewhere; runs too close to a limit to tell are
// left out.
class RandomRun
{
public:
    explicit RandomRun(unsigned seed) : m_random(seed)
    {
        const int blocks = pick(1, 3);
        for (int b = 0; b < blocks; ++b)
            m_blocks.push_back(randomBlock());
    }

    // The largest magnitude on any magnet axis, and the steepest change between two raster points (mT/m per us).
    void sampled(double& amplitude, double& slope) const
    {
        amplitude = slope = 0.0;
        std::int64_t last = 0;
        for (const Placed& p : placed())
            last = std::max(last, p.start + p.lobe.rampUp + p.lobe.flat + p.lobe.rampDown);
        for (int axis = 0; axis < 3; ++axis) {
            double previous = 0.0;
            for (std::int64_t t = 0; t <= last + raster; t += raster) {
                const double value = magnetValue(axis, t);
                amplitude = std::max(amplitude, std::fabs(value));
                slope = std::max(slope, std::fabs(value - previous) / raster);
                previous = value;
            }
        }
    }

    // Plays the blocks until one is refused; its status, or ok.
    Status play() const
    {
        events::resetRun();
        for (const Block& block : m_blocks) {
            std::vector<sGRAD_PULSE_TRAP> lobes;
            lobes.reserve(block.lobes.size());
            fRTEBInit(&block.rotation, 1);
            for (const Lobe& lobe : block.lobes) {
                lobes.emplace_back("random");
                lobes.back().prepAmplitude(lobe.rampUp, lobe.rampUp + lobe.flat, lobe.rampDown, lobe.amplitude);
                sGRAD_PULSE_BASE* slots[3] = {nullptr, nullptr, nullptr};
                slots[lobe.axis] = &lobes.back();
                fRTEI(lobe.start, nullptr, nullptr, nullptr, slots[0], slots[1], slots[2]);
            }
            fRTEI(block.end);
            const Status s = fRTEBFinish();
            if (s != status::ok)
                return s;
        }
        return status::ok;
    }

private:
    static constexpr long raster = 10;

    struct Lobe
    {
        int axis;
        long start, rampUp, flat, rampDown;
        double amplitude;
    };
    struct Block
    {
        sROT_MATRIX rotation;
        std::vector<Lobe> lobes;
        long end;
    };
    struct Placed
    {
        Lobe lobe;
        std::int64_t start;
        const sROT_MATRIX* rotation;
    };

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }

    // A ramp near the limit's own: from 0.6 to 2 times the shortest one, on the raster.
    long rampFor(double amplitude)
    {
        const double shortest = std::fabs(amplitude) * 5.0;
        return std::max(raster, raster * static_cast<long>(std::ceil(shortest * uniform(0.6, 2.0) / raster)));
    }

    Block randomBlock()
    {
        Block block;
        const sROT_MATRIX m = randomRotation(m_random);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                block.rotation.dMat[i][j] = pick(0, 3) == 0 ? (i == j ? 1.0 : 0.0) : m.dMat[i][j];
        block.end = raster * pick(20, 150);
        const int lobes = pick(1, 4);
        for (int i = 0; i < lobes; ++i) {
            Lobe lobe{};
            lobe.axis = pick(0, 2);
            lobe.start = raster * pick(0, static_cast<int>(block.end / raster));
            lobe.amplitude = uniform(-30.0, 30.0);
            lobe.rampUp = rampFor(lobe.amplitude);
            lobe.rampDown = rampFor(lobe.amplitude);
            lobe.flat = raster * pick(0, 60);
            block.lobes.push_back(lobe);
        }
        return block;
    }

    std::vector<Placed> placed() const
    {
        std::vector<Placed> all;
        std::int64_t start = 0;
        for (const Block& block : m_blocks) {
            for (const Lobe& lobe : block.lobes)
                all.push_back({lobe, start + lobe.start, &block.rotation});
            start += block.end;
        }
        return all;
    }

    double magnetValue(int axis, std::int64_t t) const
    {
        double sum = 0.0;
        for (const Placed& p : placed()) {
            const Lobe& l = p.lobe;
            const double tau = static_cast<double>(t - p.start);
            const double up = static_cast<double>(l.rampUp);
            const double flatEnd = up + static_cast<double>(l.flat);
            const double end = flatEnd + static_cast<double>(l.rampDown);
            double value = 0.0;
            if (tau > 0.0 && tau < up)
                value = l.amplitude * tau / up;
            else if (tau >= up && tau <= flatEnd)
                value = l.amplitude;
            else if (tau > flatEnd && tau < end)
                value = l.amplitude * (end - tau) / (end - flatEnd);
            sum += p.rotation->dMat[axis][l.axis] * value;
        }
        return sum;
    }

    std::mt19937 m_random;
    std::vector<Block> m_blocks;
};

TEST_F(EventBlocks, RefuseARandomRunExactlyWhereTheSummedWaveformBreaksALimit)
{
    constexpr int runs = 400;
    constexpr double margin = 1e-3;
    const GPAProxy gpa;
    const double amplitudeLimit = gpa.getGradMaxAmplAbsolute() * (1.0 + amplitudeTolerance);
    const double riseTime = gpa.getGradMinRiseTimeAbsolute();
    // Between corners at least one raster step apart, a ramp may overshoot by the tolerance once.
    const double steepestAllowed = (1.0 + double(rampTolerance_us) / 10.0) / riseTime;
    int refused = 0;
    int passed = 0;
    for (unsigned seed = 1; seed <= runs; ++seed) {
        const RandomRun run(seed);
        double amplitude = 0.0;
        double slope = 0.0;
        run.sampled(amplitude, slope);
        const bool breaks = amplitude > amplitudeLimit * (1.0 + margin) || slope > steepestAllowed * (1.0 + margin);
        const bool keeps = amplitude < amplitudeLimit * (1.0 - margin) && slope * riseTime < 1.0 - margin;
        if (!breaks && !keeps)
            continue;
        const Status s = run.play();
        if (breaks) {
            ++refused;
            EXPECT_TRUE(s == status::blockAmplitude || s == status::blockSlewRate)
                << "seed " << seed << ": " << amplitude << " mT/m, " << 1.0 / slope << " us per mT/m";
        } else {
            ++passed;
            EXPECT_EQ(s, status::ok) << "seed " << seed << ": " << events::lastRefusal();
        }
    }
    EXPECT_GT(refused, runs / 10);
    EXPECT_GT(passed, runs / 10);
}

TEST_F(EventBlocks, AcceptLobesThatOnlyTogetherWouldBeTooStrong)
{
    sGRAD_PULSE_TRAP phase = trap("gp", 300, 500, 30.0);
    sGRAD_PULSE_TRAP read = trap("gr", 300, 500, 30.0);
    fRTEBInit(&sROT_MATRIXUnity, 0); // unrotated each stays on its own magnet axis
    fRTEI(0, nullptr, nullptr, nullptr, &phase, &read);
    EXPECT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
    sGRAD_PULSE_TRAP steep = trap("gs", 100, 200, 20.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &steep);
    EXPECT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
}

// One read lobe ramps down while the next ramps up: each would break both limits added to the other at its top, but
// together they stay at 25 mT/m and flat.
TEST_F(EventBlocks, AcceptLobesThatHandOverWhileTheyRamp)
{
    sGRAD_PULSE_TRAP first = trap("grFirst", 200, 600, 25.0);
    sGRAD_PULSE_TRAP second = trap("grSecond", 200, 600, 25.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, &first);
    fRTEI(800, nullptr, nullptr, nullptr, nullptr, &second);
    EXPECT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
}

// A readout that ends without a ramp where its dephaser starts without one, at its amplitude on its axis, does not step
// the sum; any other step there breaks the rise time. The two played as one still keep the amplitude and the rise
// time of their own ramps.
TEST_F(EventBlocks, AcceptAStepOnlyWhereTheNextLobeTakesItOver)
{
    struct HandOver
    {
        const char* what;
        double amplitude, nextAmplitude; // mT/m
        long nextRampDown, gap;          // us
        bool nextOnPhase;
        Status expected;
    };
    const HandOver handOvers[] = {
        {"at its amplitude", 25.0, 25.0, 300, 0, false, status::ok},
        {"to a lower amplitude", 25.0, 24.0, 300, 0, false, status::blockSlewRate},
        {"after a gap", 25.0, 25.0, 300, 10, false, status::blockSlewRate},
        {"onto another axis", 25.0, 25.0, 300, 0, true, status::blockSlewRate},
        {"into a ramp too steep", 25.0, 25.0, 100, 0, false, status::blockSlewRate},
        {"too strong for the scanner", 45.0, 45.0, 300, 0, false, status::blockAmplitude},
    };
    constexpr long rampUp = 300;
    constexpr long readoutLength = 1000;
    for (const HandOver& h : handOvers) {
        events::resetRun();
        sGRAD_PULSE_TRAP readout("grReadout");
        sGRAD_PULSE_TRAP dephaser("grDephaser");
        setLobe(readout, rampUp, readoutLength, 0, h.amplitude);
        setLobe(dephaser, 0, 500, h.nextRampDown, h.nextAmplitude);
        sGRAD_PULSE_TRAP* const onPhase = h.nextOnPhase ? &dephaser : nullptr;
        sGRAD_PULSE_TRAP* const onRead = h.nextOnPhase ? nullptr : &dephaser;
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(0, nullptr, nullptr, nullptr, nullptr, &readout);
        fRTEI(readoutLength + h.gap, nullptr, nullptr, nullptr, onPhase, onRead);
        EXPECT_EQ(fRTEBFinish(), h.expected) << h.what << ": " << events::lastRefusal();
    }
}

// Lobes that outlast their block are summed with the next block's: as many as a block holds are carried, and a block
// that more lobes outlast is refused, for those beyond would reach the next block unchecked.
TEST_F(EventBlocks, CarryEveryLobeThatOutlastsItsBlockOrRefuseTheBlock)
{
    constexpr int carried = maxGradientsPerBlock;
    constexpr double each = 0.07;    // mT/m: 512 of them add to 35.84 mT/m
    constexpr long ramp = 500;       // us: together they ramp at 0.36 of the limit
    constexpr long laterStart = 600; // us from the second block's start, after the carried lobes' ramps
    const auto playCarriedAndOne = [&](int lobes, double laterAmplitude) {
        events::resetRun();
        sGRAD_PULSE_TRAP weak = trap("gsWeak", ramp, 1000, each);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        for (int i = 0; i < lobes; ++i)
            fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &weak);
        fRTEI(10); // the block ends long before its lobes
        const Status first = fRTEBFinish();
        if (status::isFailure(first))
            return first;
        sGRAD_PULSE_TRAP later = trap("gsLater", 100, 200, laterAmplitude);
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(laterStart, nullptr, nullptr, nullptr, nullptr, nullptr, &later);
        fRTEI(laterStart + later.getTotalTime()); // only the carried lobes outlast this block
        return fRTEBFinish();
    };
    EXPECT_EQ(playCarriedAndOne(carried, 4.0), status::ok) << events::lastRefusal();
    // 35.84 + 5 mT/m breaks the 40 mT/m limit only if every carried lobe is summed.
    EXPECT_EQ(playCarriedAndOne(carried, 5.0), status::blockAmplitude) << events::lastRefusal();
    events::resetRun();
    sGRAD_PULSE_TRAP weak = trap("gsWeak", ramp, 1000, each);
    for (int block = 0; block < 2; ++block) {
        fRTEBInit(&sROT_MATRIXUnity, 0);
        for (int i = 0; i < carried / 2 + 1; ++i)
            fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, &weak);
        fRTEI(10);
        const Status s = fRTEBFinish();
        if (block == 0)
            ASSERT_EQ(s, status::ok) << events::lastRefusal();
        else
            EXPECT_EQ(s, status::blockFull) << events::lastRefusal();
    }
    EXPECT_NE(std::string(events::lastRefusal()).find("514 gradients reach past the block's end"), std::string::npos)
        << events::lastRefusal();
}

TEST_F(EventBlocks, DropOnlyTheRecordOfReadoutsSwitchedOff)
{
    sREADOUT adc = readout("adc", 64, 10000);
    sGRAD_PULSE_RO ro("ro");
    ro.prepAmplitude(100, 800, 100, 3.0);
    fRTSetReadoutEnable(0);
    EXPECT_FALSE(fRTIsReadoutEnabled());
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(100, nullptr, nullptr, &adc, nullptr, &ro);
    ASSERT_EQ(fRTEBFinish(), status::ok);
    ASSERT_EQ(recorder.blocks.size(), 1u);
    EXPECT_TRUE(recorder.blocks[0].readouts.empty());
    EXPECT_EQ(recorder.blocks[0].gradients.size(), 1u);
    EXPECT_EQ(recorder.blocks[0].duration, 740); // the readout still occupies the block
    events::resetRun();
    EXPECT_TRUE(fRTIsReadoutEnabled());
}

TEST_F(EventBlocks, FailTheFinishAfterAReadoutAskedToAbort)
{
    sREADOUT adc = readout("adc", 64, 10000);
    adc.getMDH().addToEvalInfoMask(MDH_ABORTSCANNOW);
    fRTSetReadoutEnable(0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, &adc);
    ASSERT_EQ(fRTEBFinish(), status::ok);
    const Status next = fill(100);
    EXPECT_GE(next, 0xC0000000u);
    EXPECT_EQ(next, status::blockAbortScan);
}

// The operator's stop unwinds the sequence through its failure paths; what they trace is held back until the run
// ends, and a real refusal is still traced.
TEST(OperatorStop, HoldsBackTheTracesOfTheUnwindingUntilTheRunEnds)
{
    struct StoppingSink : events::EventSink
    {
        Status blockPlayed(const events::BlockView&) override { return status::operatorStop; }
    } stopping;
    events::resetRun();
    events::EventSink* previous = events::setEventSink(&stopping);
    const auto traced = [] {
        testing::internal::CaptureStdout();
        seqtrace::put(seqtrace::Target::Host, traceError, __FILE__, __LINE__, "kernel", "%s", "fRTEBFinish failed");
        seqtrace::errorLine("fSEQRun", "RunLoop.run");
        return testing::internal::GetCapturedStdout();
    };
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(100);
    EXPECT_EQ(fRTEBFinish(), status::operatorStop);
    EXPECT_EQ(traced(), "");
    events::setEventSink(previous);
    EXPECT_NE(traced().find("fRTEBFinish failed"), std::string::npos);

    events::resetRun();
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(-10); // before the block's start
    testing::internal::CaptureStdout();
    EXPECT_EQ(fRTEBFinish(), status::blockRaster);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("0xee260003"), std::string::npos);
}

TEST_F(EventBlocks, WakeUpIsImmediateAndFinishNeedsAnOpenBlock)
{
    EXPECT_EQ(fRTWaitForWakeup(), 0x280A0001u);
    EXPECT_EQ(fRTEI(0), status::blockNotOpen);
    EXPECT_EQ(fRTEBFinish(), status::blockNotOpen);
}

// The kernels mark the excitation and the end of a call on channels of their own; the played bit keeps its channel.
TEST_F(EventBlocks, OscillatorBitsPlayOnTheirPreparedChannel)
{
    sSYNC_OSC excitation("OSC2");
    sSYNC_OSC end("OSC1");
    ASSERT_TRUE(excitation.prep(1, 50));
    ASSERT_TRUE(end.prep(2, 50));
    EXPECT_FALSE(end.prep(-1, 50));
    EXPECT_FALSE(end.prep(2, -10));
    EXPECT_EQ(end.getChannel(), 2) << "a refused preparation changes nothing";
    EXPECT_EQ(end.getDuration(), 50);
    EXPECT_EQ(sSYNC_OSC().getChannel(), 0);

    fRTEBInit(&sROT_MATRIXUnity, 0);
    excitation.run(0);
    end.run(950);
    ASSERT_EQ(fRTEBFinish(), status::ok);
    ASSERT_EQ(recorder.blocks.size(), 1u);
    const std::vector<events::SyncEvent>& syncs = recorder.blocks[0].syncs;
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].channel, 1);
    EXPECT_EQ(syncs[1].channel, 2);
    EXPECT_EQ(syncs[1].duration, 50);
    EXPECT_EQ(recorder.blocks[0].duration, 1000);
}

TEST_F(EventBlocks, HaltWaitsForTheNextHeartbeat)
{
    ASSERT_EQ(fill(300000), status::ok);
    sSYNC_HALT halt;
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &halt);
    fRTEI(20);
    ASSERT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
    const PlayedBlock& b = recorder.blocks.at(1);
    EXPECT_EQ(b.triggerWait, 700000);
    EXPECT_EQ(b.duration, 700020);
    EXPECT_DOUBLE_EQ(sRT.getTime(), 1000.02);

    physio::setCardiacFlatLine();
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &halt);
    EXPECT_EQ(fRTEBFinish(), status::blockNoTrigger);
}

// The slice of the frequency tests: transverse, 20 mm off-centre along read and 15 mm along phase, 10 mm up.
sSLICE_POS offCentreSlice()
{
    Slice geometry;
    sSLICE_POS probe;
    probe.prep(nullptr, nullptr, geometry, 0);
    const sROT_MATRIX& r = probe.getROTMatrix();
    for (int row = 0; row < 3; ++row)
        geometry.position[static_cast<std::size_t>(row)] =
            15.0 * r.dMat[row][0] + 20.0 * r.dMat[row][1] + 10.0 * r.dMat[row][2];
    sSLICE_POS slice;
    slice.prep(nullptr, nullptr, geometry, 0);
    slice.setEncodedExtent(250.0, 40.0);
    return slice;
}

double phaseDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

TEST_F(EventBlocks, DemodulateAnOffCentreReadoutAndUndoItsPhase)
{
    const sSLICE_POS slice = offCentreSlice();
    ASSERT_NEAR(slice.getReadOffCenter(), 20.0, 1e-9);
    sGRAD_PULSE_RO ro("ro");
    ro.prepAmplitude(200, 200 + 1280, 200, 5.0);
    sREADOUT adc = readout("adc", 128, 10000);
    adc.getMDH().setKSpaceCentreColumn(64);
    sFREQ_PHASE set("set");
    sFREQ_PHASE neg("neg");
    const long line = 3;
    set.prepSet(slice, adc, ro, line);
    neg.prepNeg(slice, adc, ro, line);
    set.increasePhase(50.0); // the spoil phase of this repetition
    neg.decreasePhase(50.0);
    sREADOUT later = readout("later", 16, 10000);

    fRTEBInit(slice.getROT_MATRIX(), 1);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, &ro);
    fRTEI(200, &set, nullptr, &adc);
    fRTEI(200 + 1280, &neg);
    fRTEI(3000, nullptr, nullptr, &later);
    ASSERT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();

    const events::ReadoutEvent& played = recorder.blocks.at(0).readouts.at(0);
    const double frequency = gamma1H * 5.0 * 20.0;
    EXPECT_NEAR(played.frequency, frequency, 1e-9);
    // At the centre column the read off-centre's phase is gone: what is left is the line's and the spoil phase.
    const double atCentre = played.phase + 360.0 * frequency * 64 * 10e-6;
    EXPECT_NEAR(phaseDifference(atCentre, 360.0 * line * 15.0 / 250.0 + 50.0), 0.0, 0.002);
    const events::ReadoutEvent& after = recorder.blocks.at(0).readouts.at(1);
    EXPECT_EQ(after.frequency, 0.0);
    EXPECT_NEAR(phaseDifference(after.phase, 0.0), 0.0, 0.002);
}

TEST_F(EventBlocks, TuneTheRFToItsSliceAndComeBack)
{
    const sSLICE_POS slice = offCentreSlice();
    ASSERT_NEAR(slice.getSliceShift(), 10.0, 1e-9);
    sRF_PULSE_SINC rf("SRFExcit");
    rf.setDuration(2000);
    rf.setSamples(500);
    rf.setThickness(5.0);
    rf.setFlipAngle(20.0);
    rf.setInitialPhase(30.0);
    rf.setRequiredGSPolarity(-1.0);
    ASSERT_TRUE(rf.prepSinc(nullptr, nullptr));
    sFREQ_PHASE set;
    sFREQ_PHASE neg;
    set.prepSet(slice, rf);
    neg.prepNeg(slice, rf);
    sRF_PULSE_RECT probe = hardPulse("probe", 100, 5.0);
    fRTEBInit(slice.getROT_MATRIX(), 1);
    fRTEI(0, &set, &rf);
    fRTEI(2000, &neg);
    fRTEI(2500, nullptr, &probe);
    ASSERT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
    const PlayedBlock& b = recorder.blocks.at(0);
    EXPECT_NEAR(b.rf.at(0).frequency, gamma1H * -rf.getGSAmplitude() * 10.0, 1e-9);
    EXPECT_NEAR(b.rf.at(0).phase, 30.0, 0.001);
    EXPECT_EQ(b.rf.at(1).frequency, 0.0);
    EXPECT_NEAR(phaseDifference(b.rf.at(1).phase, 0.0), 0.0, 0.002);
}

TEST_F(EventBlocks, GiveRFAndReadoutTheSameSpoilPhase)
{
    sSLICE_POS centre;
    centre.prep(nullptr, nullptr, Slice{}, 0);
    sRF_PULSE_RECT rf = hardPulse("rf", 500, 25.0);
    sFREQ_PHASE rfSet;
    sFREQ_PHASE rfNeg;
    rfSet.prepSet(centre, rf);
    rfNeg.prepNeg(centre, rf);
    rfSet.increasePhase(410.0); // wraps to 50 degrees
    rfNeg.decreasePhase(410.0);
    sREADOUT adc = readout("adc", 64, 10000);
    sGRAD_PULSE_RO ro;
    sFREQ_PHASE adcSet;
    sFREQ_PHASE adcNeg;
    adcSet.prepSet(centre, adc, ro);
    adcNeg.prepNeg(centre, adc, ro);
    adcSet.increasePhase(410.0);
    adcNeg.decreasePhase(410.0);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, &rfSet, &rf);
    fRTEI(500, &rfNeg);
    fRTEI(2000, &adcSet, nullptr, &adc);
    fRTEI(2640, &adcNeg);
    ASSERT_EQ(fRTEBFinish(), status::ok) << events::lastRefusal();
    const PlayedBlock& b = recorder.blocks.at(0);
    EXPECT_DOUBLE_EQ(b.rf.at(0).phase, 50.0);
    EXPECT_DOUBLE_EQ(b.readouts.at(0).phase, 50.0);
    EXPECT_DOUBLE_EQ(wrapPhase(-30.0), 330.0);
    EXPECT_DOUBLE_EQ(wrapPhase(720.25), 0.25);
    EXPECT_DOUBLE_EQ(wrapPhase(359.9999), 0.0); // the register wraps at 360000 thousandths
}

// A reset event made from its set event is the one made from the geometry, to the last bit: for a pulse on its slice
// lobe and for readouts of lines and partitions on an oblique, off-centre slice.
TEST(FrequencyPhase, UndoesTheSetEventAsTheGeometryWould)
{
    sSLICE_POS slice = offCentreSlice();
    slice.setOrientation({0.3, -0.5, 0.8}, 25.0);
    sRF_PULSE_SINC rf("rf");
    rf.setDuration(2010);
    rf.setInitialPhase(30.0);
    const sGRAD_PULSE_TRAP sliceLobe = trap("gs", 200, 2010, -7.3);
    sFREQ_PHASE set;
    sFREQ_PHASE fromSet;
    sFREQ_PHASE fromGeometry;
    set.prepSet(slice, rf, sliceLobe);
    fromSet.prepNeg(set, rf);
    fromGeometry.prepNeg(slice, rf, sliceLobe);
    EXPECT_EQ(fromSet.getFrequency(), fromGeometry.getFrequency());
    EXPECT_EQ(fromSet.getPhase(), fromGeometry.getPhase());

    sGRAD_PULSE_RO ro("ro");
    ro.prepAmplitude(200, 200 + 1280, 200, 5.0);
    sREADOUT adc = readout("adc", 128, 10000);
    adc.getMDH().setKSpaceCentreColumn(64);
    const long encodings[][2] = {{0, 0}, {3, -2}, {-17, 5}, {128, 31}};
    for (const auto& [line, partition] : encodings) {
        set.prepSet(slice, adc, ro, line, partition);
        fromSet.prepNeg(set, adc);
        fromGeometry.prepNeg(slice, adc, ro, line, partition);
        EXPECT_EQ(fromSet.getFrequency(), fromGeometry.getFrequency()) << line << ", " << partition;
        EXPECT_EQ(fromSet.getPhase(), fromGeometry.getPhase()) << line << ", " << partition;
    }
}

// The centre of a pulse lies on the nearest whole microsecond, halves away from zero, as std::lround puts it, also for
// pulses far longer than any played.
TEST(RFPulse, CentreRoundsToTheNearestMicrosecondWithHalvesAwayFromZero)
{
    const struct
    {
        long duration;
        double asymmetry;
    } cases[] = {{1001, 0.5}, {3, 0.5}, {2000, 0.25},      {2001, 0.25},     {999, 0.7},
                 {5, -0.5},   {7, 1.5}, {2100000001, 0.5}, {2000000001, 1.0}};
    for (const auto& c : cases) {
        sRF_PULSE rf;
        rf.setDuration(c.duration);
        rf.setAsymmetry(c.asymmetry);
        EXPECT_EQ(rf.getCenterTime(), std::lround(c.asymmetry * static_cast<double>(c.duration)))
            << c.duration << " x " << c.asymmetry;
    }
}

// The phase register holds the nearest thousandth of a degree, halves away from zero, wrapped at 360 degrees: what
// std::llround gives, for halves, values just beside them, negative phases and phases of many turns.
TEST(PhaseRegister, RoundsToTheNearestThousandthWithHalvesAwayFromZero)
{
    const auto reference = [](double degrees) {
        long long units = std::llround(degrees * 1000.0) % 360000;
        return (units < 0 ? units + 360000 : units) / 1000.0;
    };
    const double half = 0.0625;      // 62.5 thousandths, exact in binary
    const double halfAbove = 0.1875; // 187.5
    const double cases[] = {0.0,
                            half,
                            -half,
                            halfAbove,
                            -halfAbove,
                            std::nextafter(half, 0.0),
                            std::nextafter(half, 1.0),
                            std::nextafter(-half, 0.0),
                            std::nextafter(-half, -1.0),
                            0.4999999999999999e-3,
                            -0.4999999999999999e-3,
                            359.9995,
                            -359.9995,
                            360.0,
                            -360.0,
                            719.9995,
                            -719.9995,
                            720.0,
                            123456.789,
                            -987654321.0625,
                            3.59e14 + 0.5,
                            -3.59e14 - 0.5,
                            std::ldexp(1.0, 52) / 1000.0 + 0.5};
    for (double degrees : cases)
        EXPECT_EQ(wrapPhase(degrees), reference(degrees)) << std::setprecision(17) << degrees;
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> turns(-1.0e6, 1.0e6);
    for (int i = 0; i < 100000; ++i) {
        const double degrees = turns(random);
        ASSERT_EQ(wrapPhase(degrees), reference(degrees)) << std::setprecision(17) << degrees;
    }
}

// The oscillator at rest keeps its phase as it stands, which holds only because every register value wraps to itself.
TEST(PhaseRegister, KeepsEveryWrappedValueAsItIs)
{
    for (long units = 0; units < 360000; ++units) {
        const double degrees = static_cast<double>(units) / 1000.0;
        ASSERT_EQ(wrapPhase(degrees), degrees) << units;
    }
}

TEST_F(EventBlocks, RFEnergyGrowsWithTheSquareOfTheFlipAngle)
{
    sRF_PULSE_SINC sinc("SRFExcit");
    sinc.setDuration(2000);
    sinc.setSamples(500);
    sinc.setBandwidthTimeProduct(2.7);
    sinc.setThickness(5.0);
    sinc.setFlipAngle(10.0);
    MrProt prot;
    ASSERT_TRUE(sinc.prepSinc(&prot, nullptr));
    EXPECT_NEAR(sinc.getGSAmplitude(), 1e6 * 2.7 / (2000.0 * gamma1H * 5.0), 1e-12);
    const double energy10 = sinc.getEnergy();
    sinc.setFlipAngle(30.0);
    EXPECT_TRUE(sinc.isPrepared());
    EXPECT_NEAR(sinc.getEnergy(), 9.0 * energy10, 1e-12 * energy10);
    sinc.setFlipAngle(-5.0);
    EXPECT_EQ(sinc.getFlipAngle(), 30.0);
    EXPECT_EQ(sinc.getNLSStatus(), status::rfInvalidFlipAngle);

    sRF_PULSE_RECT rect = hardPulse("rect", 1000, 90.0);
    EXPECT_EQ(rect.getGSAmplitude(), 0.0);
    sRF_PULSE_RECT longer = hardPulse("rect2", 2000, 90.0);
    EXPECT_NEAR(longer.getEnergy(), 0.5 * rect.getEnergy(), 1e-12); // the same flip in twice the time: half the power
    sRF_PULSE_SINC copy = sinc;
    EXPECT_EQ(copy.getEnergy(), sinc.getEnergy());
}

} // namespace
