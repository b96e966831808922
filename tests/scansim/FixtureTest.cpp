// The physics fixture itself, on blocks made by hand whose moments are known: what every sequence's tests rely on.

#include "tests/fixture/PlayedBlock.h"
#include "tests/fixture/Readouts.h"

#include "scansim/io/EventLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace physics {
namespace {

// Excitation centre at 1100 us; a 10 mT/m readout with 128 columns of 10 us from 2600 us, centre column 64 at 3240 us.
// Its moment up to the centre column is 10 x (50 + 640) = 6900, which the prephaser cancels; the slice lobe's moment
// after the RF centre (5 x 1050 = 5250) is cancelled by its rephaser; the phase lobe carries three steps.
constexpr double readAmplitude = 10.0;
// Moment of one phase-encoding step: the phase lobe's 1.5 x 200 = 300 therefore reads as k = 3.
constexpr double phaseStep = 100.0;
constexpr double excitationCentre = 1100.0;
constexpr double echoAt = 3240.0;

PlayedBlock gradientEchoBlock()
{
    PlayedBlock block;
    block.duration = 4000;
    // Identity, so the logical axes are also the physical ones; a test that needs an oblique slice
    // replaces it.
    block.rotation = {Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}};
    block.rfPulses.push_back({"SRFExcit", "excitation", 100, 2000, 1000, 15.0, 0.001, 0.0, 0.0});
    // A lobe's duration counts its ramp up and flat top but not its ramp down. With equal ramps
    // the moment is then simply amplitude x duration: the rephaser gives -26.25 x 200 = -5250.
    block.gradients = {
        {"slice", Axis::Slice, 0, 100, 2100, 100, 5.0},
        {"rephase", Axis::Slice, 2200, 100, 200, 100, -26.25},
        {"prephase", Axis::Read, 2200, 100, 200, 100, -6900.0 / 200.0},
        {"phase", Axis::Phase, 2200, 100, 200, 100, 3.0 * phaseStep / 200.0},
        {"readout", Axis::Read, 2500, 100, 1480, 100, readAmplitude},
    };
    PlayedReadout adc;
    adc.id = "ADC";
    adc.start = 2600;
    adc.columns = 128;
    // Dwell is in nanoseconds while the other times are in microseconds. The 128 columns last 1280
    // us, from 2600 to 3880, and so stay on the readout's flat top, which ends at 3980.
    adc.dwell_ns = 10000;
    adc.header.centreColumn = 64;
    block.readouts.push_back(adc);
    return block;
}

EncodingSteps steps()
{
    EncodingSteps s;
    // Only the phase step matters to the expected values: k on read and slice should be zero
    // whatever their step.
    s.step = {phaseStep, 1000.0, 1000.0};
    return s;
}

// The first moment on one logical axis, by summing the sampled waveform: independent of the fixture's formulas.
double sampledFirstMoment(const PlayedBlock& block, Axis axis, double from, double to)
{
    constexpr double dt = 0.01;
    double sum = 0.0;
    // Samples sit at the middle of each interval, and each time is computed from the index, so
    // rounding errors don't build up over some 200000 steps.
    for (long k = 0; from + (static_cast<double>(k) + 0.5) * dt < to; ++k) {
        const double t = from + (static_cast<double>(k) + 0.5) * dt;
        double g = 0.0;
        for (const PlayedGradient& lobe : block.gradients) {
            if (lobe.axis != axis)
                continue;
            // Lobe starts are relative to their block, while from and to are absolute times.
            const double s = static_cast<double>(block.start + lobe.start);
            const double up = static_cast<double>(lobe.rampUp), flatEnd = s + static_cast<double>(lobe.duration);
            const double end = flatEnd + static_cast<double>(lobe.rampDown);
            if (t < s || t > end)
                continue;
            // Trapezoid height as a fraction of the amplitude: 50 us into the readout's 100 us
            // ramp it is 0.5, giving 5 mT/m. Lobes that overlap on the axis add up.
            g += lobe.amplitude * (t < s + up ? (t - s) / up : t < flatEnd ? 1.0 : (end - t) / lobe.rampDown);
        }
        // Time is weighted from the start of the interval, so the first moment is taken about the
        // excitation centre.
        sum += g * (t - from) * dt;
    }
    return sum;
}

