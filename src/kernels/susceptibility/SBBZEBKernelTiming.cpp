// The timing calculation of the susceptibility-weighted kernel: from the protocol and the settings to the minimum TE
// of every echo, the TE fills, the minimum TR and the start of every readout.

#include "src/kernels/susceptibility/KernelTimingHelpers.h"
#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/EncodingCounts.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace susceptibility_timing;

constexpr const char* timingName = "SBBZEBKernel::calculateTiming";

constexpr unsigned long dumpRunning = 0x80001;
constexpr unsigned long dumpFinished = 0x80002;

// Roles of the kernel's gradient-performance table.
constexpr long roleSlice = 0;
constexpr long roleExcitation = 1;
constexpr long rolePhase = 2;
constexpr long rolePartition = 3;
constexpr long roleReadPrephaser = 4;
constexpr long roleReadDephaser = 6;

// Minimum gap at the kernel's end: 6 dwell times + 20 us, at least 50 us.
constexpr double endGapPerDwell_ns = 0.006;
constexpr double endGapOffset_us = 20.0;
constexpr double endGapMinimum_us = 50.0;

// The binomial sub-pulses that modes 1 and 2 register.
struct SubPulseShape
{
    long duration_us;
    double bandwidthTime;
    long samples;
    double thicknessFactor;
};
// Bandwidth follows from product over duration: 10.16 over 2000 us is 5.08 kHz, and 6.0 over 600
// us is 10 kHz. Changing a duration alone therefore changes the bandwidth as well.
constexpr SubPulseShape mediumSubPulses = {2000, 10.16, 500, 0.8};
constexpr SubPulseShape ninetySubPulses = {600, 6.0, 300, 1.0};

// A single gradient event gets the limits of the one mode in use, whereas the overload for blocks
// below hands over several modes at once.
void setPerformance(sGRAD_PULSE_BASE& event, const SeqBuildBlock& owner, SEQ::Gradients mode, long role)
{
    event.setMinRiseTime(owner.getMinRiseTime(mode, role));
    event.setMaxMagnitude(owner.getMaxMagnitude(mode, role));
}

// The three plain modes of one of the owner's roles, handed to a block as its role `target`, and with `withGSWD` the
// GSWD mode too.
enum class GSWD : bool
{
    without,
    with,
};
void setPerformance(SeqBuildBlock& block, const SeqBuildBlock& owner, long role, long target, GSWD withGSWD)
{
    block.setMinRiseTimes(owner.getMinRiseTime(SEQ::GRAD_FAST, role), owner.getMinRiseTime(SEQ::GRAD_NORMAL, role),
                          owner.getMinRiseTime(SEQ::GRAD_WHISPER, role), target);
    block.setMaxMagnitudes(owner.getMaxMagnitude(SEQ::GRAD_FAST, role), owner.getMaxMagnitude(SEQ::GRAD_NORMAL, role),
                           owner.getMaxMagnitude(SEQ::GRAD_WHISPER, role), target);
    if (withGSWD == GSWD::without)
        return;
    block.setMinRiseTimeGSWD(owner.getMinRiseTime(SEQ::GRAD_FAST_GSWD_RISETIME, role), target);
    block.setMaxMagnitudeGSWD(owner.getMaxMagnitude(SEQ::GRAD_FAST_GSWD_RISETIME, role), target);
}

} // namespace

bool SBBZEBKernel::dumps(const SeqLim& lim, unsigned long mask) const
{
    // Both bits of the mask have to be set, so the test compares with the mask instead of with
    // zero. During a binary search the calculation is repeated for trial protocols, and the dumps
    // stay silent.
    return (lim.getDebugMaskRegistry() & mask) == mask && !lim.isContextPrepForBinarySearch();
}

// Returning false lets a step record its error and leave in one statement.
bool SBBZEBKernel::fail(const char* operation, const char* text, Status s)
{
    setNLSStatus(s, operation, text);
    return false;
}

// In a binary search a refusal is an expected answer, so the status is set without the text.
// Outside a search the operation and the reason are reported too.
bool SBBZEBKernel::failQuiet(const SeqLim& lim, const char* operation, const char* text, Status s)
{
    if (lim.isContextPrepForBinarySearch())
        setNLSStatus(s);
    else
        setNLSStatus(s, operation, text);
    return false;
}

