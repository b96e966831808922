// The rhythm that the host's preparation reads from the monitoring unit: the mean RR interval and its deviation over
// the beats the unit watches, or nothing while no unit is connected.

#include "platform/events/PhysioUnit.h"
#include "platform/loops/SequenceUtilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(MeasuredRhythm, MeanAndDeviationOfTheWatchedBeats)
{
    struct Row
    {
        const char* name;
        std::vector<long> rhythm_ms; // empty: no unit; {0}: a flat line
        long signal;
        bool measured;
        std::int16_t mean, deviation;
    };
    const Row rows[] = {
        {"no_unit", {}, SEQ::SIGNAL_EKG, false, 0, 0},
        {"regular", {800}, SEQ::SIGNAL_EKG, true, 800, 0},
        {"one_early_beat", {1000, 600}, SEQ::SIGNAL_PULSE, true, 800, 200},
        {"flat_line", {0}, SEQ::SIGNAL_EKG, false, 0, 0},
        {"breath",
         {1000},
         SEQ::SIGNAL_RESPIRATION,
         true,
         static_cast<std::int16_t>(physio::defaultRespiratoryPeriod_ms),
         0},
        {"no_signal", {1000}, SEQ::SIGNAL_NONE, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        physio::resetPhysiology();
        if (row.rhythm_ms == std::vector<long>{0})
            physio::setCardiacFlatLine();
        else if (!row.rhythm_ms.empty())
            physio::setCardiacRhythm(row.rhythm_ms);
        std::int16_t mean = 0;
        std::int16_t deviation = 0;
        EXPECT_EQ(fSUGetAvgCycleAndStdDev(nullptr, mean, deviation, row.signal), row.measured);
        EXPECT_EQ(mean, row.mean);
        EXPECT_EQ(deviation, row.deviation);
    }
    physio::resetPhysiology();
}

} // namespace
