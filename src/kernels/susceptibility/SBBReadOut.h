#pragma once
// The readout of one echo of the susceptibility-weighted kernel: a readout gradient with the ADC on its flat top,
// preceded when needed by a prephaser lobe that brings the readout moment left by the echoes before to the value this
// echo needs. The owner chains the blocks: each hands the next its outgoing moment and the time after its ADC, so that
// the receiver's minimum gap between two ADCs is kept by a fill at the start of the next block.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/Readout.h"
#include "platform/system/EntryPoints.h"

class SEQ_EXPORT SeqBuildBlockReadOut : public SeqBuildBlock
{
public:
    enum eReadOutPolarity : long
    {
        negative = -1,
        positive = 1,
    };

    explicit SeqBuildBlockReadOut(SBBList* list = nullptr);
    ~SeqBuildBlockReadOut() override;

    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    // Frequency and phase of the ADC for a line and partition (counted from the k-space centre), plus a phase.
    virtual bool updateFreqPhase(long line, long partition, sSLICE_POS* slice, double phase);
    // Restores every setting to its default.
    virtual bool init(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    // Checks the prephaser lobe.
    virtual bool check(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool updateGradPerf(SEQ::Gradients mode);

    void increaseADCPhase(double phase);
    // The amplitude range of the readout for the worst-case pixel sizes; false (and zeros) while not prepared.
    bool getROAmplitudeRange(double* first, double* second);

    void setlStartTime(long t) { m_lStartTime = t; }
    long getlStartTime() const { return m_lStartTime; }
    void setlContrast(long c) { m_lContrast = c; }
    long getlContrast() const { return m_lContrast; }
    void setdReadOutAsym(double a) { m_dReadOutAsym = a; }
    double getdReadOutAsym() const { return m_dReadOutAsym; }
    double getdExactReadOutAsym() const { return m_dExactReadOutAsym; }
    void setdROMomentIn(double m) { m_dROMomentIn = m; }
    double getdROMomentIn() const { return m_dROMomentIn; }
    double getdROMomentOut() const { return m_dROMomentOut; }
    double getdROMomentToKSpaceCenter() const { return m_dROMomentToKSpaceCenter; }
    double getdROMomentAfterKSpaceCenter() const { return m_dROMomentAfterKSpaceCenter; }
    double getdROMomentFlatTop() const { return m_dROMomentFlatTop; }
    void setbRampUpInSBB(bool inside) { m_bRampUpInSBB = inside; }
    bool getbRampUpInSBB() const { return m_bRampUpInSBB; }
    void setbRampDownInSBB(bool inside) { m_bRampDownInSBB = inside; }
    bool getbRampDownInSBB() const { return m_bRampDownInSBB; }
    long getlRampUpTime() const { return m_lRampUpTime; }
    void setlRequestedRampUpTime(long t) { m_lRequestedRampUpTime = t; }
    long getlRampDownTime() const { return m_lRampDownTime; }
    void setlRequestedRampDownTime(long t) { m_lRequestedRampDownTime = t; }
    long getlRequestedRampDownTime() const { return m_lRequestedRampDownTime; }
    void setbSymmetricTiming(bool symmetric) { m_bSymmetricTiming = symmetric; }
    bool getbSymmetricTiming() const { return m_bSymmetricTiming; }
    long getlTimeToEcho() const { return m_lTimeToEcho; }
    void seteROPolarity(eReadOutPolarity p) { m_eROPolarity = p; }
    eReadOutPolarity geteROPolarity() const { return m_eROPolarity; }
    void setlTimeBetweenADCsPreviousRO(long t) { m_lTimeBetweenADCsPreviousRO = t; }
    // From the ADC's end to the block's end.
    long getlTimeAfterADC();
    // From the start of the readout's flat top to the echo.
    long getlROFlatToEcho() const;
    double getdROAmplitude() const { return m_RO.getAmplitude(); }
    double getdROMaxMagnitude() const { return m_RO.getMaxMagnitude(); }
    long getlColumns() const { return m_lColumns; }

    sREADOUT& ADC() { return m_ADC; }
    MdhProxy& Mdh() { return m_ADC.getMDH(); }
    const sGRAD_PULSE_RO& getRO() const { return m_RO; }
    const sGRAD_PULSE_TRAP& getROP() const { return m_ROP; }
    bool getbUseROP() const { return m_bUseROP; }

protected:
    static long RoundUpGRT(long t) { return (t + 9) / 10 * 10; }
    static long RoundDownGRT(long t) { return t / 10 * 10; }

private:
    double adcDuration() const; // T: columns x dwell, us
    bool fail(const char* text, Status status, bool traceInSearch, const SeqLim& lim);
    bool prepColumnsAndADC(MrProt& prot, SeqLim& lim);
    bool prepReadoutGradient(MrProt& prot, SeqLim& lim);
    bool prepPrephaser(SeqLim& lim);
    bool prepLobe(double moment, SeqLim& lim);
    void placeEvents();
    void restoreDefaults();

    long m_lStartTime = -1;
    long m_lContrast = -1;
    long m_lColumns = 0;
    double m_dReadOutAsym = 0.5;
    double m_dExactReadOutAsym = 0.5;
    double m_dROMomentIn = 0.0;
    double m_dROMomentOut = 0.0;
    double m_dROMomentToKSpaceCenter = 0.0;
    double m_dROMomentAfterKSpaceCenter = 0.0;
    double m_dROMomentFlatTop = 0.0;
    bool m_bUseROP = false;
    bool m_bRampUpInSBB = true;
    long m_lRampUpTime = 0;
    long m_lRequestedRampUpTime = -1;
    bool m_bRampDownInSBB = true;
    long m_lRampDownTime = 0;
    long m_lRequestedRampDownTime = -1;
    bool m_bSymmetricTiming = false;
    long m_lSymmetricShift = 0;
    long m_lTimeToEcho = 0;
    eReadOutPolarity m_eROPolarity = positive;
    double m_dFactorForPixelSizeRO = 1.0;
    double m_dFactorForUpperPixelSizeRO = 1.0;
    long m_lTimeToADC = 0;
    long m_lMinTimeBetweenADCs = 0;
    long m_lADCFill = 0;
    long m_lTimeBetweenADCsPreviousRO = 0;
    sREADOUT m_ADC;
    sFREQ_PHASE m_ADCzSet;
    sFREQ_PHASE m_ADCzNeg;
    long m_lStartTimeRO = 0;
    sGRAD_PULSE_RO m_RO;
    long m_lStartTimeROP = 0;
    sGRAD_PULSE_TRAP m_ROP;
};