// Compensation on one axis is enough to change the treatment of all three in
// calculatePrephaseTime: none of them is stretched, and the gaps become fill times.
bool SBBZEBKernel::flowCompensated() const
{
    return m_bFlowCompRead || m_bFlowCompPhase || m_bFlowCompSliceSelection || m_bFlowCompPartitionEncode;
}

bool SBBZEBKernel::phaseStabilisation(const MrProt& prot) const
{
    return prot.phaseStabilisation;
}

// The sum is signed, so a negative fill shortens it: 1500 and -200 us give 1300 us.
long SBBZEBKernel::fillSum() const
{
    long sum = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        sum += m_alTEFill[i];
    return sum;
}

// The steps pass their results on through members, so their order is part of the calculation. The
// first step that fails ends it, and m_bKernelCalculated, cleared in calculateInit, becomes true
// only when the end is reached.
bool SBBZEBKernel::calculateTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if (dumps(*lim, dumpRunning))
        blockTrace(traceInfo, "%s running\n", timingName);
    printImports(prot, lim, timingName);
    if (!calculateInit(prot, lim, expo) || !calculateCheckSetting(prot, lim))
        return false;
    KernelCalculationLimits* limits = getPointerToCalculationLimits();
    // Without calculation limits the factors keep the values they already have. The partition
    // factor is likewise left alone for a protocol that is not 3D.
    if (limits != nullptr) {
        m_dFactorForPixelSizeRO = limits->getFactorForPixelSizeRO(prot);
        m_dFactorForUpperPixelSizeRO = limits->getFactorForUpperPixelSizeRO(prot);
        m_dFactorForPixelSizePE = limits->getFactorForPixelSizePE(prot);
        if (prot->is3D())
            m_dFactorForPixelSize3D = limits->getFactorForPixelSize3D(prot);
        m_dFactorForSliceThickness = limits->getFactorForSliceThickness(prot);
    }
    // The pulse is selected first because updateGradPerf writes limits into it, and the solvers
    // need those limits. The prephaser needs the prepared first readout, the slice tables need the
    // prepared pulse, and the prephase time needs the lobes of all three axes.
    if (!calculateSelectWEPulse(prot, lim, expo) ||
        !updateGradPerf(static_cast<SEQ::Gradients>(prot->gradSpec().mode)) || !calculatePrepRO(prot, lim, expo) ||
        !calculateROP(prot, lim) || !calculatePrepWEPulse(prot, lim, expo) ||
        !calculate3DGradientTables(prot, lim, expo) || !calculatePEGradientTables(prot, lim, expo) ||
        !calculatePrephaseTime(prot, lim, expo))
        return false;
    if (phaseStabilisation(*prot) && !setUpPhaseStabScan(prot, lim, expo))
        return false;
    // The stabilisation block refuses, for example, a field of view too small for its readout: that ends the
    // calculation as any other failing step does.
    if (!m_PhaseStabScan.prep(prot, lim, expo)) {
        setNLSStatus(m_PhaseStabScan.getNLSStatus());
        return false;
    }
    // The dephaser comes first, since the last readout borrows its ramp. Rephasing then fixes the
    // lobe lengths for the over time, and the echo fills must exist before the minimum TR and the
    // readout starts are summed.
    if (!calculateROD(prot) || !calculateRORampDownTime(prot, lim, expo) || !calculateRephaseTime(prot) ||
        !calculateOverTime(prot, lim) || !calculateAddOn(prot, lim, expo) || !calculateTEMin(prot) ||
        !calculateTEFill(prot) || !calculateTRMin(prot) || !calculateROStartTime(prot, lim, expo))
        return false;
    // The wake-up may not start later than the end of the shortest TR, so an earlier, larger value
    // is cut down to it.
    m_lStartTimeWakeUp = std::min(m_lStartTimeWakeUp, m_lTRMin);
    // When the check is switched off, a negative fill does not stop the calculation and goes into
    // the sums as it is.
    if (m_bPerformNegativeTEFillCheck && !checkNegativeTEFill(prot, lim))
        return false;
    dumpIntermediate(lim);
    printResults(lim, timingName);
    m_bKernelCalculated = true;
    if (dumps(*lim, dumpFinished))
        blockTrace(traceInfo, "%s finished\n", timingName);
    return true;
}

