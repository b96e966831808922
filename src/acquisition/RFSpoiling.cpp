#include "src/acquisition/RFSpoiling.h"

#include "platform/loops/SequenceUtilities.h"
#include "src/common/Trace.h"

#include <cmath>

Status RFSpoilState::verify(MrProt* prot, SeqLim* lim, long firstSlice, long slice, const char* caller)
{
    const Status s = fSUVerifyRFSpoil(prot, lim, firstSlice, slice, &phase, &increment, &previous[0], &previous[1],
                                      &history[0], &history[1], &history[2], &history[3], &history[4], &history[5]);
    if (status::isFailure(s))
        seqtrace::errorLine(caller, "fSUVerifyRFSpoiling");
    return s;
}

// fmod is exact, and so is one turn taken off a value below two turns: there the library call, which every repetition
// would make twice, is passed over.
double RFSpoilState::wrapped(double degrees)
{
    if (degrees > -wrap && degrees < wrap)
        return degrees;
    if (degrees >= wrap && degrees < 2.0 * wrap)
        return degrees - wrap;
    return std::fmod(degrees, wrap);
}

void RFSpoilState::advance()
{
    increment += incrementStep;
    phase = wrapped(phase + increment);
    increment = wrapped(increment);
}
