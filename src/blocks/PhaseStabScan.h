#pragma once
// The phase-stabilisation echo. After the last readout of a kernel it brings the readout moment that the kernel leaves
// behind to the value that puts an echo in the middle of one more ADC, plays a readout gradient of the opposite
// polarity with that ADC, and marks the ADC as a phase-stabilisation scan, so that the reconstruction can follow the
// phase drift of the imaging echoes. The closing Fourier-transform flags move from the imaging echo to this one.
//
// Its owner hands it the kernel's first ADC, the readout moment present at its start, the part of the last readout's
// ramp-down inside the block and the last readout's polarity; per kernel call the start time, the time from the RF
// centre, the RF-spoil phase and the last-scan flags. It prepares gradients only with phase stabilisation on.
//
// One implementation serves several classes of the same behaviour; `Names` gives the class name the traces carry.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/Readout.h"

template <class Names> class PhaseStabScan : public SeqBuildBlock
{
public:
    // Polarity of the kernel's last readout; `fromContrasts` derives it from the number of contrasts.
    enum eReadOutPolarity : long
    {
        negative = -1,
        positive = 1,
        fromContrasts = 2,
    };
    // A function: the explicit instantiation of a static data member would keep the plug-in loaded after dlclose.
    static constexpr long defaultADCDuration_us() { return 3840; }

    explicit PhaseStabScan(SBBList* list = nullptr);

    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool check(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    // Inserts the events into the owner's open event block; it cannot fail.
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    void setbLastScanInConcat(bool last) { m_bLastScanInConcat = last; }
    void setbLastScanInMeas(bool last) { m_bLastScanInMeas = last; }
    void setps_First_Kernel_ADC(sREADOUT* adc) { m_ps_First_Kernel_ADC = adc; }
    void setps_Last_Kernel_RO(sGRAD_PULSE_TRAP* ro) { m_ps_Last_Kernel_RO = ro; }
    void setlTimeFromRFToStartSBB(long t) { m_lTimeFromRFToStartSBB = t; }
    long getlTimeFromRFToStartSBB() const { return m_lTimeFromRFToStartSBB; }
    void setlLastKernelRORampDownTimeInsideSBB(long t) { m_lLastKernelRORampDownTimeInsideSBB = t; }
    long getlEffectiveDwellTime_ns() const { return m_lEffectiveDwellTime_ns; }
    void setePolarity(eReadOutPolarity polarity) { m_ePolarity = polarity; }
    eReadOutPolarity getePolarity() const { return m_ePolarity; }
    void setlStartTime(long t) { m_lStartTime = t; }
    long getlStartTime() const { return m_lStartTime; }
    void setlTimeOfLastKernelADCInSBB(long t) { m_lTimeOfLastKernelADCInSBB = t; }
    void setdROMomentBeforePhaseStabADC(double m) { m_dROMomentBeforePhaseStabADC = m; }
    double getdROMomentAfterPhaseStabADC() const { return m_dROMomentAfterPhaseStabADC; }
    void setlADCDuration_us(long d) { m_lADCDuration_us = d; }
    long getlADCDuration_us() const { return m_lADCDuration_us; }
    void setdFactorForPixelSizeRO(double f) { m_dFactorForPixelSizeRO = f; }
    void setdRFSpoilPhase(double phase) { m_dRFSpoilPhase = phase; }

    double getROAmplitude() const { return m_sP_RO.getAmplitude(); }
    long getRORampDownTime() const { return m_sP_RO.getRampDownTime(); }
    double getROMinRiseTime() const { return m_sP_RO.getMinRiseTime(); }
    double getROMaxMagnitude() const { return m_sP_RO.getMaxMagnitude(); }
    // Fixes the readout's ramp-down; it no longer follows the ramp-up.
    void setRORampDownTime(long t);

    // Read access for the owner and the tests.
    const sREADOUT& getADC() const { return m_ADC; }
    const sGRAD_PULSE_TRAP& getPrephaser() const { return m_sP_ROP; }
    const sGRAD_PULSE_RO& getReadoutGradient() const { return m_sP_RO; }
    long getlStartTimeROP() const { return m_lStartTimeROP; }
    long getlStartTimeRO() const { return m_lStartTimeRO; }
    long getlStartTimeADC() const { return m_lStartTimeADC; }

protected:
    bool m_bLastScanInConcat = false;
    bool m_bLastScanInMeas = false;
    sREADOUT* m_ps_First_Kernel_ADC = nullptr;
    long m_lTimeFromRFToStartSBB = -1;
    long m_lLastKernelRORampDownTimeInsideSBB = 0;
    long m_lEffectiveDwellTime_ns = 0;
    sREADOUT m_ADC;
    sGRAD_PULSE_TRAP m_sP_ROP;
    sFREQ_PHASE m_ADCzSet;
    sFREQ_PHASE m_ADCzNeg;
    eReadOutPolarity m_ePolarity = fromContrasts;
    long m_lStartTime = -1;
    long m_lTimeOfLastKernelADCInSBB = 0;
    double m_dROMomentBeforePhaseStabADC = 0.0;
    double m_dROMomentAfterPhaseStabADC = 0.0;
    bool m_bRORampDownAsRampUp = true;
    sGRAD_PULSE_TRAP* m_ps_Last_Kernel_RO = nullptr;
    long m_lADCDuration_us = defaultADCDuration_us();
    double m_dFactorForPixelSizeRO = 1.0;
    long m_lStartTimeROP = 0;
    long m_lStartTimeRO = 0;
    long m_lStartTimeADC = 0;
    double m_dRFSpoilPhase = 0.0;
    sGRAD_PULSE_RO m_sP_RO;

private:
    long effectiveDwellTime_ns(MrProt& prot, SeqLim& lim) const;
    double readoutSign(MrProt& prot) const;
    void dumpImports(SeqLim& lim) const;
    void dumpResults(SeqLim& lim, double halfMoment, double difference) const;
    bool fail(const char* text, Status status);
    bool failEvent(const char* text, Status status, bool traceInSearch, SeqLim& lim);
    void copyKernelHeader(MrProt& prot);
};

#include "src/blocks/PhaseStabScanImpl.h"
