// The gradient lobes of the susceptibility-weighted kernel's timing: the readout blocks and their prephaser, the
// phase and partition tables with their rewinders and flow compensation, the readout dephaser and the rephasing time.

#include "src/kernels/susceptibility/KernelTimingHelpers.h"
#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"

#include <algorithm>
#include <cmath>

using namespace susceptibility_timing;

namespace {

constexpr const char* tablesName3D = "SBBZEBKernel::calculate3DGradientTables";
constexpr const char* tablesNamePE = "SBBZEBKernel::calculatePEGradientTables";

} // namespace

// The readouts are prepared in order because each later one takes its incoming moment and timing
// from the one before. The durations are added to m_lReadOutTime, which calculateInit resets;
// running this twice without that reset would count them double.
bool SBBZEBKernel::calculatePrepRO(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const long n = m_lNoOfContrasts;
    for (long i = 0; i < n; ++i) {
        SeqBuildBlockReadOut& r = m_pReadOut[i];
        r.setlContrast(i);
        // Alternating polarity is derived from the preceding readout: echo 0 is positive, echo 1
        // negative, echo 2 positive again.
        if (m_eReadOutPolarity == Alternating)
            r.seteROPolarity(i == 0 || m_pReadOut[i - 1].geteROPolarity() == SeqBuildBlockReadOut::negative
                                 ? SeqBuildBlockReadOut::positive
                                 : SeqBuildBlockReadOut::negative);
        else if (m_eReadOutPolarity == Positive)
            r.seteROPolarity(SeqBuildBlockReadOut::positive);
        else
            return fail("", "Unkown readout polarity.");
        // The outermost ramps are kept out of the blocks. calculatePrephaseTime counts the first
        // ramp-up, and the ramp after the last echo belongs to the rephasing part. With a single
        // echo both flags are false.
        r.setbRampUpInSBB(i > 0);
        r.setbRampDownInSBB(i < n - 1);
        if (m_ReadOutGradType == Symmetric_Rewinder)
            r.setbSymmetricTiming(true);
        r.setdReadOutAsym(m_adROAsymmetry[i]);
        r.setPointerToCalculationLimits(getPointerToCalculationLimits());
        if (i > 0) {
            SeqBuildBlockReadOut& previous = m_pReadOut[i - 1];
            // The moment left by the previous readout is valid only once that block has been
            // prepared, so the loop must not be reordered or split.
            r.setdROMomentIn(previous.getdROMomentOut());
            r.setlTimeBetweenADCsPreviousRO(previous.getlTimeAfterADC());
        }
        if (!r.prep(prot, lim, expo)) {
            // Quiet in any framework context, not only in a limit search.
            if (lim->getSeqBuffContext().word() != 0)
                setNLSStatus(status::general);
            else
                setNLSStatus(status::general, "", "Preparation of readout gradient failed.\n");
            return false;
        }
        m_lReadOutTime += r.getDurationPerRequest();
    }
    return true;
}

bool SBBZEBKernel::calculateROP(MrProt* prot, SeqLim* lim)
{
    SeqBuildBlockReadOut& first = m_pReadOut[0];
    // Without flow compensation the prephaser simply cancels the moment that the first readout
    // gathers up to the k-space centre.
    if (!m_bFlowCompRead) {
        zero(m_sP_ROP_FC);
        m_dMomentumROP = -first.getdROMomentToKSpaceCenter();
        // The lobe's timing is sized for the moment scaled by the pixel size factor, and then the
        // lobe is prepared for the true moment. With a moment of -10 and a factor of 1.2 there is
        // time enough for -12 while -10 is played, which leaves room for a smaller pixel without a
        // new timing.
        m_sP_ROP.prepSymmetricTOTShortestTime(m_dMomentumROP * m_dFactorForPixelSizeRO);
        m_sP_ROP.prepMomentumTOT(m_dMomentumROP);
        return true;
    }
    sGRAD_PULSE_TRAP readout;
    readout.setMaxMagnitude(first.getdROMaxMagnitude());
    readout.setRampUpTime(first.getlRampUpTime());
    readout.setAmplitude(first.getdROAmplitude());
    // A pulse's duration counts the ramp-up and the flat top but not the ramp-down, here and
    // throughout the kernel. This stand-alone trapezoid therefore ends at the echo, the point at
    // which the flow compensation has to hold.
    readout.setDuration(first.getlRampUpTime() + first.getlROFlatToEcho());
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    const Status s =
        fSUCalcShortestFlowComp(nucleus, 0.0, &readout, 1.0, m_dFactorForPixelSizeRO, &m_sP_ROP_FC, &m_sP_ROP);
    // The call answers with a status word: a failure severity fails as well as none at all.
    if (s == 0 || status::isFailure(s))
        return failQuiet(*lim, "SBBZEBKernel::calculateROP",
                         "Error in calculation of flow compensation (read out). \n");
    // The solver decides the moment of the prephaser here, so it is read back from the lobe.
    // calculatePrephaseTime does not use it to rescale the amplitude in this case, since flow
    // compensation on the read axis rules out stretching.
    m_dMomentumROP = m_sP_ROP.getMomentumTOT();
    return true;
}

