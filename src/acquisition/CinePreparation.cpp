/*
 * Runs single steps of a preparation and reports each as a StepFailure, whose null text means
 * success, so a caller can stop at the first failure. Line and partition counts come back through
 * reference parameters. The rest reads the first physiological signal and, on the host build,
 * turns it with the halts into the estimated measurement time.
 */
#include "src/acquisition/CinePreparation.h"

#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

namespace cine {

StepFailure checkPatientPosition()
{
    long position = 0;
    const Status s = MeasPatient().getPosition(position);
    if (status::isFailure(s))
        return {"getPosition", s};
    return {};
}

StepFailure countLines(const MrProt& prot, long& lines)
{
    // The segments are tested first, so `linesToMeasure` is not called with fewer than one.
    const Status s = prot.segments() < 1 ? status::tooFewLines : linesToMeasure(prot, lines);
    if (status::isFailure(s))
        return {"Missing lines to measure", s};
    return {};
}

StepFailure countEncodings(const MrProt& prot, long& lines, long& partitions)
{
    // When the lines fail, `partitions` is left as the caller had it.
    const StepFailure counted = countLines(prot, lines);
    if (counted.failed())
        return counted;
    partitions = 1;
    if (prot.is3D()) {
        const Status s = partitionsToMeasure(prot, partitions);
        if (status::isFailure(s))
            return {"Missing Partitions to measure", s};
    }
    return {};
}

StepFailure placeSlices(MrProt& prot, SeqLim& lim, sSLICE_POS* slices)
{
    const Status s = fSUPrepSlicePosArray(&prot, &lim, slices);
    if (status::isFailure(s))
        return {"fSUPrepSlicePosArray", s};
    return {};
}

bool estimatesMeasurementTime(const SeqLim& lim)
{
    // A context word of 0 has no flag set and stands for the host's own preparation; otherwise the
    // estimate flag decides, whatever other bits are set.
    const long context = lim.getSeqBuffContext().word();
    return context == 0 || (context & SEQ::PREP_CONTEXT_TIME_ESTIMATE) != 0;
}

long rrOfFirstSignal(const MrProt& prot)
{
    const long signal = prot.physiology().signal1;
    // A negative index means that the selected value names no signal, so the lookup is made only
    // after this test.
    return MrPhysiology::indexOf(signal) >= 0 ? prot.physiology().signal(signal).rrInterval_ms : 0;
}

long triggerDelayOfFirstSignal(const MrProt& prot)
{
    const long signal = prot.physiology().signal1;
    return MrPhysiology::indexOf(signal) >= 0 ? prot.physiology().signal(signal).triggerDelay_us : 0;
}

double exportEstimatedMeasurementTime(MrProt& prot, SeqExpo& expo, long halts)
{
    // The estimate and the test bench belong to the host; the controller plays what it is given.
    if constexpr (!build::isHost) {
        (void)prot;
        (void)expo;
        (void)halts;
        // The controller build leaves `expo` untouched, so the 0 is no measured time. The casts
        // above only keep the unused parameters from raising warnings.
        return 0.0;
    } else {
        // The test bench gets the same number of halts that enters the estimate.
        cSeqUT::setExpectedPhysioHalts(halts);
        const double estimate = fSUGetEstimatedMeasTimeUsec(&prot, &expo, halts, rrOfFirstSignal(prot));
        expo.setEstimatedMeasureTimeUsec(estimate);
        return estimate;
    }
}

} // namespace cine
