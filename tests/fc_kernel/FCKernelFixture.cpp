/*
 * Sets up a small protocol, prepares one kernel for it without a sequence around it, and measures
 * what the kernel plays. Protocol and kernel settings are changed between construction and
 * prepare(), which hands the protocol to the kernel; playCalls() then runs it, and the played
 * blocks collect in caught. Readouts, duration and energy are worked out from those blocks alone,
 * so tests can hold them against the kernel's own figures.
 */
#include "tests/fc_kernel/FCKernelFixture.h"

#include "platform/events/EventBlock.h"
#include "platform/events/Gamma.h"
#include "src/kernels/field_mapping/SeqBuildBlockZEBFCKernelFieldMapping.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel_segm.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel_segm.h"
#include "tests/fixture/Playback.h"

namespace fc_test {

template <class Kernel> KernelSetup<Kernel>::KernelSetup()
{
    prot.te()[0] = 5000;
    prot.te()[1] = 10000;
    prot.tr()[0] = 50000;
    prot.rxSpec().dwellTime_ns[0] = 7800;
    prot.rxSpec().dwellTime_ns[1] = 7800;
    prot.kSpace().baseResolution = 128;
    prot.kSpace().phaseEncodingLines = 120;
    // 120 lines in 5 segments make 24 kernel calls for one partition.
    prot.fastImaging().segments = 5;
    slice.prep(&prot, &lim, Slice{}, 0);
    events::resetRun();
    kernel.setPointerToCalculationLimits(&limits);
}

template <class Kernel> bool KernelSetup<Kernel>::prepare(double asymmetry)
{
    kernel.setSegments(prot.segments());
    kernel.setLinesToMeasure(prot.kSpace().phaseEncodingLines);
    kernel.setContrasts(prot.contrasts);
    kernel.setAsymmetry(asymmetry, &prot);
    kernel.setGSWDGradientPerformance(&prot, &lim);
    // Prepared again after the constructor, because a test may have changed the geometry since
    // then.
    slice.prep(&prot, &lim, geometry, 0);
    // The reordering comes before the preparation, and a failure ends the function there with the
    // status left in the kernel.
    if (!kernel.reorder(&prot, &lim, &expo))
        return false;
    kernel.setPrepHardware(true);
    return kernel.prep(&prot, &lim, &expo);
}

template <class Kernel> bool KernelSetup<Kernel>::playCalls(long calls)
{
    kernel.disableCheckMode();
    for (long call = 0; call < calls; ++call) {
        kernel.setLineCounter(call);
        kernel.setPartitionCounter(0);
        // Blocks played before a failing call stay in caught.
        if (!kernel.run(&prot, &lim, &expo, &slice))
            return false;
    }
    return true;
}

template <class Kernel> std::vector<physics::Readout> KernelSetup<Kernel>::readouts() const
{
    return physics::integrateReadouts(caught.blocks, physics::encodingSteps(prot, protocolGamma(&prot)));
}

template <class Kernel> long KernelSetup<Kernel>::playedDuration() const
{
    long total = 0;
    for (const physics::PlayedBlock& block : caught.blocks)
        total += block.duration;
    return total;
}

template <class Kernel> double KernelSetup<Kernel>::playedEnergy() const
{
    double total = 0.0;
    for (const physics::PlayedBlock& block : caught.blocks)
        for (const physics::PlayedRF& rf : block.rfPulses)
            total += rf.energy;
    return total;
}

std::vector<physics::Readout> imagingReadouts(const std::vector<physics::Readout>& all)
{
    std::vector<physics::Readout> imaging;
    for (const physics::Readout& r : all)
        if (!r.has(MDH_PHASESTABSCAN))
            imaging.push_back(r);
    return imaging;
}

// The member templates are defined in this file, so a test with another kernel type links only
// once that type has a line here.
template class KernelSetup<SeqBuildBlockZEBFCKernel>;
template class KernelSetup<SeqBuildBlockZEBFCKernel_segm>;
template class KernelSetup<SeqBuildBlockZEBFQKernel>;
template class KernelSetup<SeqBuildBlockZEBFQKernel_segm>;
template class KernelSetup<SeqBuildBlockZEBFCKernelFieldMapping>;

} // namespace fc_test
