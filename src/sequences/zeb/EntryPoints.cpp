// The entry points that the measurement software calls: preparation, check, run and the feedback of a running
// measurement. fSEQInit lives with the limits.

#include "src/acquisition/GradientEchoEntryPoints.h"
#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/KernelCallback.h"
#include "src/sequences/zeb/Preparation.h"

#include "platform/loops/RealTimeSlice.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/common/Trace.h"

namespace {

// The extreme orientations of the real-time check: doubly oblique, so that the gradients of every axis add up on
// the magnet axes as far as an operator can turn the slice.
constexpr double extremeRotationA[3][3] = {
    {0.22291, -0.811064, -0.54082}, {-0.924546, 0, -0.38107}, {0.309072, 0.584958, -0.749866}};
constexpr double extremeRotationB[3][3] = {
    {0.981365, -0.1185, 0.151261}, {0.192151, 0.605209, -0.772528}, {0, 0.787197, 0.616701}};
constexpr int freeInteractionMode = 3;

bool runLoop(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if constexpr (zebTraits.breathHoldLoop)
        return RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC());
    else
        return RunLoop.run(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC());
}

Status checkLoop(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC()) ? status::ok : RunLoop.getNLSStatus();
}

// The lines and partitions that the check plays: the corners of k-space, or, for the positioning variant with
// elliptical scanning, twice the ends of both encodings through the centre.
bool nameCheckPairs(const MrProt& prot)
{
    if (zebVariant != ZebVariant::positioning || !prot.kSpace().ellipticalScanning)
        return gradient_echo::nameCornerPairs(RunLoop, prot, reorderResults);
    constexpr int endRounds = 2;
    const long cl = reorderResults.centreLine;
    const long cp = reorderResults.centrePartition;
    const long ends[4][2] = {{0, cp}, {reorderResults.lines - 1, cp}, {cl, 0}, {cl, reorderResults.partitions - 1}};
    gradient_echo::nameCheckPairs(RunLoop, ends, endRounds);
    return true;
}

// The real-time build checks the protocol once more in an orientation the operator may turn the slice to.
Status checkExtremeSlice(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const sSLICE_POS planned = asSLC[0];
    GradientPeRoSlVec gradient;
    gradient.dPE = 0.0;
    gradient.dRO = 0.0;
    gradient.dSL = 0.0;
    sRTSlice_Pos extreme;
    double matrix[3][3];
    const double(&chosen)[3][3] =
        RTControl.m_iInteractionMode >= freeInteractionMode ? extremeRotationA : extremeRotationB;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix[r][c] = chosen[r][c];
    ZEBKernel.updateRotationMatrix();
    extreme.prep(gradient, matrix, prot);
    asSLC[0] = extreme;
    const Status s = checkLoop(prot, lim, expo);
    asSLC[0] = planned;
    ZEBKernel.updateRotationMatrix();
    if (status::isFailure(s))
        SEQ_TRACE_INFO("%s : SeqLoop.check of extreme slice returned an error : NLS_CODE : 0x%lx", "fSEQCheck",
                       static_cast<unsigned long>(s));
    return s;
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return prepareSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return gradient_echo::runTraced(RunLoop, *lim, [&] { return runLoop(prot, lim, expo); });
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    if (!nameCheckPairs(*prot))
        return status::general;
    const Status planned = checkLoop(prot, lim, expo);
    if (zebVariant != ZebVariant::realTime || status::isFailure(planned))
        return planned;
    return checkExtremeSlice(prot, lim, expo);
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    return gradient_echo::receive(RunLoop, RTControl, lim, expo, data);
}
