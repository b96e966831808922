#include "platform/loops/FillTime.h"

#include "platform/events/EventBlock.h"
#include "platform/events/Sync.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/RotationMatrix.h"

namespace {

// One block with the given sync event at `start` (none for a plain wait) that lasts `duration` us.
Status playBlock(sSYNC* pSync, long start, long duration)
{
    Status s = fRTEBInit(sROT_MATRIXUnity);
    if (status::isSuccess(s) && pSync)
        s = fRTEI(start, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pSync);
    if (status::isSuccess(s))
        s = fRTEI(duration);
    return status::isSuccess(s) ? fRTEBFinish() : s;
}

} // namespace

Status fSBBFillTimeRun(long lDuration)
{
    if (lDuration < 0)
        return status::loopFailed;
    return playBlock(nullptr, 0, lDuration);
}

// The halt stops the block at its time until the next trigger; the fills around it are played time.
Status fSBBECGFillTimeRun(sSYNC* pHalt, long lFillBefore, long lFillAfter)
{
    if (!pHalt || lFillBefore < 0 || lFillAfter < 0)
        return status::loopFailed;
    return playBlock(pHalt, lFillBefore, lFillBefore + pHalt->getDuration() + lFillAfter);
}

Status SBBOscBitRun(sSYNC_OSC* pOscBit)
{
    if (!pOscBit)
        return status::loopFailed;
    return playBlock(pOscBit, 0, pOscBit->getDuration());
}
