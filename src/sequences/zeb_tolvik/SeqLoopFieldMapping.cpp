// The echo level of the field-mapping loop.

#include "src/sequences/zeb_tolvik/SeqLoopFieldMapping.h"

bool SeqLoopFieldMapping::runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                                       bool bLevels)
{
    for (m_EchoCounter = 0; m_EchoCounter < m_EchoesToMeasure; ++m_EchoCounter)
        if (!echoPass(pProt, pLim, pExpo, pSlcPos, pADC, bLevels))
            return false;
    return true;
}