// The slice refocusing moment goes to one of three places: a flow-compensated pair of lobes, a
// single lobe beside a flow-compensated partition table, or the offset of the plain partition
// table. m_dMomentumSliceSelect is set in each case because the rewinder below is derived from it.
// The pulse must be prepared beforehand, as its gradient data supply the moment.
bool SBBZEBKernel::calculate3DGradientTables(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if (m_pRF_WE == nullptr)
        return fail(tablesName3D, noPulse);
    SeqBuildBlockReadOut& first = m_pReadOut[0];
    double offset = 0.0;
    if (m_bFlowCompSliceSelection) {
        if (!m_pRF_WE->calculateShortestFlowCompGradients(prot, lim, &m_sP_3D_FC, &m_sP_3D, 0.0, SEQ::AXIS_SLICE,
                                                          m_dFactorForSliceThickness)) {
            const Status s = m_pRF_WE->getNLSStatus();
            if (lim->isContextPrepForBinarySearch() || !status::isFailure(s))
                setNLSStatus(s);
            else
                setNLSStatus(s, tablesName3D, "m_pRF_WE->calculateShortestFlowCompGradients(...) for slice selection");
            return false;
        }
        m_dMomentumSliceSelect = m_sP_3D_FC.getMomentumTOT() + m_sP_3D.getMomentumTOT();
        m_TB_3D.setbFlowComp(m_bFlowCompPartitionEncode);
    } else {
        // Clearing the unused lobe matters beyond tidiness: its total time is added to the slice
        // axis in calculatePrephaseTime, and a lobe left from an earlier calculation would
        // lengthen the prephasing.
        zero(m_sP_3D_FC);
        m_dMomentumSliceSelect = m_pRF_WE->getGSData().getdRequiredRefocusingMoment();
        if (m_bFlowCompPartitionEncode) {
            // The slice is refocused by its own lobe; the flow-compensated table encodes the partitions only.
            m_sP_3D.prepSymmetricTOTShortestTime(m_dFactorForSliceThickness * m_dMomentumSliceSelect);
            m_sP_3D.prepMomentumTOT(m_dMomentumSliceSelect);
            m_dMomentumSliceSelect = m_sP_3D_FC.getMomentumTOT() + m_sP_3D.getMomentumTOT();
            m_TB_3D.setbFlowComp(true);
        } else {
            zero(m_sP_3D);
            m_TB_3D.setbFlowComp(false);
            // With no separate refocusing lobe, the table carries the slice moment as a constant
            // offset on top of its partition steps, so that one gradient does both jobs.
            offset = m_dMomentumSliceSelect;
        }
    }
    m_TB_3D.seteGradientAxis(SBBPhaseEncode::partitions);
    m_TB_3D.seteTableDirction(SEQ::DIR_ASCENDING);
    // The distance to the echo matters to the table only when it has to null the effect of flow at
    // that moment.
    if (m_TB_3D.getbFlowComp())
        m_TB_3D.setlTimeToEcho(first.getlTimeToEcho());
    m_TB_3D.setdFactorForPixelSize(m_dFactorForPixelSize3D);
    m_TB_3D.setdFactorForOffsetMoment(m_dFactorForSliceThickness);
    m_TB_3D.setdOffsetMoment(offset);
    m_TB_3D.setlFirstLinParToMeasure(m_lFirstPartToMeasure);
    m_TB_3D.setlLastLinParToMeasure(m_lLastPartToMeasure);
    if (!m_TB_3D.prep(prot, lim, expo)) {
        setNLSStatus(m_TB_3D.getNLSStatus());
        return false;
    }
    // A cleared rewinder adds no time to the partition axis, and its zero ramp keeps
    // calculateRephaseTime from stretching it.
    if (!m_bUsePERewinder) {
        zero(m_sTB_3DR);
        return true;
    }
    // A balanced scheme applies the scaled slice moment in full. Otherwise the relative dephasing
    // moment sets what is left over: a slice moment of -10, a factor of 1 and a relative moment of
    // 0.5 give +5, and a relative moment of 0 leaves the partition steps alone.
    m_dMomentum_TB_3DR = m_bBalancedGradMomentSliceSelect
                             ? m_dFactorForSliceThickness * m_dMomentumSliceSelect
                             : -m_dRelSSDephasingMoment * m_dFactorForSliceThickness * m_dMomentumSliceSelect;
    long ramp = 0;
    long duration = 0;
    // The solver looks for the shortest ramp and duration that serve the whole partition range
    // plus the constant moment. The direction is descending, opposite to the encoding table, so
    // that the rewinder undoes the partition steps.
    const Status s =
        fGSLGetShortestTabTiming(fGSLGet3DDeltaMoment(prot) * m_dFactorForPixelSize3D, SEQ::DIR_DESCENDING,
                                 m_dMomentum_TB_3DR, m_lFirstPartToMeasure, m_lLastPartToMeasure,
                                 m_sTB_3DR.getMaxMagnitude(), m_sTB_3DR.getMinRiseTime(), &ramp, &duration);
    setNLSStatus(s);
    if (status::isFailure(s))
        return fail(tablesName3D, "fGSLGetShortestTabTiming for 3D", s);
    m_sTB_3DR.setRampUpTime(ramp);
    m_sTB_3DR.setDuration(duration);
    m_sTB_3DR.setRampDownTime(ramp);
    return true;
}