TEST(Fixture, FindsTheEchoOnTheCentreColumnAndTheLineWhereItIsEncoded)
{
    const std::vector<Readout> readouts = integrateReadouts({gradientEchoBlock()}, steps());
    ASSERT_EQ(readouts.size(), 1u);
    const Readout& r = readouts[0];
    EXPECT_DOUBLE_EQ(r.excitation, excitationCentre);
    EXPECT_DOUBLE_EQ(r.centreTime, echoAt);
    EXPECT_NEAR(r.k(Axis::Read), 0.0, 1e-9) << r;
    EXPECT_NEAR(r.k(Axis::Slice), 0.0, 1e-9) << r;
    EXPECT_NEAR(r.k(Axis::Phase), 3.0, 1e-9) << r;
    // Echo time counts from the excitation centre, so 2140 us is expected here, not the absolute
    // 3240.
    EXPECT_NEAR(r.echoTime, echoAt - excitationCentre, 1e-2) << r;
}

// Unlike a readout's k, a block moment ignores the excitation and includes what was played before
// it. The slice axis thus sums to 10500 - 5250 = 5250 here, although k on that axis is zero at the
// echo.
TEST(Fixture, BlockMomentsCountWholeLobes)
{
    const PlayedBlock block = gradientEchoBlock();
    EXPECT_DOUBLE_EQ(blockMoment(block, Axis::Phase), 3.0 * phaseStep);
    // Prephaser -6900 and the whole readout lobe 10 x (1480 - 50 + 50).
    EXPECT_DOUBLE_EQ(blockMoment(block, Axis::Read), -6900.0 + 14800.0);
    EXPECT_DOUBLE_EQ(blockMoment(block, Axis::Slice), 5.0 * 2100.0 - 26.25 * 200.0);
}

TEST(Fixture, FirstMomentsAgreeWithTheSampledWaveform)
{
    const PlayedBlock block = gradientEchoBlock();
    const Readout r = integrateReadouts({block}, steps()).at(0);
    // The relative part of the tolerance covers the sampling error; the added 1.0 keeps the limit
    // usable if a moment is close to zero.
    for (Axis axis : {Axis::Phase, Axis::Read, Axis::Slice})
        EXPECT_NEAR(r.firstMoment(axis), sampledFirstMoment(block, axis, excitationCentre, echoAt),
                    1e-4 * std::abs(r.firstMoment(axis)) + 1.0)
            << axisName(axis);
}

// The matrix is not symmetric, so applying it where its inverse is needed would give different
// moments.
Matrix obliqueRotation()
{
    const double c = std::cos(0.5), s = std::sin(0.5), c2 = std::cos(0.3), s2 = std::sin(0.3);
    // A rotation about the slice axis followed by one about the read axis.
    return {Vector{c, -s * c2, s * s2}, Vector{s, c * c2, -c * s2}, Vector{0.0, s2, c2}};
}

// Splits the same sequence at 2600 us, so the expected k values are those of the single block. The
// readout lobe runs from 2500 to 4080 and must keep counting past the boundary, and the excitation
// must be found in the earlier block.
TEST(Fixture, UndoesTheRotationAndFollowsLobesIntoTheNextBlock)
{
    PlayedBlock first = gradientEchoBlock();
    first.rotation = obliqueRotation();
    // The readout gradient starts in the first block and reaches into the second, which holds the readout.
    PlayedBlock second;
    second.start = 2600;
    second.duration = 1500;
    second.rotation = first.rotation;
    // Copied before the first block's list is cleared below. Its start becomes 0 because the new
    // block itself begins at 2600, which leaves the absolute time unchanged.
    second.readouts = first.readouts;
    second.readouts[0].start = 0;
    first.readouts.clear();
    first.duration = 2600;
    const Readout r = integrateReadouts({first, second}, steps()).at(0);
    EXPECT_EQ(r.block, 1u);
    EXPECT_NEAR(r.k(Axis::Read), 0.0, 1e-9) << r;
    EXPECT_NEAR(r.k(Axis::Slice), 0.0, 1e-9) << r;
    EXPECT_NEAR(r.k(Axis::Phase), 3.0, 1e-9) << r;
}

TEST(Fixture, TakesTheFlipWeightedCentreOfAnExcitationTrain)
{
    PlayedBlock block = gradientEchoBlock();
    // Pulse centres lie at 100, 700 and 1300 us, so the weighted mean is (10 x 100 + 20 x 700 + 10
    // x 1300) / 40 = 700. Counting the saturation pulse, centred at 1550 with 90 degrees, would
    // move it to about 1288.
    block.rfPulses = {{"WE1", "excitation", 0, 200, 100, 10.0, 0, 0, 0},
                      {"WE2", "excitation", 600, 200, 100, 20.0, 0, 0, 0},
                      {"WE3", "excitation", 1200, 200, 100, 10.0, 0, 0, 0},
                      {"Sat", "saturation", 1500, 100, 50, 90.0, 0, 0, 0}};
    const Readout r = integrateReadouts({block}, steps()).at(0);
    EXPECT_DOUBLE_EQ(r.excitation, 700.0) << "the middle pulse of a 1-2-1 train";
}

