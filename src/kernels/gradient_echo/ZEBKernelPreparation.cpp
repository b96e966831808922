// Preparation of a kernel whose timing is calculated: every gradient event gets its final amplitude and is checked
// against its limits, the encoding tables at both ends of their range, and the block learns its energy and duration.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

namespace {

// Turns the ramp times, durations and amplitudes left by the timing calculation into prepared
// gradient events and tests each against its limits. prep goes through the excitation block,
// partition axis, phase tables, prephaser, readouts and dephaser, and stops at the first failure.
// The helpers store the failing event's status before they return false, so prep merely passes the
// result on. Energy, duration and the prepared flag are set only once all of this has passed.
constexpr const char* prepName = "SeqBuildBlockZEBKernel::prep";
constexpr const char* unknownReadoutType = "Unknown read out gradient type.";
constexpr long oscillatorChannel = 0;
constexpr long oscillatorSyncDuration_us = 10;
constexpr long wakeUpDuration_us = 30;

// The event's own values are fed back into it, so the timing calculation must have set them
// before; nothing is recomputed here.
bool prepAmplitude(sGRAD_PULSE_BASE& gradient)
{
    return gradient.prepAmplitude(gradient.getRampUpTime(), gradient.getDuration(), gradient.getRampDownTime(),
                                  gradient.getAmplitude());
}

} // namespace

// Gives callers a one-line exit: the result is false whatever the severity, but only a status of
// failure severity writes a trace line.
bool SeqBuildBlockZEBKernel::failEvent(Status eventStatus, const char* text)
{
    setNLSStatus(eventStatus);
    if (status::isFailure(eventStatus))
        zeb_kernel::traceLine("%s _NLS_0x%lx", text, static_cast<unsigned long>(eventStatus));
    return false;
}

bool SeqBuildBlockZEBKernel::prepAndCheckGradient(sGRAD_PULSE_BASE& gradient, const char* prepText,
                                                  const char* checkText, double dFromLevel, double dToLevel)
{
    if (!prepAmplitude(gradient))
        return failEvent(gradient.getNLSStatus(), prepText);
    if (!gradient.check(dFromLevel, dToLevel))
        return failEvent(gradient.getNLSStatus(), checkText);
    return true;
}

bool SeqBuildBlockZEBKernel::prep(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo)
{
    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateRunning))
        zeb_kernel::traceLine("%s running\n", prepName);
    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateImports))
        printPrepBanner(pSeqLim, prepName);

    // Setting a new pulse clears this flag, so the timing has to be calculated again before prep
    // can succeed. During a limit search the status is set without a text.
    if (!m_bTimingCalculated) {
        if (zeb_kernel::isBinarySearch(pSeqLim))
            setNLSStatus(status::general);
        else
            setNLSStatus(status::general, prepName, "Kernel timing has not been calculated, yet.\n");
        return false;
    }
    if (m_bSendOscBit) {
        m_sOsc0.setIdent("Osc0");
        (void)m_sOsc0.prep(oscillatorChannel, oscillatorSyncDuration_us);
    }
    m_sWakeUp.setDuration(wakeUpDuration_us);
    m_sWakeUp.setIdent("WakeUp");

    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr) {
        setNLSStatus(status::general, prepName, "m_pRF_WE == NULL or m_pRF_Exc == NULL \n");
        return false;
    }
    // The block itself was prepared in calculatePrepWEPulse; here its gradients are checked.
    if (!m_pRF_WE->checkGradients(pMrProt, pSeqLim)) {
        if (zeb_kernel::isBinarySearch(pSeqLim))
            setNLSStatus(m_pRF_WE->getNLSStatus());
        else
            failEvent(m_pRF_WE->getNLSStatus(), "m_pRF_WE->checkGradients");
        return false;
    }

    // The short-circuit keeps the status of the first axis that fails. The readout check reads the
    // amplitude of m_sP_ROD, which the timing calculation has already set although the event is
    // prepared only below.
    if (!prepAndCheck3D(pMrProt) || !prepAndCheckPhaseTables(pMrProt) || !prepAndCheckROP(pMrProt, pSeqLim) ||
        !prepAndCheckRO(pMrProt, pSeqLim))
        return false;
    if (!prepAmplitude(m_sP_ROD))
        return failEvent(m_sP_ROD.getNLSStatus(), "SeqBuildBlockZEBKernel::prep m_sP_ROD.prepAmplitude");
    if (!prepAndCheckAddOn(pMrProt, pSeqLim, pSeqExpo) || !checkDephaser(pMrProt))
        return false;

    // The kernel's RF energy is that of its excitation.
    setEnergyPerRequest(m_pRF_WE->getEnergyPerRequest());
    // Both fill times belong to the repetition: a minimum of 8000 us with fills of 1500 and 500 us
    // gives 10000 us.
    setDurationPerRequest(m_lTRMin + m_lTRFill + m_lTRFillEnd);
    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateFinished))
        zeb_kernel::traceLine("%s finished\n", prepName);
    setPrepared(true);
    return true;
}