// One step of the table is the protocol's moment per line, scaled by the pixel size factor. The
// flow-compensated path prepares a block of its own, while the plain path solves a single
// trapezoid timing and shares it with the rewinder.
bool SBBZEBKernel::calculatePEGradientTables(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const double step = fGSLGetPEDeltaMoment(prot) * m_dFactorForPixelSizePE;
    long ramp = 0;
    long duration = 0;
    if (m_bFlowCompPhase) {
        m_PE_FC.seteGradientAxis(SBBPhaseEncode::lines);
        m_PE_FC.setbFlowComp(true);
        m_PE_FC.setlTimeToEcho(m_pReadOut[0].getlTimeToEcho());
        m_PE_FC.seteTableDirction(SEQ::DIR_ASCENDING);
        m_PE_FC.setdFactorForPixelSize(m_dFactorForPixelSizePE);
        m_PE_FC.setlFirstLinParToMeasure(m_FirstLineToMeasure);
        m_PE_FC.setlLastLinParToMeasure(m_lLastLineToMeasure);
        if (!m_PE_FC.prep(prot, lim, expo)) {
            setNLSStatus(m_PE_FC.getNLSStatus());
            return false;
        }
        if (!m_bUsePERewinder) {
            zero(m_sTB_PER);
            return true;
        }
        // The flow-compensated block has no plain trapezoid timing to copy, so the rewinder is
        // solved separately. It needs no flow compensation and has no offset moment.
        const Status s =
            fGSLGetShortestTabTiming(step, SEQ::DIR_ASCENDING, 0.0, m_FirstLineToMeasure, m_lLastLineToMeasure,
                                     m_sTB_PER.getMaxMagnitude(), m_sTB_PER.getMinRiseTime(), &ramp, &duration);
        setNLSStatus(s);
        if (status::isFailure(s))
            return fail(tablesNamePE, "fGSLGetShortestTabTiming for PE", s);
        m_sTB_PER.setRampUpTime(ramp);
        m_sTB_PER.setDuration(duration);
        m_sTB_PER.setRampDownTime(ramp);
        return true;
    }
    const Status s = fGSLGetShortestTabTiming(step, SEQ::DIR_ASCENDING, 0.0, m_FirstLineToMeasure, m_lLastLineToMeasure,
                                              m_sTB_PE.getMaxMagnitude(), m_sTB_PE.getMinRiseTime(), &ramp, &duration);
    setNLSStatus(s);
    if (status::isFailure(s))
        return fail(tablesNamePE, "fGSLGetShortestTabTiming for PE", s);
    m_sTB_PE.setRampUpTime(ramp);
    m_sTB_PE.setDuration(duration);
    m_sTB_PE.setRampDownTime(ramp);
    // The rewinder undoes the same steps over the same lines, so the timing just found for the
    // encoding table fits it without a second solution.
    if (m_bUsePERewinder) {
        m_sTB_PER.setRampUpTime(ramp);
        m_sTB_PER.setDuration(duration);
        m_sTB_PER.setRampDownTime(ramp);
    } else {
        zero(m_sTB_PER);
    }
    return true;
}