TEST(Fixture, EachReadoutCountsFromTheExcitationBeforeIt)
{
    PlayedBlock block = gradientEchoBlock();
    PlayedBlock next = gradientEchoBlock();
    // The first block's readout lobe ramps down until 4080, inside this block but before its
    // excitation at 5100, so it must not count either. A phase lobe carried over would give k = 6
    // instead of 3.
    next.start = 4000;
    const std::vector<Readout> readouts = integrateReadouts({block, next}, steps());
    ASSERT_EQ(readouts.size(), 2u);
    EXPECT_DOUBLE_EQ(readouts[1].excitation, 4000 + excitationCentre);
    EXPECT_NEAR(readouts[1].k(Axis::Phase), 3.0, 1e-9) << "the first TR's phase lobe leaked into the second";
}

TEST(Fixture, ReadsBackTheEventLogThatTheControllerWrites)
{
    events::GradientEvent gradient{};
    std::strcpy(gradient.id, "readout");
    gradient.axis = events::LogicalAxis::Read;
    gradient.start = 2500;
    gradient.rampUp = 100;
    gradient.duration = 1480;
    gradient.rampDown = 100;
    // Has no exact binary form, yet is compared for equality below, so the log must carry enough
    // digits to restore the same double.
    gradient.amplitude = 6.34;
    events::RFEvent rf{};
    // The quote checks that the writer escapes it and the parser restores it.
    std::strcpy(rf.id, "SRF\"Excit");
    rf.role = RFRole::Excitation;
    rf.start = 60;
    rf.duration = 2000;
    rf.centre = 1000;
    rf.flip = 25.0;
    rf.energy = 1.25e-3;
    rf.phase = 50.0;
    events::ReadoutEvent adc{};
    std::strcpy(adc.id, "ADC");
    adc.start = 9140;
    adc.columns = 128;
    adc.dwell_ns = 30000;
    adc.header.setClin(17);
    adc.header.setKSpaceCentreColumn(64);
    adc.header.setFreeParameterByIndex(2, 9);
    adc.header.addToEvalInfoMask(MDH_ONLINE | MDH_LASTSCANINMEAS);
    events::BlockView view;
    // Too large for 32 bits, so a narrowed start time would not survive the round trip.
    view.start = 123456789012LL;
    view.duration = 100000;
    view.triggerWait = 20000;
    // A single entry off the diagonal, so swapping rows and columns would show.
    view.rotation.dMat[0][1] = 0.25;
    // The view is given pointers to the local events with a count of one each, so they must stay
    // alive until it has been written and copied.
    view.gradients = {&gradient, 1};
    view.rfPulses = {&rf, 1};
    view.readouts = {&adc, 1};

    char path[] = "/tmp/fixture-log.XXXXXX";
    // mkstemp creates the file to reserve a unique name; the descriptor isn't needed, because the
    // writer opens the path itself.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        scansim::EventLogWriter writer(path, scansim::EventLogHeader{});
        writer.write(view);
        // The log has to be committed before it is read back, as the file is reopened by name.
        writer.commit();
    }
    std::ifstream in(path);
    std::string header, line;
    std::getline(in, header);
    std::getline(in, line);
    // Removed before the assertions, so that a failing one can't leave the file in /tmp.
    std::remove(path);

    // The direct copy of the view is the reference: going through the text must give the same
    // block.
    const PlayedBlock expected = copyBlock(view);
    const PlayedBlock read = parseBlockLine(line, 2);
    EXPECT_EQ(read.start, expected.start);
    EXPECT_EQ(read.triggerWait, expected.triggerWait);
    EXPECT_EQ(read.rotation, expected.rotation);
    // Sizes are asserted before indexing, so a lost event ends the test instead of reading past an
    // empty list.
    ASSERT_EQ(read.gradients.size(), 1u);
    EXPECT_EQ(read.gradients[0].amplitude, 6.34);
    ASSERT_EQ(read.rfPulses.size(), 1u);
    EXPECT_EQ(read.rfPulses[0].id, "SRF\"Excit");
    EXPECT_EQ(read.rfPulses[0].energy, 1.25e-3);
    ASSERT_EQ(read.readouts.size(), 1u);
    EXPECT_EQ(read.readouts[0].header.line, 17);
    EXPECT_EQ(read.readouts[0].header.free[2], 9);
    EXPECT_EQ(read.readouts[0].header.flags, expected.readouts[0].header.flags);
}

} // namespace
} // namespace physics
