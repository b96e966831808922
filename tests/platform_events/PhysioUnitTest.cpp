/*
 * Checks the simulated physiology signals (heartbeat, flat line and breath) against a clock that
 * moves only when blocks are played. Each test sets a rhythm through the physio functions, plays
 * waiting or halting blocks, then reads time stamps, gates or beat classes through a CPmuSequence,
 * or the clock itself. Clock and rhythm are global state shared by the tests, so the fixture
 * resets them around each one.
 */
#include "platform/events/PhysioUnit.h"
#include "platform/events/EventBlock.h"
#include "platform/events/Sync.h"

#include <gtest/gtest.h>

namespace {

class PhysioUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events::resetRun();
        physio::resetPhysiology();
    }
    // Rhythms outlive the fixture object, so without this a script set here would carry over into
    // whatever test runs next.
    void TearDown() override { physio::resetPhysiology(); }

    // Plays waiting blocks until the clock shows `ms`.
    static void advanceTo(double ms)
    {
        // `ms` is absolute run time, so successive calls must ascend: from 700 ms to 900 ms this
        // plays 200000 us, while an earlier target would give a negative wait.
        const long wait = static_cast<long>(ms * 1000.0) - static_cast<long>(sRT.getTime_us());
        fRTEBInit(&sROT_MATRIXUnity, 0);
        fRTEI(wait);
        ASSERT_EQ(fRTEBFinish(), 0x28140002u);
    }

    CPmuSequence pmu;
};

TEST_F(PhysioUnit, TicksAreQuartersOfTenMilliseconds)
{
    EXPECT_EQ(physio::ticks(1000000), 400);
    EXPECT_EQ(physio::ticks(1000), 0); // 0.4 + 0.5
    EXPECT_EQ(physio::ticks(1250), 1); // 0.5 + 0.5
    EXPECT_EQ(physio::ticks(2500), 1);
}

TEST_F(PhysioUnit, TimeStampsFollowTheScriptThenTheRegularRhythm)
{
    physio::setCardiacRhythm({800, 1200, 1000}); // triggers at 0, 800, 2000, 3000, ...
    struct Expectation
    {
        double ms;
        long ticks;
    };
    // Stamps count from the latest trigger: 900 ms is 100 ms after the one at 800, hence 40 ticks;
    // 1999 ms is 1199 ms after it, 479.6 ticks, rounded to 480.
    const Expectation expected[] = {{0.0, 0},    {700.0, 280},  {900.0, 40}, {1999.0, 480},
                                    {2000.0, 0}, {3500.0, 200}, {4000.0, 0}};
    for (const Expectation& e : expected) {
        advanceTo(e.ms);
        EXPECT_EQ(pmu.getTimeStamp(SEQ::SIGNAL_EKG), e.ticks) << e.ms;
        EXPECT_EQ(pmu.getTimeStamp(SEQ::SIGNAL_PULSE), e.ticks) << "the cardiac signals share the heart";
    }
    // A newly made object reads the same stamp, so the rhythm is not held per object.
    EXPECT_EQ(CPmuSequence().getTimeStamp(SEQ::SIGNAL_EKG), pmu.getTimeStamp(SEQ::SIGNAL_EKG));
}

TEST_F(PhysioUnit, FlatLineNeverFalls)
{
    physio::setCardiacFlatLine();
    // Starts below zero so that even a first stamp of 0 would pass.
    long previous = -1;
    for (double ms : {500.0, 1000.0, 2500.0, 9000.0}) {
        advanceTo(ms);
        const long stamp = pmu.getTimeStamp(SEQ::SIGNAL_EKG);
        EXPECT_GT(stamp, previous);
        previous = stamp;
    }
}

TEST_F(PhysioUnit, BreathTriggersEachCycleAndGatesPartOfIt)
{
    // Period 4000 ms with the gate open from 2000 to 3600 ms, so the probes fall before, inside
    // and after the window.
    physio::setRespiratoryCycle(4000, 2000, 3600);
    advanceTo(1000.0);
    EXPECT_EQ(pmu.getGateStatus(SEQ::SIGNAL_RESPIRATION), 0);
    advanceTo(2500.0);
    EXPECT_NE(pmu.getGateStatus(SEQ::SIGNAL_RESPIRATION), 0);
    EXPECT_EQ(pmu.getTimeStamp(SEQ::SIGNAL_RESPIRATION), 1000);
    advanceTo(3700.0);
    EXPECT_EQ(pmu.getGateStatus(SEQ::SIGNAL_RESPIRATION), 0);
    EXPECT_EQ(pmu.getGateStatus(SEQ::SIGNAL_EKG), 0);
}

TEST_F(PhysioUnit, HaltMovesTheClockToTheNextTriggerOfItsSignal)
{
    physio::setCardiacRhythm({600, 900});
    sSYNC_HALT ecg;
    sSYNC_HALT breath("HaltResp", 10, SEQ::SIGNAL_RESPIRATION);
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ecg);
    ASSERT_EQ(fRTEBFinish(), 0x28140002u);
    // The trigger at time 0 does not release the halt; the next one, at 600 ms, does.
    EXPECT_EQ(sRT.getTime_us(), 600000); // the block goes on at the trigger
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &breath);
    ASSERT_EQ(fRTEBFinish(), 0x28140002u);
    EXPECT_EQ(sRT.getTime_us(), physio::defaultRespiratoryPeriod_ms * 1000);
}

TEST_F(PhysioUnit, ClassifiesBeatsAgainstTheRegularInterval)
{
    struct Case
    {
        std::vector<long> rhythm;
        double atMs;
        long classification;
    };
    // The last interval of the script is the regular one: a beat after 600 ms is early against
    // 1000 ms, one after 1500 ms late. Each probe lies 100 ms past the beat it judges.
    const Case cases[] = {
        {{600, 1000}, 700.0, adEarly}, {{600, 1000}, 1700.0, adRegular}, {{1500, 1000}, 1600.0, adLate}};
    for (const Case& c : cases) {
        // The third case probes at 1600 ms, before the second's 1700 ms, so the clock must return
        // to zero first.
        events::resetRun();
        physio::setCardiacRhythm(c.rhythm);
        advanceTo(c.atMs);
        sAD_STATUS record;
        ASSERT_EQ(pmu.getADStatus(&record), 0x28140002u);
        EXPECT_EQ(record.shClassification, c.classification) << c.atMs;
    }
}

} // namespace