// This must follow calculatePrepRO, as the scan takes over the last readout's ramp, outgoing
// moment and polarity, and must precede the scan's own preparation.
bool SBBZEBKernel::setUpPhaseStabScan(MrProt* prot, SeqLim*, SeqExpo*)
{
    SeqBuildBlockReadOut& last = lastReadOut();
    m_PhaseStabScan.setlLastKernelRORampDownTimeInsideSBB(last.getlRampDownTime());
    m_PhaseStabScan.setps_First_Kernel_ADC(&ADC(0));
    m_PhaseStabScan.setdFactorForPixelSizeRO(m_dFactorForPixelSizeRO);
    m_PhaseStabScan.setlTimeOfLastKernelADCInSBB(0);
    m_PhaseStabScan.setdROMomentBeforePhaseStabADC(last.getdROMomentOut());
    const long polarity = m_pReadOut[prot->contrasts - 1].geteROPolarity();
    m_PhaseStabScan.setePolarity(polarity == -1  ? LocalSeqBuildBlockPhaseStabScan::negative
                                 : polarity == 1 ? LocalSeqBuildBlockPhaseStabScan::positive
                                                 : LocalSeqBuildBlockPhaseStabScan::fromContrasts);
    switch (m_ReadOutGradType) {
    case Spoiler: {
        // The shared ramp has to suit both gradients, so the longer of the two full-scale ramps
        // wins. At 24 mT/m and 5 us per mT/m against 20 mT/m and 8 us per mT/m, 160 us beats 120
        // us. calculateROD later reads the scan's ramp back as the dephaser's ramp-up.
        const double ramp = std::max(m_sP_ROD.getMaxMagnitude() * m_sP_ROD.getMinRiseTime(),
                                     m_PhaseStabScan.getROMaxMagnitude() * m_PhaseStabScan.getROMinRiseTime());
        m_PhaseStabScan.setRORampDownTime(RoundUpGRT(truncate(ramp)));
        break;
    }
    case Constant:
    case Rewinder:
    case Symmetric_Rewinder:
        break;
    default:
        return fail(timingName, "Unknown read out gradient type.");
    }
    m_PhaseStabScan.setLastRampDownOutsideSBB(true);
    return true;
}

bool SBBZEBKernel::checkNegativeTEFill(MrProt* prot, SeqLim* lim)
{
    bool negative = false;
    long sum = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        // The comparison is the same as asking whether the fill is below zero. With minima of 4500
        // and 7500 us and TEs of 5000 and 7800 us, the first fill is 500 us and the second echo
        // fails, as 7800 is less than 8000. The loop runs on after a failure so that
        // m_abNegativeTE is filled in for the other echoes too.
        m_abNegativeTE[i] = prot->te()[i] < m_alTEMin[i] + sum;
        negative = negative || m_abNegativeTE[i];
        sum += m_alTEFill[i];
    }
    if (!negative)
        return true;
    if (lim->isContextPrepForBinarySearch() || m_bSuppressTraces)
        setNLSStatus(status::negativeTEFill);
    else
        setNLSStatus(status::negativeTEFill, timingName, "Negative TE fill time");
    return false;
}

bool SBBZEBKernel::calculateInit(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // Clearing the flag before the first test ensures that a calculation that fails does not leave
    // the kernel marked as calculated.
    m_bKernelCalculated = false;
    // The count first: every array below holds 16 entries, and a protocol without echoes has no last one.
    if (prot->contrasts > maxContrasts || prot->contrasts < 1) {
        if (lim->isContextPrepForBinarySearch())
            setNLSStatus(status::general);
        else
            setNLSStatus(status::general, "", "Maximum number of contrasts exceeded. \n");
        return false;
    }
    const long lastDwell = prot->rxSpec().effDwellTime(static_cast<int>(prot->contrasts - 1));
    // The last echo's dwell time decides the gap. A dwell of 2000 ns gives 12 + 20 = 32 us and is
    // raised to 50 us; 10000 ns gives 80 us.
    m_lMinEndGap = truncate(std::max(endGapPerDwell_ns * double(lastDwell) + endGapOffset_us, endGapMinimum_us));
    m_lNoOfContrasts = prot->contrasts;
    m_lReadOutTime = 0;
    // Without allocated readouts there is nothing to reset. calculateCheckSetting, which runs
    // next, turns that state into an error.
    if (m_bMemoryAllocated)
        for (long i = 0; i < m_lNoOfContrasts; ++i)
            m_pReadOut[i].init(prot, lim, expo);
    return true;
}

