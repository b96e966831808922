// The shared steps of the results: the receiver gain, the sequence string, the exports, the phase correction, the
// real-time control and the parallel-acquisition step.

#include "src/acquisition/GradientEchoPreparation.h"

#include "src/acquisition/GradientEchoPreparationInternal.h"
#include "src/acquisition/Quorra.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include "platform/loops/RealTimeControl.h"
#include "platform/loops/RxGain.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/reordering/ReorderInfo.h"

#include <algorithm>

namespace gradient_echo {

namespace {

constexpr long rxGainThreshold = 10;
constexpr long applicationCard = 8;
constexpr double scaleFactorDefault = 1.0;

// From this measured share of k-space on the phase correction takes the whole of it.
constexpr double fullPhaseCorrectionShare = 0.75;
constexpr long pcAlgorithmFull = 1;
constexpr long phaseCorrectionLinesDivisor = 16;
constexpr long phaseCorrectionColumnsDivisor = 2;

} // namespace

// The gain code is computed from the protocol and limits, then handed on for setting. A failure
// ends the step through failWithFill. Any other status, even one that differs from ok, is kept in
// p.result while the step itself returns ok, so the preparation goes on.
Status setReceiverGain(Preparation& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(s))
        return p.failWithFill(s);
    p.result = s;
    return status::ok;
}

Status setSequenceString(Preparation& p)
{
    // Inversion is tested first, so a protocol with both inversion and RF spoiling becomes "tfl";
    // "mo" remains for one with neither.
    const char* text = p.prot.preparations().inversion != SEQ::INVERSION_OFF ? "tfl"
                       : p.prot.fastImaging().rfSpoiling                     ? "fl"
                                                                             : "mo";
    fSUSetSequenceString(text, &p.prot, &p.expo);
    return status::ok;
}

Status exportResults(Preparation& p, const PreparationObjects& o, const ResultExports& r)
{
    SeqExpo& e = p.expo;
    // One phase-correction scan for each contrast of each segment, so 2 contrasts in 3 segments
    // export 6; without a real part the count is 0.
    e.setPhaseCorScans(p.prot.recon().hasRealPart() ? p.prot.contrasts * p.prot.segments() : 0);
    // In a plain function the discarded branch of `if constexpr` is still compiled, so
    // estimatedMeasurementTime must be declared for every build target.
    if constexpr (build::isHost) {
        if (r.estimatesMeasurementTime)
            e.setEstimatedMeasureTimeUsec(estimatedMeasurementTime(p, o));
    }
    e.setPreScans(o.loop.getlPreparingScans());
    e.setMeasureTimeUsec(p.measureTime);
    e.setTotalMeasureTimeUsec(p.totalTime);
    e.setRFEnergyInSequence_Ws(p.energy);
    e.setMeasuredPELines(o.k.lines);
    e.setMeasured3dPartitions(o.k.partitions);
    e.setRelevantReadoutsForMeasTime(o.loop.getNumberOfRelevantADCs());
    e.setApplicationCard(applicationCard);
    e.setNoOfDisplayedAsymmetricEchoes(p.prot.contrasts);
    // Unless the sequence asks for the asymmetry of every echo, only index 0 is written.
    const long echoes = r.asymmetryOfEveryEcho ? p.prot.contrasts : 1;
    for (long c = 0; c < echoes; ++c)
        e.setAsymmetricEcho(c, r.echoAsymmetry(c));
    e.setAdditionalScaleFactor(p.prot.is3D() ? r.scaleFactor3D : scaleFactorDefault);
    return status::ok;
}

Status choosePhaseCorrection(Preparation& p, const PreparationObjects& o)
{
    SeqExpo& e = p.expo;
    // Line numbers count from 0, hence the + 1; the max keeps a line count of 0 from dividing by
    // zero. With 256 lines, a highest line of 191 gives 192 / 256 = 0.75 and just takes the full
    // algorithm, while 159 gives 0.625 and goes on to the cases below.
    const double share = static_cast<double>(o.reorder.getHighestLinNo() + 1) /
                         static_cast<double>(std::max(1L, o.reorder.getNoOfLines()));
    if (share >= fullPhaseCorrectionShare) {
        e.setPCAlgorithm(pcAlgorithmFull);
    } else if (p.prot.recon().hasRealPart()) {
        return p.refuse("No realpart reconstruction with partial fourier 5/8 and 4/8.");
    } else {
        // The lengths follow the base resolution by integer division: 256 gives 16 lines and 128
        // columns, each with a slope of the same length.
        const long base = p.prot.kSpace().baseResolution;
        e.setPCAlgorithm(SEQ::PC_ALGORITHM_MARGOSIAN);
        e.setNoOfPhaseCorrLines(base / phaseCorrectionLinesDivisor);
        e.setLinSlopeLength(base / phaseCorrectionLinesDivisor);
        e.setNoOfPhaseCorrColumns(base / phaseCorrectionColumnsDivisor);
        e.setColSlopeLength(base / phaseCorrectionColumnsDivisor);
    }
    o.loop.setbSegmentedLinesOrPartitions(p.prot.segments() > 1);
    return status::ok;
}

Status prepareRealTimeControl(Preparation& p, const PreparationObjects& o)
{
    // This prep reports success as true, unlike the steps around it. During a binary search a
    // failure is returned without a trace, and p.result stays as it was.
    if (o.realTime.prep(&p.prot, &p.lim, &p.expo, o.slicePositions))
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: RTControl.prep failed.", preparationFunction);
    return status::general;
}

Status prepareParallelAcquisition(Preparation& p, const PreparationObjects& o)
{
    // As in setReceiverGain, a status that is no failure is stored in p.result, replacing what an
    // earlier step left there. A failure is traced outside a binary search only, but goes through
    // failWithFill in both cases.
    const Status s = fPATPrepPost(&p.prot, &p.lim, &p.expo, &o.reorder);
    if (status::isFailure(s)) {
        if (!p.binarySearch())
            seqtrace::errorLine(preparationFunction, "fPATPrepPost");
        return p.failWithFill(s);
    }
    p.result = s;
    return status::ok;
}

} // namespace gradient_echo
