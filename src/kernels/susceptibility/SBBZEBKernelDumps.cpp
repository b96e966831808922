// The debug dumps of the susceptibility-weighted kernel: what it was given, intermediate values and what it found.

#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"

namespace {

// Each mask joins the common bit 0x80000 with one bit of its own, and dumps() wants both set. A
// registry value of 0x80004 therefore turns on the import dump alone, while 0x4 without the common
// bit prints nothing.
constexpr unsigned long dumpImported = 0x80004;
constexpr unsigned long dumpExported = 0x80008;
constexpr unsigned long dumpIntermediates = 0x80020;
// This is a format, not plain text: its single %s takes the caller's name, so it has to be passed
// with exactly that one argument.
constexpr const char* frame = "%s * ------------------------------------------------------------------ *\n";

// The title serves as a format string too and must hold one %s for the caller. A stray percent
// sign in a new title would make the trace look for an argument that was not passed.
void header(const char* caller, const char* title)
{
    blockTrace(traceInfo, "\n\n");
    blockTrace(traceInfo, frame, caller);
    blockTrace(traceInfo, title, caller);
    blockTrace(traceInfo, frame, caller);
}

// The base-class reference lets table pulses and plain trapezoids share one layout. The amplitude
// is optional: the callers ask for it on the readout lobes and print the phase and partition
// tables by their timing alone.
void timing(const char* caller, const char* name, const sGRAD_PULSE_BASE& g, bool critical, bool amplitude)
{
    // The mark points out the lobes of the axis that set the prephase time, which is where to look
    // when the minimum TE is too long.
    const char* mark = critical ? " *" : "";
    blockTrace(traceInfo, "%s %s.getRampUpTime()   = %6ld [us]%s\n", caller, name, g.getRampUpTime(), mark);
    blockTrace(traceInfo, "%s %s.getDuration()     = %6ld [us]%s\n", caller, name, g.getDuration(), mark);
    blockTrace(traceInfo, "%s %s.getRampDownTime() = %6ld [us]%s\n", caller, name, g.getRampDownTime(), mark);
    if (amplitude)
        blockTrace(traceInfo, "%s %s.getAmplitude()    = %11.6f[mT/m]%s\n", caller, name, g.getAmplitude(), mark);
}

} // namespace

// calculateTiming calls this before calculateInit, so the settings printed here have not been
// checked yet. It returns true on every path, and calculateTiming ignores the result.
bool SBBZEBKernel::printImports(MrProt* prot, SeqLim* lim, const char* caller)
{
    if (!dumps(*lim, dumpImported))
        return true;
    header(caller, "%s *                  Imported Parameter                                *\n");
    // The protocol's count is still unchecked at this point, and m_lNoOfContrasts may stem from an
    // earlier calculation. The clamp keeps the loops inside the arrays: with 16 entries and a
    // protocol of 20 echoes, 16 are printed.
    const long n = std::min(prot->contrasts, long{maxContrasts});
    if (m_adROAsymmetry)
        for (long i = 0; i < n; ++i)
            blockTrace(traceInfo, "%s m_adROAsymmetry[%1ld]        = %11.6f   ", caller, i, m_adROAsymmetry[i]);
    blockTrace(traceInfo, "%s m_FirstLineToMeasure      = %8ld \n", caller, m_FirstLineToMeasure);
    blockTrace(traceInfo, "%s m_lLastLineToMeasure      = %8ld \n", caller, m_lLastLineToMeasure);
    blockTrace(traceInfo, "%s m_lFirstPartToMeasure     = %8ld \n", caller, m_lFirstPartToMeasure);
    blockTrace(traceInfo, "%s m_lLastPartToMeasure      = %8ld \n", caller, m_lLastPartToMeasure);
    blockTrace(traceInfo,
               m_bBalancedGradMomentSliceSelect ? "%s m_bBalancedGradMomentSliceSelect = balanced \n"
                                                : "%s m_bBalancedGradMomentSliceSelect = not balanced \n",
               caller);
    switch (m_ReadOutGradType) {
    case Spoiler:
        blockTrace(traceInfo, "%s m_ReadOutGradType         = Spoiler \n", caller);
        break;
    case Constant:
        blockTrace(traceInfo, "%s m_ReadOutGradType         = Constant\n", caller);
        break;
    case Rewinder:
        blockTrace(traceInfo, "%s m_ReadOutGradType         = Rewinder\n", caller);
        break;
    case Symmetric_Rewinder:
        blockTrace(traceInfo, "%s m_ReadOutGradType         = Symmetric_Rewinder\n", caller);
        break;
    default:
        blockTrace(traceInfo, "%s: Unknown read out gradient type \n", caller);
    }
    // A missing pulse is recorded in the status but does not end the dump. The calculation stops a
    // little later, when calculateCheckSetting refuses the null pointer.
    if (m_pRF_Exc == nullptr)
        setNLSStatus(status::general, caller, "Invalid pointer detected");
    else
        blockTrace(traceInfo, "%s m_pRF_Exc->getDuration()  = %8ld \n", caller, m_pRF_Exc->getDuration());
    for (long i = 0; i < n; ++i)
        blockTrace(traceInfo, "%s MrProt->te()[%1ld]           = %8ld [us]\n", caller, i, prot->te()[i]);
    blockTrace(traceInfo, "%s MrProt->tr()[0]           = %8ld [us]\n", caller, prot->tr()[0]);
    blockTrace(traceInfo, "%s m_lTRFill                 = %8ld [us]\n", caller, m_lTRFill);
    blockTrace(traceInfo, frame, caller);
    return true;
}

