// The shared steps of the results: the receiver gain, the sequence string, the exports, the real-time control and
// the parallel-acquisition step.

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

namespace gradient_echo {

namespace {

constexpr long rxGainThreshold = 10;
constexpr long applicationCard = 8;
constexpr double scaleFactorDefault = 1.0;

} // namespace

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
    const char* text = p.prot.preparations().inversion != SEQ::INVERSION_OFF ? "tfl"
                       : p.prot.fastImaging().rfSpoiling                     ? "fl"
                                                                             : "mo";
    fSUSetSequenceString(text, &p.prot, &p.expo);
    return status::ok;
}

Status exportResults(Preparation& p, const PreparationObjects& o, const ResultExports& r)
{
    SeqExpo& e = p.expo;
    e.setPhaseCorScans(p.prot.recon().hasRealPart() ? p.prot.contrasts * p.prot.segments() : 0);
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
    const long echoes = r.asymmetryOfEveryEcho ? p.prot.contrasts : 1;
    for (long c = 0; c < echoes; ++c)
        e.setAsymmetricEcho(c, r.echoAsymmetry(c));
    e.setAdditionalScaleFactor(p.prot.is3D() ? r.scaleFactor3D : scaleFactorDefault);
    return status::ok;
}

Status prepareRealTimeControl(Preparation& p, const PreparationObjects& o)
{
    if (o.realTime.prep(&p.prot, &p.lim, &p.expo, o.slicePositions))
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: RTControl.prep failed.", preparationFunction);
    return status::general;
}

Status prepareParallelAcquisition(Preparation& p, const PreparationObjects& o)
{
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
