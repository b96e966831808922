// The simulation of a binomial train that sets the water-excitation flip angles, and its step-by-step trace.

#include "src/blocks/BinomialWeights.h"
#include "tests/kernel/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr double angleTolerance_deg = 1e-6;

// A 1-2-1 train of 20 degrees in all, the middle sub-pulse at the opposite phase.
const TrainPulse oneTwoOne[] = {{0.0, 5.0}, {180.0, 10.0}, {0.0, 5.0}};
constexpr long subPulses = 3;
constexpr double fatTurn_deg = 180.0;

long linesWith(const TraceCapture& trace, const std::string& text)
{
    return std::count_if(trace.lines().begin(), trace.lines().end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Fat turns by 180 degrees between two sub-pulses: alternating phases add up for fat and cancel for water, equal
// phases the reverse.
TEST(TrainSimulation, AlternatingPhasesTipFatAndEqualPhasesTipWater)
{
    const TrainResult fat = simulateTrain(oneTwoOne, subPulses, fatTurn_deg);
    EXPECT_NEAR(fat.onTheta, 0.0, angleTolerance_deg);
    EXPECT_NEAR(fat.offTheta, 20.0, angleTolerance_deg);
    const TrainPulse equalPhases[] = {{0.0, 5.0}, {0.0, 10.0}, {0.0, 5.0}};
    const TrainResult water = simulateTrain(equalPhases, subPulses, fatTurn_deg);
    EXPECT_NEAR(water.onTheta, 20.0, angleTolerance_deg);
    EXPECT_NEAR(water.offTheta, 0.0, angleTolerance_deg);
}

TEST(TrainSimulation, TracesEveryStepOnlyWhenAsked)
{
    {
        TraceCapture quiet;
        simulateTrain(oneTwoOne, subPulses, fatTurn_deg);
        EXPECT_TRUE(quiet.lines().empty());
    }
    TraceCapture trace;
    const TrainResult traced = simulateTrain(oneTwoOne, subPulses, fatTurn_deg, "Train::checkAnglesWE");
    EXPECT_EQ(linesWith(trace, "Train::checkAnglesWE: Doff"), 3); // the precession, one line a row
    EXPECT_EQ(linesWith(trace, "---> (aft OFF)"), subPulses - 1);
    EXPECT_EQ(linesWith(trace, "(aft ROT)"), subPulses);
    for (const char* matrix : {": D1  [", ": D2  [", ": D3  [", ": R   ["})
        EXPECT_EQ(linesWith(trace, matrix), 3 * subPulses) << matrix;
    EXPECT_EQ(linesWith(trace, ": m_on "), subPulses);
    // The last line is the state after the last sub-pulse: the result itself.
    char last[traceTextSize];
    std::snprintf(last, sizeof last, "onPhi:%8.3f onTheta:%8.3f offPhi:%8.3f offTheta%8.3f", traced.onPhi,
                  traced.onTheta, traced.offPhi, traced.offTheta);
    EXPECT_NE(trace.lines().back().find(last), std::string::npos) << trace.lines().back();
}

} // namespace
