#pragma once
// The single-echo kernel of the field map. One kernel call plays one excitation and one readout centred at this
// kernel's own echo time; a field map of two or three echoes keeps one kernel per echo, each with its own excitation,
// so that the echoes' phase difference measures the off-resonance alone. The kernel writes its echo index into the
// header of every readout, so that the reconstruction can tell the echoes apart.
//
// Everything but the echo time and the echo counter is the flow-compensated kernel's: the excitation, the readout,
// the flow-compensated lobes, the event timing and the run.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

class SeqBuildBlockZEBFCKernelFieldMapping : public SeqBuildBlockZEBFCKernel
{
public:
    explicit SeqBuildBlockZEBFCKernelFieldMapping(SBBList* list = nullptr);

    // From the centre of the excitation to the echo (us), and the 0-based index of the echo this kernel measures.
    void setEchoTime(long echoTime_us) { m_lEchoTime = echoTime_us; }
    long getEchoTime() const { return m_lEchoTime; }
    void setEchoNumber(long echoNumber) { m_lEchoNumber = echoNumber; }
    long getEchoNumber() const { return m_lEchoNumber; }

    // Refuses a second contrast: each echo has its own kernel.
    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

protected:
    bool prepTiming(MrProt* prot) override;
    long firstEchoTime(const MrProt* prot) const override;
    long firstEchoNumber() const override { return m_lEchoNumber; }
    void reportLineToTestBench(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    const char* runOperationName() const override { return "SeqBuildBlockZEBFCKernelFieldMapping::run"; }
    // Fill times are rounded up onto the raster.
    long roundFillTime(long fill_us) const override;
    // The dump of the kernel's settings.
    void reportPrepared() const override;

private:
    void traceEntry(const SeqLim* lim, const char* operation) const;

    long m_lEchoTime = 0;
    long m_lEchoNumber = 0;
    const SeqLim* m_pLim = nullptr; // of the preparation in progress, for the timing's trace
};