// The slice, phase and read axes run side by side between excitation and first readout, and the
// longest sets the prephase time. With sums of 1800, 1500 and 2000 us the read axis is critical,
// slice has 200 us to spare and phase 500 us.
bool SBBZEBKernel::calculatePrephaseTime(MrProt* prot, SeqLim*, SeqExpo*)
{
    if (m_pRF_WE == nullptr)
        return fail("SBBZEBKernel::calculatePrephaseTime", noPulse);
    const bool F = flowCompensated();
    const long A = m_pRF_WE->getRampTimeOutsideSBB() + m_sP_3D_FC.getTotalTime() + m_TB_3D.getDurationPerRequest() +
                   m_sP_3D.getTotalTime();
    const long B = prot->flowCompensation()[0] == SEQ::FLOW_COMPENSATION_READ_SLICE ? m_PE_FC.getDurationPerRequest()
                                                                                    : m_sTB_PE.getTotalTime();
    const long C = m_sP_ROP_FC.getTotalTime() + m_sP_ROP.getTotalTime() + m_pReadOut[0].getlRampUpTime();
    const long T = std::max({A, B, C});
    // Ties go to slice first and then to phase; read is named only when it is longer than both.
    m_eCriticalPrephaseAxis = A == T ? 2 : B == T ? 0 : 1;
    m_lPrephaseTime = RoundUpGRT(T);
    m_lPrephaseFillTimeSlice = 0;
    m_lPrephaseFillTimePhase = 0;
    m_lPrephaseFillTimeRead = 0;
    // Spare time is used in two ways. Flow-compensated lobes depend on their exact shape and
    // position, so the axis waits for the fill time instead. Otherwise the lobe is stretched over
    // the gap, which allows a lower amplitude.
    if (A < T) {
        if (F)
            m_lPrephaseFillTimeSlice = T - A;
        else
            m_TB_3D.resize(m_TB_3D.getTB().getDuration() + T - A);
    }
    if (B < T) {
        if (F)
            m_lPrephaseFillTimePhase = T - B;
        else
            m_sTB_PE.setDuration(m_sTB_PE.getDuration() + T - B);
    }
    if (C < T) {
        if (F)
            m_lPrephaseFillTimeRead = T - C;
        else
            m_sP_ROP.setDuration(m_sP_ROP.getDuration() + T - C);
    }
    // With equal ramps the area of a trapezoid is amplitude times duration, because the duration
    // holds one ramp and the flat top. A moment of 20000 over 1000 us needs 20 mT/m; after
    // stretching to 1250 us, 16 mT/m are enough.
    if (!F)
        m_sP_ROP.setAmplitude(m_dMomentumROP / double(m_sP_ROP.getDuration()));
    return true;
}

bool SBBZEBKernel::calculateROD(MrProt* prot)
{
    SeqBuildBlockReadOut& last = lastReadOut();
    const bool stab = phaseStabilisation(*prot);
    // The dephaser follows the sign of the last readout. With phase stabilisation the sign is
    // reversed, because the lobe then follows the scan and not that readout.
    const double s = double(last.geteROPolarity()) * (stab ? -1.0 : 1.0);
    const double M_RO = fGSLGetROMoment(prot);
    const double mag = m_sP_ROD.getMaxMagnitude();
    const double rise = m_sP_ROD.getMinRiseTime();
    const double dephasing = m_dFactorForPixelSizeRO * m_dRelRODephasingMoment * M_RO;
    switch (m_ReadOutGradType) {
    case Spoiler: {
        const double a = mag * s;
        long up = 0;
        if (stab) {
            up = m_PhaseStabScan.getRORampDownTime();
        } else {
            double first = 0.0;
            double second = 0.0;
            last.getROAmplitudeRange(&first, &second);
            // The ramp starts at the readout's amplitude, not at zero. From 8 to 24 mT/m at 5 us
            // per mT/m it takes 80 us, whereas the ramp-down to zero further below takes the full
            // 120 us.
            up = RoundUpGRT(truncate(std::fabs(a - first) * rise));
        }
        m_sP_ROD.setRampUpTime(up);
        m_sP_ROD.setDuration(up + RoundUpGRT(truncate(std::fabs(dephasing / a))));
        m_sP_ROD.setRampDownTime(RoundUpGRT(truncate(std::fabs(a) * rise)));
        m_sP_ROD.setAmplitude(a);
        return true;
    }
    // The dephaser continues at the amplitude of the gradient before it. For this type
    // calculateRephaseTime stretches the lobe without lowering its amplitude, which would
    // otherwise break the constant level.
    case Constant: {
        double a = 0.0;
        if (stab) {
            a = m_PhaseStabScan.getROAmplitude();
            m_sP_ROD.setRampUpTime(m_PhaseStabScan.getRORampDownTime());
            m_sP_ROD.setDuration(RoundUpGRT(truncate(std::fabs(dephasing / a))));
        } else {
            a = last.getdROAmplitude();
            m_sP_ROD.setRampUpTime(last.getlRampDownTime());
            m_sP_ROD.setDuration(RoundUpGRT(last.getlRampDownTime()));
        }
        m_sP_ROD.setRampDownTime(RoundUpGRT(truncate(std::fabs(rise * m_dFactorForPixelSizeRO * a))));
        m_sP_ROD.setAmplitude(a);
        return true;
    }
    // The rewinder cancels the moment the last readout leaves behind. As for the prephaser, the
    // timing allows for the pixel size factor while the moment itself is unscaled.
    case Rewinder: {
        const double m = last.getdROMomentOut();
        m_sP_ROD.prepSymmetricTOTShortestTime(-m * m_dFactorForPixelSizeRO);
        m_sP_ROD.prepMomentumTOT(-m);
        return true;
    }
    // The prephaser is mirrored as calculatePrephaseTime left it, stretched duration and amplitude
    // included, so that step must have run first.
    case Symmetric_Rewinder:
        m_sP_ROD.setRampUpTime(m_sP_ROP.getRampUpTime());
        m_sP_ROD.setDuration(m_sP_ROP.getDuration());
        m_sP_ROD.setRampDownTime(m_sP_ROP.getRampDownTime());
        m_sP_ROD.setAmplitude(m_sP_ROP.getAmplitude());
        return true;
    }
    return fail("SBBZEBKernel::calculateROD", "Unknown read out gradient type.");
}