// The first refusal found is the one reported. The memory test stands at the head of the chain so
// that the settings are not examined further without it. A slice spoiler is refused for a balanced
// scheme, which leaves no moment over, and without the rewinder, the lobe that would carry it.
bool SBBZEBKernel::calculateCheckSetting(MrProt* prot, SeqLim* lim)
{
    if (const char* countRefusal = encoding_counts::refusal(*prot))
        return failQuiet(*lim, "SBBZEBKernel::calculateCheckSetting", countRefusal);
    const char* refusal = nullptr;
    if (!m_bMemoryAllocated)
        refusal = "Can't allocate dynamic memory in SBBZEBKernel\n";
    else if (m_pRF_Exc == nullptr)
        refusal = "No valid rf-pulse defined.\n";
    else if (m_bBalancedGradMomentSliceSelect && m_dRelSSDephasingMoment != 0.0)
        refusal = "Slice select axis: No spoiler possible in case of a balanced gradient scheme. \n";
    else if (!m_bUsePERewinder && m_dRelSSDephasingMoment != 0.0)
        refusal = "Slice select axis: No spoiler possible if gradient pulse has been switched off.\n";
    else if (m_ReadOutGradType == Symmetric_Rewinder && m_adROAsymmetry[0] != 0.5)
        refusal = "Error: No symmetric ADC timing.\n";
    else if (prot->contrasts > maxContrasts)
        refusal = "Number of contrasts to large\n";
    if (refusal == nullptr)
        return true;
    return fail("SBBZEBKernel::calculateCheckSetting", refusal);
}

// The second sub-pulse takes its settings from the first after that one has been registered, which
// keeps the pair identical. Both objects are shared by the two modes that register sub-pulses, so
// the values of the mode selected last are the ones they hold.
bool SBBZEBKernel::registerSubPulses(LocalSeqBuildBlockBinomialPulses& block, long duration, double product,
                                     long samples, double thicknessFactor, const MrProt& prot, const char* failureText)
{
    m_sSRF_WE0.setDuration(duration);
    m_sSRF_WE0.setBandwidthTimeProduct(product);
    m_sSRF_WE0.setSamples(samples);
    m_sSRF_WE0.setInitialPhase(0.0);
    m_sSRF_WE0.setThickness(thicknessFactor * prot.sliceGroup().thickness);
    if (block.registerBinomialRFPulse(0, &m_sSRF_WE0)) {
        m_sSRF_WE1.setDuration(m_sSRF_WE0.getDuration());
        m_sSRF_WE1.setBandwidthTimeProduct(m_sSRF_WE0.getBandwidthTimeProduct());
        m_sSRF_WE1.setSamples(m_sSRF_WE0.getSamples());
        m_sSRF_WE1.setInitialPhase(m_sSRF_WE0.getInitialPhase());
        m_sSRF_WE1.setThickness(m_sSRF_WE0.getThickness());
        if (block.registerBinomialRFPulse(1, &m_sSRF_WE1))
            return true;
    }
    return fail("SBBZEBKernel::calculateSelectWEPulse", failureText);
}

// m_pRF_WE only points at one of the kernel's own pulse members and owns nothing. Where sub-pulses
// are registered, it is moved after they have been accepted, so on failure it still points at the
// earlier choice.
bool SBBZEBKernel::calculateSelectWEPulse(MrProt* prot, SeqLim*, SeqExpo*)
{
    switch (m_eWEMode) {
    case WE11_45:
        m_pRF_WE = &m_RF_WE11_45;
        return true;
    case WE11_medium:
        if (prot->txSpec().excitation == SEQ::EXCITATION_SLICE_SELECTIVE) {
            if (!registerSubPulses(m_RF_WE11_medium, mediumSubPulses.duration_us, mediumSubPulses.bandwidthTime,
                                   mediumSubPulses.samples, mediumSubPulses.thicknessFactor, *prot,
                                   "m_RF_WE11_medium.registerBinomialRFPulse failed."))
                return false;
        } else {
            // Sub-pulses registered by an earlier slice-selective calculation would otherwise stay
            // in the block.
            m_RF_WE11_medium.unregisterBinomialRFPulses();
        }
        m_pRF_WE = &m_RF_WE11_medium;
        return true;
    case WE11_90:
        if (!registerSubPulses(m_RF_WE11_90, ninetySubPulses.duration_us, ninetySubPulses.bandwidthTime,
                               ninetySubPulses.samples, ninetySubPulses.thicknessFactor, *prot,
                               "m_RF_WE11_90.registerBinomialRFPulse failed."))
            return false;
        m_pRF_WE = &m_RF_WE11_90;
        return true;
    case WE11_180:
        m_pRF_WE = &m_RF_WE11_180;
        return true;
    case WE121_90:
        m_pRF_WE = &m_RF_WE121_90;
        return true;
    case WE121_180:
        m_pRF_WE = &m_RF_WE121_180;
        return true;
    }
    return fail("SBBZEBKernel::calculateSelectWEPulse", "Unknown water excitation mode.");
}