bool SeqBuildBlockZEBKernel::checkDephaser(MrProt* pMrProt)
{
    // The dephaser continues the plateau of the readout gradient it follows.
    const double precedingLevel =
        pMrProt->phaseStabilisation ? m_PhaseStabScan.getROAmplitude() : m_sP_RO[lastContrast()].getAmplitude();
    bool checked = false;
    switch (m_ReadOutGradType) {
    case Spoiler:
    case Constant:
        // These two types run on from the preceding gradient without a return to zero, so the ramp
        // covers just the difference: from a readout of 8 to a spoiler of 22 it is 14, not 22.
        checked = m_sP_ROD.check(precedingLevel, 0.0);
        break;
    case Rewinder:
    case Symmetric_Rewinder:
        // A rewinding dephaser starts after the preceding gradient has ramped down, so it begins
        // and ends at zero.
        checked = m_sP_ROD.check();
        break;
    default:
        setNLSStatus(status::general, prepName, unknownReadoutType);
        return false;
    }
    return checked || failEvent(m_sP_ROD.getNLSStatus(), "SeqBuildBlockZEBKernel::prep m_sP_ROD.check");
}

bool SeqBuildBlockZEBKernel::prepAndCheckTable(sGRAD_PULSE_PE& table, MrProt* pMrProt, SEQ::Direction eDirection,
                                               long lFirst, long lLast, const char* prepText, const char* checkText)
{
    // The moment is linear in the line number, so the extremes lie at the ends of the range:
    // between lines -128 and 127 no line needs more than the larger of the two. The table is left
    // at the last line, and run sets the amplitude anew for the current one.
    for (long line : {lFirst, lLast}) {
        if (!table.prepPE(table.getRampUpTime(), table.getDuration(), table.getRampDownTime(), pMrProt, eDirection, 0.0,
                          line))
            return failEvent(table.getNLSStatus(), prepText);
        if (!table.check())
            return failEvent(table.getNLSStatus(), checkText);
    }
    return true;
}

bool SeqBuildBlockZEBKernel::prepAndCheckTable(sGRAD_PULSE_3D& table, MrProt* pMrProt, SEQ::Direction eDirection,
                                               double dMoment, long lFirst, long lLast, const char* prepText,
                                               const char* checkText)
{
    // The offset moment shifts the whole range, so either end may be the larger: partition moments
    // from -40 to 38 with an offset of -10 become -50 to 28, with +10 they become -30 to 48.
    for (long partition : {lFirst, lLast}) {
        if (!table.prep3D(table.getRampUpTime(), table.getDuration(), table.getRampDownTime(), pMrProt, eDirection,
                          dMoment, partition))
            return failEvent(table.getNLSStatus(), prepText);
        if (!table.check())
            return failEvent(table.getNLSStatus(), checkText);
    }
    return true;
}

bool SeqBuildBlockZEBKernel::prepAndCheckPhaseTables(MrProt* pMrProt)
{
    if (!prepAndCheckTable(m_sTB_PE, pMrProt, SEQ::DIR_ASCENDING, m_FirstLineToMeasure, m_lLastLineToMeasure,
                           "m_sTB_PE.prepPE", "m_sTB_PE.check"))
        return false;
    // The descending direction gives the rewinder the opposite sign for the same line, which takes
    // back the phase encoding of m_sTB_PE.
    if (m_bUseRewinder)
        return prepAndCheckTable(m_sTB_PER, pMrProt, SEQ::DIR_DESCENDING, m_FirstLineToMeasure, m_lLastLineToMeasure,
                                 "m_sTB_PER.prepPE", "m_sTB_PER.check");
    if (!m_sTB_PER.prepPE(m_sTB_PER.getRampUpTime(), m_sTB_PER.getDuration(), m_sTB_PER.getRampDownTime(), pMrProt,
                          SEQ::DIR_DESCENDING, 0.0, 0))
        return failEvent(m_sTB_PER.getNLSStatus(), "m_sTB_PER.prepPE");
    return true;
}

