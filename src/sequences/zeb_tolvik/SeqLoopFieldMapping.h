#pragma once
// The measurement loop of the field map: the plain loop with an echo level inside the cardiac phases and outside the
// inner slices. Every echo is acquired after its own excitation, so for one phase all slices are played for echo 0,
// then all slices again for echo 1, and so on; the kernel callback asks for the current echo to choose its kernel.
// The echo passes multiply the measurement time, and the TR fill end closes every echo pass.

#include "platform/loops/SeqLoop.h"

class SeqLoopFieldMapping : public SeqLoop
{
public:
    SeqLoopFieldMapping() = default;

    // Echoes played per cardiac phase; the preparation sets the protocol's contrasts, at least 1.
    void setEchoesToMeasure(long echoes) { m_EchoesToMeasure = echoes; }
    long getEchoesToMeasure() const { return m_EchoesToMeasure; }
    // The echo of the kernel call in progress; after a pass it rests at the echo count.
    long getEchoCounter() const { return m_EchoCounter; }

protected:
    bool runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                      bool bLevels) override;
    long echoFactor() const override { return m_EchoesToMeasure; }
    bool isLastEcho() const override { return m_EchoCounter + 1 >= m_EchoesToMeasure; }
    long currentEcho() const override { return m_EchoCounter; }
    // The names its traces give: its own levels and calculations, and the echo level drawn in the nest.
    const SeqLoopTraceNames& traceNames() const override;

private:
    long m_EchoesToMeasure = 0;
    long m_EchoCounter = 0;
};
