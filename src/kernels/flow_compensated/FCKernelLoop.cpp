/*
 * Adapts a measurement loop to the kernel and the protocol, and reports the TR and TI that follow
 * from the loop's fill result. The two setup functions write settings into the loop, and for 3D
 * the kernel is also switched to check mode. They read the kernel's segments, lines and reordering
 * indices, so the kernel must know these first. neededTRAndTI comes after the fill calculation.
 */
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/dialog/Solvers.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "src/common/BuildTarget.h"

#include <algorithm>

namespace fc_kernel {

namespace {
constexpr long checkedLines = 4;
} // namespace

Status setLoopShape(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, const MrProt& prot, long linesToMeasure)
{
    // The inner bound prevents a division by zero, the outer one keeps a line: 128 lines in 3
    // segments give 42, 2 lines in 4 segments give 1.
    loop.setLinesToMeasure(std::max(1L, linesToMeasure / std::max(1L, prot.segments())));
    const bool oneSegment = kernel.getSegments() == 1;
    loop.setTReffective(oneSegment);
    loop.setbSegmentedLinesOrPartitions(!oneSegment);
    loop.setPerformTokTokTok(true);
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        loop.setLoopLength3dE(0);
        return status::ok;
    case SEQ::DIM_3:
        loop.setLoopLength3dE(kernel.getNoOfReorderIndices());
        return status::ok;
    default:
        return status::general;
    }
}

Status nameCheckedLines(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, const MrProt& prot)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        loop.setpartitionsToCheck(1);
        loop.setparNoToCheck(0, 0);
        const long n = kernel.getLinesToMeasure() / std::max(1L, prot.segments());
        const long last = std::max(0L, n - 1);
        const long lines[checkedLines] = {0, std::min(1L, last), std::max(0L, n - 2), last};
        loop.setlinesToCheck(checkedLines);
        for (long i = 0; i < checkedLines; ++i)
            loop.setlineNoToCheck(i, lines[i]);
        return status::ok;
    }
    case SEQ::DIM_3:
        for (long i = 0; i < checkedLines; ++i)
            loop.setlineNoToCheck(i, i);
        loop.setlinesToCheck(checkedLines);
        loop.setpartitionsToCheck(1);
        kernel.enableCheckMode();
        return status::ok;
    default:
        return status::general;
    }
}

bool neededTRAndTI(const SeqLoop& loop, MrProt* prot, SeqLim* lim, bool fits, long* TIneeded, long* TRneeded)
{
    if constexpr (build::isHost)
        return fUICEvaluateSeqLoopTrTiFillTimes(prot, lim, fits, loop.getlTIneeded(), loop.getlTRneeded(), TIneeded,
                                                TRneeded);
    // On the controller the protocol's TR and TI are those the host prepared.
    if (fits) {
        *TIneeded = prot->ti()[0];
        *TRneeded = prot->tr()[0];
    }
    // Without a fit the controller leaves both outputs as the caller set them.
    return fits;
}

} // namespace fc_kernel