bool SeqBuildBlockZEBKernel::prepAndCheck3D(MrProt* pMrProt)
{
    if (!prepAndCheckTable(m_sTB_3D, pMrProt, SEQ::DIR_ASCENDING, m_dMomentum_TB_3D, m_lFirstPartToMeasure,
                           m_lLastPartToMeasure, "m_sTB_3D.prep3D", "m_sTB_3D.check"))
        return false;
    if (m_b3DFlowComp && !prepAndCheckGradient(m_sP_3D_FC, "m_sP_3D_FC.prepAmplitude", "m_sP_3D_FC.check", 0.0, 0.0))
        return false;
    if (m_bUseRewinder) {
        // Balanced slice selection reuses the offset moment of m_sTB_3D as it is. Otherwise the
        // sign flips and the dephasing factor scales it: -10 with a factor of 0.5 becomes 5.
        m_dMomentum_TB_3DR =
            m_bBalancedGradMomentSliceSelect ? m_dMomentum_TB_3D : -m_dMomentum_TB_3D * m_dRelSSDephasingMoment;
        return prepAndCheckTable(m_sTB_3DR, pMrProt, SEQ::DIR_DESCENDING, m_dMomentum_TB_3DR, m_lFirstPartToMeasure,
                                 m_lLastPartToMeasure, "m_sTB_3DR.prep3D", "m_sTB_3DR.check");
    }
    // Zero offset and partition 0 keep the event valid but without moment, as for the phase
    // rewinder.
    if (!m_sTB_3DR.prep3D(m_sTB_3DR.getRampUpTime(), m_sTB_3DR.getDuration(), m_sTB_3DR.getRampDownTime(), pMrProt,
                          SEQ::DIR_DESCENDING, 0.0, 0))
        return failEvent(m_sTB_3DR.getNLSStatus(), "m_sTB_3DR.prep3D");
    return true;
}

bool SeqBuildBlockZEBKernel::prepAndCheckROP(MrProt*, SeqLim*)
{
    if (m_bROFlowComp && !prepAndCheckGradient(m_sP_ROP_FC, "m_sP_ROP_FC.prepAmplitude", "m_sP_ROP_FC.check", 0.0, 0.0))
        return false;
    return prepAndCheckGradient(m_sP_ROP, "m_sP_ROP.prepAmplitude", "m_sP_ROP.check", 0.0, 0.0);
}

bool SeqBuildBlockZEBKernel::prepAndCheckRO(MrProt* pMrProt, SeqLim* pSeqLim)
{
    constexpr const char* prepText = "m_sP_RO[].prepAmplitude";
    constexpr const char* checkText = "m_sP_RO[].check";
    const bool silentChecks = zeb_kernel::isBinarySearch(pSeqLim);
    // A failed check during a limit search leaves only the status and writes no trace; a failed
    // prepAmplitude goes through failEvent in either case.
    auto checkFailed = [&](const sGRAD_PULSE_RO& readout) {
        if (silentChecks) {
            setNLSStatus(readout.getNLSStatus());
            return false;
        }
        return failEvent(readout.getNLSStatus(), checkText);
    };

    // Readouts before the last one ramp down to zero, so they need no neighbouring level. With a
    // single contrast the loop has nothing to do.
    for (long c = 0; c < lastContrast(); ++c) {
        if (!prepAmplitude(m_sP_RO[c]))
            return failEvent(m_sP_RO[c].getNLSStatus(), prepText);
        if (!m_sP_RO[c].check())
            return checkFailed(m_sP_RO[c]);
    }

    sGRAD_PULSE_RO& last = m_sP_RO[lastContrast()];
    if (!prepAmplitude(last))
        return failEvent(last.getNLSStatus(), prepText);
    bool checked = false;
    if (pMrProt->phaseStabilisation) {
        // The stabilisation scan comes between this readout and the dephaser, so the readout ramps
        // down to zero for each gradient type.
        checked = last.check();
    } else {
        switch (m_ReadOutGradType) {
        case Spoiler:
        case Constant:
            // The dephaser continues this plateau.
            checked = last.check(0.0, m_sP_ROD.getAmplitude());
            break;
        case Rewinder:
        case Symmetric_Rewinder:
            // The rewinding lobe waits for this ramp-down to end, so the two gradients do not
            // join.
            checked = last.check();
            break;
        default:
            setNLSStatus(status::general, "SeqBuildBlockZEBKernel::prepAndCheckRO", unknownReadoutType);
            return false;
        }
    }
    return checked || checkFailed(last);
}