// calculateTiming calls this after its last step that can fail, so calculateSelectWEPulse has set
// m_pRF_WE by then and it is dereferenced without a test.
void SBBZEBKernel::dumpIntermediate(SeqLim* lim)
{
    if (!dumps(*lim, dumpIntermediates))
        return;
    constexpr const char* caller = "SBBZEBKernel::calculateTiming";
    header(caller, "%s *                  Intermediate Results                              *\n");
    // The static proxy is built the first time this dump is really printed and is reused
    // afterwards.
    static const GPAProxy theGPA;
    // Amplitude times rise time per unit of amplitude gives the time of a ramp from zero to full
    // strength. For instance, 20 mT/m at 10 us per mT/m takes 200 us.
    const double switchTime_us = theGPA.getGradMaxAmpl(SEQ::GRAD_FAST) * theGPA.getGradMinRiseTime(SEQ::GRAD_FAST);
    blockTrace(traceInfo, "%s theGPA.getGradSwitchTime()    = %11.6f [us]\n\n", caller, switchTime_us);
    blockTrace(traceInfo, "%s m_pRF_WE->getGSData()->getlTimeToFirstFlatTop()  = %6ld [us]\n\n", caller,
               m_pRF_WE->getGSData().getlTimeToFirstFlatTop());
    blockTrace(traceInfo, "%s m_dFactorForPixelSizeRO         = %11.6f\n", caller, m_dFactorForPixelSizeRO);
    blockTrace(traceInfo, "%s m_dFactorForUpperPixelSizeRO    = %11.6f\n", caller, m_dFactorForUpperPixelSizeRO);
    blockTrace(traceInfo, "%s m_dFactorForPixelSizePE         = %11.6f\n", caller, m_dFactorForPixelSizePE);
    blockTrace(traceInfo, "%s m_dFactorForPixelSize3D         = %11.6f\n", caller, m_dFactorForPixelSize3D);
    blockTrace(traceInfo, "%s m_dFactorForSliceThickness      = %11.6f\n\n", caller, m_dFactorForSliceThickness);
    blockTrace(traceInfo, "%s m_lTEFromExcitation             = %6ld [us]\n", caller, m_lTEFromExcitation);
    blockTrace(traceInfo, frame, caller);
}

// The durations printed here are the final ones. calculatePrephaseTime and calculateRephaseTime
// may already have stretched the lobes, so they can be longer than the shortest timing the solvers
// found.
bool SBBZEBKernel::printResults(SeqLim* lim, const char* caller)
{
    if (!dumps(*lim, dumpExported))
        return true;
    header(caller, "%s *                  Exported Parameter                                *\n");
    blockTrace(traceInfo, "%s m_lExcitationAllTime      = %6ld [us]\n", caller, m_lExcitationAllTime);
    blockTrace(traceInfo, "%s m_lPrephaseTime           = %6ld [us]\n", caller, m_lPrephaseTime);
    blockTrace(traceInfo, "%s m_lRephaseTime            = %6ld [us]\n", caller, m_lRephaseTime);
    blockTrace(traceInfo, "%s m_lOverTime               = %6ld [us]\n", caller, m_lOverTime);
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        blockTrace(traceInfo, "%s m_alTEMin[%1ld]              = %6ld [us]\n", caller, i, m_alTEMin[i]);
    blockTrace(traceInfo, "%s m_lTRMin                  = %6ld [us]\n", caller, m_lTRMin);
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        blockTrace(traceInfo, "%s m_alTEFill[%1ld]             = %6ld [us]\n", caller, i, m_alTEFill[i]);
    blockTrace(traceInfo, "%s m_lStartTimeWakeUp        = %6ld [us]\n", caller, m_lStartTimeWakeUp);
    if (m_pRF_WE == nullptr) {
        blockTrace(traceInfo, "%s Invalid pointer detected", caller);
    } else {
        blockTrace(traceInfo, "%s m_pRF_WE->getGSData().getdFirstAmplitude()   = %11.6f[mT/m]\n", caller,
                   m_pRF_WE->getGSData().getdFirstAmplitude());
        blockTrace(traceInfo, "%s m_pRF_WE->getGSData().getdRequiredRefocusingMoment() = %11.6f[mT/m]\n\n", caller,
                   m_pRF_WE->getGSData().getdRequiredRefocusingMoment());
    }
    blockTrace(traceInfo, "%s m_lPrephaseFillTimeSlice  = %6ld [us]\n", caller, m_lPrephaseFillTimeSlice);
    timing(caller, "m_sTB_3DR", m_sTB_3DR, false, false);
    blockTrace(traceInfo, "%s m_dMomentum_TB_3DR        = %11.6f[mT/m*us]\n", caller, m_dMomentum_TB_3DR);
    blockTrace(traceInfo, "%s m_lPrephaseFillTimePhase  = %6ld [us]\n", caller, m_lPrephaseFillTimePhase);
    // calculatePrephaseTime codes the critical axis as 0 for phase, 1 for read and 2 for slice.
    // With code 2 none of the lobes printed here gets a mark.
    timing(caller, "m_sTB_PE", m_sTB_PE, m_eCriticalPrephaseAxis == 0, false);
    timing(caller, "m_sTB_PER", m_sTB_PER, false, false);
    blockTrace(traceInfo, "%s m_lPrephaseFillTimeRead   = %6ld [us]\n", caller, m_lPrephaseFillTimeRead);
    timing(caller, "m_sP_ROP", m_sP_ROP, m_eCriticalPrephaseAxis == 1, true);
    // The flow compensation lobe shares the prephaser's mark because both are summed into the time
    // of the read axis.
    timing(caller, "m_sP_ROP_FC", m_sP_ROP_FC, m_eCriticalPrephaseAxis == 1, true);
    timing(caller, "m_sP_ROD", m_sP_ROD, false, true);
    blockTrace(traceInfo, frame, caller);
    return true;
}
