/*
 * Keeps the RF spoiling phase series, handing its whole state to the framework's check by address
 * and stepping it on request.
 */
#include "src/acquisition/RFSpoiling.h"

#include "platform/loops/SequenceUtilities.h"
#include "src/common/PhaseWrap.h"
#include "src/common/Trace.h"

Status RFSpoilState::verify(MrProt* prot, SeqLim* lim, long firstSlice, long slice, const char* caller)
{
    const Status s = fSUVerifyRFSpoil(prot, lim, firstSlice, slice, &phase, &increment, &previous[0], &previous[1],
                                      &history[0], &history[1], &history[2], &history[3], &history[4], &history[5]);
    if (status::isFailure(s))
        seqtrace::errorLine(caller, "fSUVerifyRFSpoiling");
    return s;
}

void RFSpoilState::advance()
{
    // The increment grows before the phase uses it: from zero, the phases run 50, 150, 300.
    increment += incrementStep;
    phase = wrapToTurns(phase + increment, wrap);
    increment = wrapToTurns(increment, wrap);
}