// The limits have to be in place before a lobe is sized, because the solvers read rise time and
// magnitude from the lobes themselves. Encoding and rewinding lobes of an axis get the same role,
// which is what allows calculatePEGradientTables to copy a timing.
bool SBBZEBKernel::updateGradPerf(SEQ::Gradients mode)
{
    if (m_pRF_WE == nullptr)
        return fail("SBBZEBKernel::updateGradPerf", "m_pRF_WE == NULL");
    setPerformance(*m_pRF_WE, *this, roleSlice, 0, GSWD::with);
    setPerformance(*m_pRF_WE, *this, roleExcitation, 1, GSWD::with);
    setPerformance(m_sP_3D, *this, mode, roleSlice);
    setPerformance(m_sP_3D_FC, *this, mode, roleSlice);
    setPerformance(m_PE_FC, *this, rolePhase, 0, GSWD::with);
    setPerformance(m_sTB_PE, *this, mode, rolePhase);
    setPerformance(m_sTB_PER, *this, mode, rolePhase);
    setPerformance(m_TB_3D, *this, rolePartition, 0, GSWD::without);
    setPerformance(m_sTB_3DR, *this, mode, rolePartition);
    setPerformance(m_sP_ROP, *this, mode, roleReadPrephaser);
    setPerformance(m_sP_ROP_FC, *this, mode, roleReadPrephaser);
    setPerformance(m_sP_ROD, *this, mode, roleReadDephaser);
    return true;
}

bool SBBZEBKernel::calculatePrepWEPulse(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    constexpr const char* name = "SBBZEBKernel::calculatePrepWEPulse";
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr)
        return fail(name, noPulse);
    m_pRF_WE->setUseWEOffsetFrequency(m_bUseWEOffsetFrequency, m_dWEOffsetFrequency);
    m_pRF_WE->setBandwidthTimeProduct(m_dWEBandwidthTimeProduct);
    m_pRF_WE->setNonSelectiveWERFDuration(m_pRF_Exc->getDuration());
    // The pulse's final ramp-down is left to run during the prephasing, where
    // calculatePrephaseTime counts it on the slice axis.
    m_pRF_WE->setLastRampDownOutsideSBB(true);
    m_pRF_WE->setUseOwnEventBlock(false);
    m_pRF_WE->setThickness(m_pRF_Exc->getThickness());
    // The calls build on one another, and the chain stops at the first that fails. The name of
    // that call goes into the status, together with the pulse's own code.
    const char* failed = nullptr;
    if (m_pRF_WE->setPointerToCalculationLimits(getPointerToCalculationLimits()) == 0)
        failed = "m_pRF_WE->setPointerToCalculationLimits";
    else if (!m_pRF_WE->setExcitationRFPulse(m_pRF_Exc, prot, expo))
        failed = "m_pRF_WE->setExcitationRFPulse";
    else if (!m_pRF_WE->prep(prot, lim, expo))
        failed = "m_pRF_WE->prep";
    if (failed != nullptr) {
        setNLSStatus(m_pRF_WE->getNLSStatus(), failed, "");
        return false;
    }
    // The lead time precedes the pulse and counts towards the TR and the readout starts. The echo
    // times use the pulse's TE contribution instead, since they are not measured from the kernel's
    // start.
    m_lExcitationAllTime = m_pRF_WE->getDurationPerRequest() + m_pRF_WE->getRequiredLeadTime();
    m_lTEFromExcitation = m_pRF_WE->getTEContribution();
    return true;
}
