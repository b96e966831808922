// The echo level of the field-mapping loop and the names of its traces.

#include "src/sequences/zeb_tolvik/SeqLoopFieldMapping.h"

bool SeqLoopFieldMapping::runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                                       bool bLevels)
{
    for (m_EchoCounter = 0; m_EchoCounter < m_EchoesToMeasure; ++m_EchoCounter)
        if (!echoPass(pProt, pLim, pExpo, pSlcPos, pADC, bLevels))
            return false;
    return true;
}

const SeqLoopTraceNames& SeqLoopFieldMapping::traceNames() const
{
    // The measurement time's traces keep their lower-case "m".
    static const SeqLoopTraceNames names{"SeqLoopFieldMapping::RunInnerLoops", "SeqLoopFieldMapping::TrTiFillTimes",
                                         "SeqLoopFieldmapping::calcMeasurementTimeUsec", "echoes", "Echoes"};
    return names;
}
