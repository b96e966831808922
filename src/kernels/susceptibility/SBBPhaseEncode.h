#pragma once
// The encoding gradient of one direction (phase-encoding lines or 3D partitions) of the susceptibility-weighted kernel.
// Its timing is fixed once for the whole table of lines: the shortest trapezoid that reaches every moment of the table,
// or, with flow compensation, a pair of lobes with common ramps whose first moment vanishes at the echo. Per kernel
// call the owner hands it the line (counted from the k-space centre) and it sets the amplitudes. The moment of a line
// is index x step (x -1 for table direction 2) + offset; the time to the echo counts from the END of the block.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/GradientPulse.h"

class SBBPhaseEncode : public SeqBuildBlock
{
public:
    enum GradientAxis : long
    {
        lines = 0,
        partitions = 1,
        undefinedAxis = 2,
    };

    explicit SBBPhaseEncode(SBBList* list = nullptr);

    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    void updateGradientPerformance(SEQ::Gradients mode) override;
    virtual bool check();
    virtual bool disable();
    // Lengthens the encoding lobe (without flow compensation) to at least `duration`, on the raster.
    virtual bool resize(long duration);
    // Amplitudes for the line or partition `index`.
    virtual bool updateAmplitude(long index);

    void setlStartTime(long t) { m_lStartTime = t; }
    long getlStartTime() const { return m_lStartTime; }
    long getlRampDuration() const { return m_lRampDuration; }
    void setlTimeToEcho(long t) { m_lTimeToEcho = t; }
    long getlTimeToEcho() const { return m_lTimeToEcho; }
    void setdOffsetMoment(double m) { m_dOffsetMoment = m; }
    double getdOffsetMoment() const { return m_dOffsetMoment; }
    void setlFirstLinParToMeasure(long index)
    {
        m_lFirstLinParToMeasure = index;
        m_bFirstDefined = true;
    }
    long getlFirstLinParToMeasure() const { return m_lFirstLinParToMeasure; }
    void setlLastLinParToMeasure(long index)
    {
        m_lLastLinParToMeasure = index;
        m_bLastDefined = true;
    }
    long getlLastLinParToMeasure() const { return m_lLastLinParToMeasure; }
    void setdFactorForPixelSize(double f) { m_dFactorForPixelSize = f; }
    double getdFactorForPixelSize() const { return m_dFactorForPixelSize; }
    void setdFactorForOffsetMoment(double f) { m_dFactorForOffsetMoment = f; }
    double getdFactorForOffsetMoment() const { return m_dFactorForOffsetMoment; }
    void setbFlowComp(bool on) { m_bFlowComp = on; }
    bool getbFlowComp() const { return m_bFlowComp; }
    void seteGradientAxis(GradientAxis axis) { m_eGradientAxis = axis; }
    void seteTableDirction(SEQ::Direction direction) { m_eTableDirection = direction; }

    const sGRAD_PULSE_TRAP& getTB() const { return m_sTB; }
    const sGRAD_PULSE_TRAP& getTB_FC() const { return m_sTB_FC; }

protected:
    static long RoundUpGRT(long t) { return (t + 9) / 10 * 10; }

private:
    bool fail(const char* text, Status s, bool traceInSearch, const SeqLim& lim);
    bool prepPlain(const SeqLim& lim);
    bool prepFlowCompensated(double first, double last, const SeqLim& lim);
    bool checkLobe(sGRAD_PULSE_TRAP& lobe, const char* name);
    bool setFlowCompensatedAmplitudes(double moment);
    void updateDuration();

    double m_dEpsilon = 1e-7;
    long m_lStartTime = -1;
    long m_lRampDuration = 0;
    long m_lTimeToEcho = -1;
    double m_dDeltaMoment = 0.0;
    double m_dOffsetMoment = 0.0;
    long m_lFirstLinParToMeasure = 0;
    bool m_bFirstDefined = false;
    long m_lLastLinParToMeasure = 0;
    bool m_bLastDefined = false;
    double m_dFactorForPixelSize = 1.0;
    double m_dFactorForOffsetMoment = 1.0;
    bool m_bFlowComp = false;
    GradientAxis m_eGradientAxis = undefinedAxis;
    SEQ::Direction m_eTableDirection = SEQ::DIR_ASCENDING;
    long m_eDimension = SEQ::DIM_2;
    sGRAD_PULSE_TRAP m_sTB;
    sGRAD_PULSE_TRAP m_sTB_FC;
};
