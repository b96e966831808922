/*
 * Builds a gradient-echo kernel from a small default protocol and measures what it plays. Tests
 * may change the public settings after construction; prepare then carries them into pulse and
 * kernel, and play relies on that. Played blocks gather in one list, which readouts integrates
 * using the protocol as it stands then.
 */
#include "tests/kernel/KernelFixture.h"

#include "platform/events/Gamma.h"
#include "tests/fixture/Playback.h"

namespace kernel_test {

KernelSetup::KernelSetup()
{
    prot.te()[0] = 10000;
    prot.tr()[0] = 100000;
    prot.rxSpec().dwellTime_ns[0] = dwell_ns;
    prot.rxSpec().dwellTime_ns[1] = dwell_ns;
    pulse.setTypeExcitation();
    pulse.setDuration(2000);
    pulse.setSamples(500);
    pulse.setBandwidthTimeProduct(2.7);
    pulse.setFlipAngle(15.0);
    pulse.setThickness(prot.sliceGroup().thickness);
    slice.prep(&prot, &lim, Slice{}, 0);
    events::resetRun();
}

bool KernelSetup::prepare(SeqBuildBlockZEBKernel& k)
{
    // Taken again because a test may change the thickness after construction, as the 3D case does.
    pulse.setThickness(prot.sliceGroup().thickness);
    if (!pulse.prep(&prot, &expo) || !k.setRFPulseForExcitation(&pulse))
        return false;
    k.setPointerToCalculationLimits(&limits);
    k.setlKSpaceCenterLine(centreLine);
    k.setlFirstLineToMeasure(-centreLine);
    k.setlLastLineToMeasure(lines - centreLine - 1);
    const long partitions = prot.kSpace().partitions;
    // In 3D, 32 partitions give centre 16 and limits -16 to 15; in 2D all three are 0.
    const long centrePartition = prot.is3D() ? partitions / 2 : 0;
    k.setlKSpaceCenterPartition(centrePartition);
    k.setlFirstPartToMeasure(-centrePartition);
    k.setlLastPartToMeasure(prot.is3D() ? partitions - centrePartition - 1 : 0);
    for (long c = 0; c < 2; ++c) {
        const ReadoutWindow& window = windows[c];
        k.setadRelWinWidthCol(c, window.width);
        k.setadRelWinAsymCol(c, window.asymmetry);
        k.setadRelCenterCol(c, window.centre);
    }
    return k.calculateTiming(&prot, &lim, &expo) && k.prep(&prot, &lim, &expo);
}

bool KernelSetup::play(SeqBuildBlockZEBKernel& k, const std::vector<long>& linesToPlay, long partition)
{
    // Lines count from 0 here, not from the centre; a refusal ends the loop, with earlier blocks
    // still caught.
    for (long line : linesToPlay) {
        k.setlLineNumber(line);
        k.setlPartNumber(partition);
        if (!k.run(&prot, &lim, &expo, &slice))
            return false;
    }
    return true;
}

std::vector<physics::Readout> KernelSetup::readouts() const
{
    return physics::integrateReadouts(caught.blocks, physics::encodingSteps(prot, protocolGamma(&prot)));
}

double totalMoment(const physics::PlayedBlock& block, physics::Axis axis)
{
    double moment = 0.0;
    // The duration includes the ramp up but not the ramp down: amplitude 10, duration 1000, ramps
    // 200 and 100 give 10 * (1000 - 100 + 50) = 9500.
    for (const physics::PlayedGradient& g : block.gradients)
        if (g.axis == axis)
            moment += g.amplitude * (static_cast<double>(g.duration) - 0.5 * static_cast<double>(g.rampUp) +
                                     0.5 * static_cast<double>(g.rampDown));
    return moment;
}

} // namespace kernel_test