bool SBBZEBKernel::calculateRORampDownTime(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // Rewinders are sized from the last readout's outgoing moment: its ramp-down must not change after that.
    if (phaseStabilisation(*prot) || (m_ReadOutGradType != Spoiler && m_ReadOutGradType != Constant))
        return true;
    SeqBuildBlockReadOut& last = lastReadOut();
    // The last readout's ramp-down and the dephaser's ramp-up are one and the same transition. The
    // readout is prepared again so that its ramp takes the time that calculateROD worked out.
    last.setlRequestedRampDownTime(m_sP_ROD.getRampUpTime());
    last.prep(prot, lim, expo);
    return true;
}

bool SBBZEBKernel::calculateRephaseTime(MrProt* prot)
{
    if (m_pRF_WE == nullptr)
        return fail("SBBZEBKernel::calculateRephaseTime", "m_pRF_WE = NULL.\n");
    const bool stab = phaseStabilisation(*prot);
    const bool rewinding = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    const long P = m_sTB_PER.getTotalTime();
    // The symmetric scheme adds the pulse's outer ramp time on the slice side, as the prephasing
    // sum does, to keep both halves of the kernel alike.
    const long Q =
        m_sTB_3DR.getTotalTime() + (m_ReadOutGradType == Symmetric_Rewinder ? m_pRF_WE->getRampTimeOutsideSBB() : 0);
    // A rewinder has the opposite sign and can start only after the readout has ramped down, so
    // that ramp is counted too. The other types merge it with their own ramp-up.
    const long D = m_sP_ROD.getTotalTime() + (rewinding ? lastReadOut().getlRampDownTime() : 0);
    long T = std::max(P, Q);
    if (!stab)
        T = std::max(T, D);
    m_lRephaseTime = RoundUpGRT(T);
    // A ramp-down time of zero identifies a rewinder that is switched off; stretching it would
    // turn an empty pulse into one with a duration.
    if (Q < T && m_sTB_3DR.getRampDownTime() != 0)
        m_sTB_3DR.setDuration(m_sTB_3DR.getDuration() + T - Q);
    if (P < T && m_sTB_PER.getRampDownTime() != 0)
        m_sTB_PER.setDuration(m_sTB_PER.getDuration() + T - P);
    if (!stab && D < T) {
        if (m_ReadOutGradType == Spoiler || m_ReadOutGradType == Rewinder) {
            // Here o is the lobe's effective duration, half of both ramps plus the flat top, and
            // the amplitude is lowered so that the area stays the same. Two ramps of 100 us and a
            // duration of 500 us give 500 us; a stretch of 125 us scales the amplitude by 500/625,
            // or 0.8.
            const long o = truncate(double(m_sP_ROD.getRampDownTime() + m_sP_ROD.getRampUpTime()) * 0.5 +
                                    double(m_sP_ROD.getDuration() - m_sP_ROD.getRampUpTime()));
            m_sP_ROD.setAmplitude(m_sP_ROD.getAmplitude() * double(o) / double(T + o - D));
        }
        m_sP_ROD.setDuration(m_sP_ROD.getDuration() + T - D);
    }
    return true;
}
