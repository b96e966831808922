#include "platform/loops/SeqLoopBH.h"

#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"

// The bands are served in the order in which the blocks joined a list; the adaptation makes sure that each of the
// first lCount blocks has joined one, so that every used band finds its block.
bool SeqLoopBH::adaptRSatPos(SeqBuildBlockRSat* pRSat, long lCount)
{
    m_NLSStatus = status::loopOk;
    if (!pRSat || lCount < 0) {
        m_NLSStatus = status::loopFailed;
        return false;
    }
    for (long i = 0; i < lCount; ++i) {
        SeqBuildBlockRSat& block = pRSat[i];
        if (!block.getSBBList() && !block.addToSBBList(getSBBList())) {
            m_NLSStatus = status::loopFailed;
            return false;
        }
    }
    return true;
}

double SeqLoopBH::getExtraMeasurementTime_us(long /*lMeasurement*/) const
{
    return 0.0;
}

bool SeqLoopBH::seriesInterlInBH(const MrProt* pProt) const
{
    return pProt && pProt->physiology().breathHold && pProt->slices() > 1 && pProt->concatenations() == pProt->slices();
}
