#pragma once
// Excitation building blocks: an RF excitation with its slice-selection gradient, placed either in an event block of
// its own or inside the block its owner has opened (the kernel's). All times count from the block's start, which the
// owner places at getlStartTimeInEventBlock(); the lead time is the part of the slice gradient's ramp that lies before
// it.
//
// The base keeps what a kernel reads of any excitation: RF start, centre and end ("lock") times, the lead time, the TE
// contribution and the slice-axis record with the moments the kernel must refocus. Derived blocks fill these in
// prep_insertEvents and play their events in run_insertEvents.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"

// What an excitation leaves on its slice axis. Times count from the block's start, moments in mT/m us with the time
// origin at the RF centre.
class GradAxisDataForSBBExcitation
{
public:
    void reset() { *this = GradAxisDataForSBBExcitation{}; }

    bool isValid() const { return m_bValid; }
    // The end of the last ramp-down.
    long getlBusyTime() const { return m_lBusyTime; }
    // The last ramp-down time: busy time minus the end of the last flat top.
    long getLastRampDownTime() const { return m_lBusyTime - m_lTimeToLastFlatTopEnd; }
    double getdHalfMomentOfFirstLobe() const { return m_dHalfMomentOfFirstLobe; }
    // Minus the area from the RF centre to the busy time: what the kernel plays to refocus, signed as played.
    double getdRequiredRefocusingMoment() const { return m_dRequiredRefocusingMoment; }
    // The first moment from the RF centre to the busy time, NEGATED (what a compensation must add).
    double getdFirstMoment() const { return m_dFirstMoment; }
    double getdMaxwellIntegral() const { return m_dMaxwellIntegral; }
    double getdFirstAmplitude() const { return m_dFirstAmplitude; }
    double getdLastAmplitude() const { return m_dLastAmplitude; }
    long getlFirstRampUpTime() const { return m_lFirstRampUpTime; }
    long getlTimeToFirstFlatTop() const { return m_lTimeToFirstFlatTop; }
    long getlHalfFlatTop() const { return m_lHalfFlatTop; }

    void setValid(bool valid) { m_bValid = valid; }
    // The time from the block's start to the end of the last flat top.
    void setlTimeToLastFlatTopEnd(long t) { m_lTimeToLastFlatTopEnd = t; }
    void setlBusyTime(long t) { m_lBusyTime = t; }
    void setdHalfMomentOfFirstLobe(double m) { m_dHalfMomentOfFirstLobe = m; }
    void setdRequiredRefocusingMoment(double m) { m_dRequiredRefocusingMoment = m; }
    void setdFirstMoment(double m) { m_dFirstMoment = m; }
    void setdMaxwellIntegral(double m) { m_dMaxwellIntegral = m; }
    void setdFirstAmplitude(double a) { m_dFirstAmplitude = a; }
    void setdLastAmplitude(double a) { m_dLastAmplitude = a; }
    void setlFirstRampUpTime(long t) { m_lFirstRampUpTime = t; }
    void setlTimeToFirstFlatTop(long t) { m_lTimeToFirstFlatTop = t; }
    void setlHalfFlatTop(long t) { m_lHalfFlatTop = t; }

private:
    bool m_bValid = false;
    long m_lTimeToLastFlatTopEnd = 0;
    long m_lBusyTime = 0;
    double m_dHalfMomentOfFirstLobe = 0.0;
    double m_dRequiredRefocusingMoment = 0.0;
    double m_dFirstMoment = 0.0;
    double m_dMaxwellIntegral = 0.0;
    double m_dFirstAmplitude = 0.0;
    double m_dLastAmplitude = 0.0;
    long m_lFirstRampUpTime = 0;
    long m_lTimeToFirstFlatTop = 0;
    long m_lHalfFlatTop = 0;
};

class SeqBuildBlockExcitation : public SeqBuildBlock
{
public:
    // The longest part of the slice gradient's ramp that lies before the block's start.
    static constexpr long maxLeadTime_us = 100;

    explicit SeqBuildBlockExcitation(SBBList* list = nullptr);

    // Always recomputes: the gradient performance of the protocol's mode, prep_insertEvents, then duration (busy time
    // minus the ramp left outside), ramp outside (the last ramp-down when so set) and TE contribution (duration minus
    // RF centre).
    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    // In an event block of its own (rotation of the slice), or inside the owner's open block at the start time.
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    // Two abutting lobes from the busy time that null the slice moment and give the first moment `moment` about the RF
    // centre, each within its own limits; both empty for a non-selective excitation.
    virtual bool calculateShortestFlowCompGradients(MrProt* prot, SeqLim* lim, sGRAD_PULSE_TRAP* first,
                                                    sGRAD_PULSE_TRAP* second, double moment, SEQ::GradientAxis axis,
                                                    double factor);
    // Checks the slice gradients against their limits.
    virtual bool checkGradients(MrProt* prot, SeqLim* lim);
    // The slice-thickness factor the block's lobes were sized with.
    virtual double getEffectiveFactorForSliceThickness(MrProt* prot);

    void setUseOwnEventBlock(bool own) { m_bUseOwnEventBlock = own; }
    void setStartTimeInEventBlock(long t) { m_lStartTimeInEventBlock = t; }
    long getlStartTimeInEventBlock() const { return m_lStartTimeInEventBlock; }
    // Added to the pulse's phase when played (RF spoiling, phase cycling), degrees.
    void setAdditionalPhase(double phase) { m_dAdditionalPhase = phase; }
    void setInitialPhase(double phase) { m_dInitialPhase = phase; }
    double getInitialPhase() const { return m_dInitialPhase; }
    // The gradient axis of the slice selection.
    virtual void setAxis(SEQ::GradientAxis axis) { m_eAxis = axis; }
    SEQ::GradientAxis getAxis() const { return m_eAxis; }

    long getRequiredLeadTime() const { return m_lRequiredLeadTime; }
    long getTEContribution() const { return m_lTEContribution; }
    long getlRFStartTime() const { return m_lRFStartTime; }
    long getlRFCenterTime() const { return m_lRFCenterTime; }
    long getlRFLockTime() const { return m_lRFLockTime; }
    long getlBusyTime() const { return m_GSData.getlBusyTime(); }
    GradAxisDataForSBBExcitation getGSData() const { return m_GSData; }
    // The pulse the block excites with (the centre sub-pulse of a train); null before a preparation.
    sRF_PULSE* getExcitationRFPulse() const { return m_pExcitingRF; }
    // Larmor constant of the nucleus, MHz/T.
    double getLarmorConst() const { return m_dLarmorConst; }

protected:
    virtual bool prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo) = 0;
    virtual bool run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) = 0;

    // The start of the block's events in the event block they are played in.
    long eventBlockStart() const { return m_bUseOwnEventBlock ? m_lRequiredLeadTime : m_lStartTimeInEventBlock; }
    // Traces the timing and the slice-axis record under the operation's name.
    void printExcitationDebugInformation(const char* operation) const;

    bool m_bUseOwnEventBlock = true;
    long m_lStartTimeInEventBlock = 0;
    double m_dAdditionalPhase = 0.0;
    double m_dInitialPhase = 0.0;
    SEQ::GradientAxis m_eAxis = SEQ::AXIS_SLICE;
    long m_lRequiredLeadTime = 0;
    long m_lTEContribution = 0;
    long m_lRFStartTime = 0;
    long m_lRFCenterTime = 0;
    long m_lRFLockTime = 0;
    long m_lTotalRFTime = 0;
    double m_dLarmorConst = 0.0;
    double m_dRFValuePerPulse = 0.0;
    double m_dRFValueOfTrain = 0.0;
    GradAxisDataForSBBExcitation m_GSData;
    sRF_PULSE* m_pRF = nullptr;         // the caller's pulse of the plain excitation
    sRF_PULSE* m_pExcitingRF = nullptr; // the pulse that excites, as prepared
};

// The plain slice-selective excitation with a pulse the caller owns: one slice lobe whose flat top is the pulse's
// duration rounded up to the gradient raster and ends with the pulse.
class SeqBuildBlockExcitationRFPulse : public SeqBuildBlockExcitation
{
public:
    explicit SeqBuildBlockExcitationRFPulse(SBBList* list = nullptr);

    // The pulse is borrowed; it must outlive every preparation and run. Null is refused.
    virtual bool setExcitationRFPulse(sRF_PULSE* pulse, MrProt* prot, SeqExpo* expo);
    void setAxis(SEQ::GradientAxis axis) override;

    bool checkGradients(MrProt* prot, SeqLim* lim) override;
    void updateGradientPerformance(SEQ::Gradients mode) override;

protected:
    bool prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    // The role of the excitation's slice gradient in the gradient-performance table.
    static constexpr long sliceSelectionRole = 1;
    const sGRAD_PULSE_TRAP& sliceGradient() const { return m_GS; }

private:
    bool prepareSliceGradient();
    void recordSliceAxis();

    sGRAD_PULSE_TRAP m_GS;
    sFREQ_PHASE m_RFSet;
    sFREQ_PHASE m_RFNeg;
};

// Plays a gradient into the open event block at time t on its logical axis.
bool insertGradient(long t, sGRAD_PULSE_BASE& gradient);
