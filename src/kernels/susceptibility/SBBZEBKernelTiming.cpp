// The timing calculation of the susceptibility-weighted kernel: from the protocol and the settings to the minimum TE
// of every echo, the TE fills, the minimum TR and the start of every readout.

#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/blocks/BlockTrace.h"
#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* timingName = "SBBZEBKernel::calculateTiming";
constexpr const char* tablesName3D = "SBBZEBKernel::calculate3DGradientTables";
constexpr const char* tablesNamePE = "SBBZEBKernel::calculatePEGradientTables";
constexpr const char* noPulse = "m_pRF_WE == NULL or m_pRF_Exc == NULL \n";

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
constexpr SubPulseShape mediumSubPulses = {2000, 10.16, 500, 0.8};
constexpr SubPulseShape ninetySubPulses = {600, 6.0, 300, 1.0};

long truncate(double v)
{
    return static_cast<long>(v);
}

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

void zero(sGRAD_PULSE_BASE& event)
{
    event.setRampUpTime(0);
    event.setDuration(0);
    event.setRampDownTime(0);
    event.setAmplitude(0.0);
}

} // namespace

bool SBBZEBKernel::dumps(const SeqLim& lim, unsigned long mask) const
{
    return (lim.getDebugMaskRegistry() & mask) == mask && !lim.isContextPrepForBinarySearch();
}

bool SBBZEBKernel::fail(const char* operation, const char* text, Status s)
{
    setNLSStatus(s, operation, text);
    return false;
}

bool SBBZEBKernel::failQuiet(const SeqLim& lim, const char* operation, const char* text, Status s)
{
    if (lim.isContextPrepForBinarySearch())
        setNLSStatus(s);
    else
        setNLSStatus(s, operation, text);
    return false;
}

bool SBBZEBKernel::flowCompensated() const
{
    return m_bFlowCompRead || m_bFlowCompPhase || m_bFlowCompSliceSelection || m_bFlowCompPartitionEncode;
}

bool SBBZEBKernel::phaseStabilisation(const MrProt& prot) const
{
    return prot.phaseStabilisation;
}

long SBBZEBKernel::fillSum() const
{
    long sum = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        sum += m_alTEFill[i];
    return sum;
}

bool SBBZEBKernel::calculateTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if (dumps(*lim, dumpRunning))
        blockTrace(traceInfo, "%s running\n", timingName);
    printImports(prot, lim, timingName);
    if (!calculateInit(prot, lim, expo) || !calculateCheckSetting(prot, lim))
        return false;
    KernelCalculationLimits* limits = getPointerToCalculationLimits();
    if (limits != nullptr) {
        m_dFactorForPixelSizeRO = limits->getFactorForPixelSizeRO(prot);
        m_dFactorForUpperPixelSizeRO = limits->getFactorForUpperPixelSizeRO(prot);
        m_dFactorForPixelSizePE = limits->getFactorForPixelSizePE(prot);
        if (prot->is3D())
            m_dFactorForPixelSize3D = limits->getFactorForPixelSize3D(prot);
        m_dFactorForSliceThickness = limits->getFactorForSliceThickness(prot);
    }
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
    if (!calculateROD(prot) || !calculateRORampDownTime(prot, lim, expo) || !calculateRephaseTime(prot) ||
        !calculateOverTime(prot, lim) || !calculateAddOn(prot, lim, expo) || !calculateTEMin(prot) ||
        !calculateTEFill(prot) || !calculateTRMin(prot) || !calculateROStartTime(prot, lim, expo))
        return false;
    m_lStartTimeWakeUp = std::min(m_lStartTimeWakeUp, m_lTRMin);
    if (m_bPerformNegativeTEFillCheck && !checkNegativeTEFill(prot, lim))
        return false;
    dumpIntermediate(lim);
    printResults(lim, timingName);
    m_bKernelCalculated = true;
    if (dumps(*lim, dumpFinished))
        blockTrace(traceInfo, "%s finished\n", timingName);
    return true;
}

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
    m_lMinEndGap = truncate(std::max(endGapPerDwell_ns * double(lastDwell) + endGapOffset_us, endGapMinimum_us));
    m_lNoOfContrasts = prot->contrasts;
    m_lReadOutTime = 0;
    if (m_bMemoryAllocated)
        for (long i = 0; i < m_lNoOfContrasts; ++i)
            m_pReadOut[i].init(prot, lim, expo);
    return true;
}

bool SBBZEBKernel::calculateCheckSetting(MrProt* prot, SeqLim*)
{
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

bool SBBZEBKernel::calculatePrepRO(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const long n = m_lNoOfContrasts;
    for (long i = 0; i < n; ++i) {
        SeqBuildBlockReadOut& r = m_pReadOut[i];
        r.setlContrast(i);
        if (m_eReadOutPolarity == Alternating)
            r.seteROPolarity(i == 0 || m_pReadOut[i - 1].geteROPolarity() == SeqBuildBlockReadOut::negative
                                 ? SeqBuildBlockReadOut::positive
                                 : SeqBuildBlockReadOut::negative);
        else if (m_eReadOutPolarity == Positive)
            r.seteROPolarity(SeqBuildBlockReadOut::positive);
        else
            return fail("", "Unkown readout polarity.");
        r.setbRampUpInSBB(i > 0);
        r.setbRampDownInSBB(i < n - 1);
        if (m_ReadOutGradType == Symmetric_Rewinder)
            r.setbSymmetricTiming(true);
        r.setdReadOutAsym(m_adROAsymmetry[i]);
        r.setPointerToCalculationLimits(getPointerToCalculationLimits());
        if (i > 0) {
            SeqBuildBlockReadOut& previous = m_pReadOut[i - 1];
            r.setdROMomentIn(previous.getdROMomentOut());
            r.setlTimeBetweenADCsPreviousRO(previous.getlTimeAfterADC());
        }
        if (!r.prep(prot, lim, expo)) {
            if (lim->getSeqBuffContext().word() != 0 && lim->isContextPrepForBinarySearch())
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
    if (!m_bFlowCompRead) {
        zero(m_sP_ROP_FC);
        m_dMomentumROP = -first.getdROMomentToKSpaceCenter();
        m_sP_ROP.prepSymmetricTOTShortestTime(m_dMomentumROP * m_dFactorForPixelSizeRO);
        m_sP_ROP.prepMomentumTOT(m_dMomentumROP);
        return true;
    }
    sGRAD_PULSE_TRAP readout;
    readout.setMaxMagnitude(first.getdROMaxMagnitude());
    readout.setRampUpTime(first.getlRampUpTime());
    readout.setAmplitude(first.getdROAmplitude());
    readout.setDuration(first.getlRampUpTime() + first.getlROFlatToEcho());
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    const Status s =
        fSUCalcShortestFlowComp(nucleus, 0.0, &readout, 1.0, m_dFactorForPixelSizeRO, &m_sP_ROP_FC, &m_sP_ROP);
    // The call answers with a status word: a failure severity fails as well as none at all.
    if (s == 0 || status::isFailure(s))
        return failQuiet(*lim, "SBBZEBKernel::calculateROP",
                         "Error in calculation of flow compensation (read out). \n");
    m_dMomentumROP = m_sP_ROP.getMomentumTOT();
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
    m_pRF_WE->setLastRampDownOutsideSBB(true);
    m_pRF_WE->setUseOwnEventBlock(false);
    m_pRF_WE->setThickness(m_pRF_Exc->getThickness());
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
    m_lExcitationAllTime = m_pRF_WE->getDurationPerRequest() + m_pRF_WE->getRequiredLeadTime();
    m_lTEFromExcitation = m_pRF_WE->getTEContribution();
    return true;
}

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
            offset = m_dMomentumSliceSelect;
        }
    }
    m_TB_3D.seteGradientAxis(SBBPhaseEncode::partitions);
    m_TB_3D.seteTableDirction(SEQ::DIR_ASCENDING);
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
    if (!m_bUsePERewinder) {
        zero(m_sTB_3DR);
        return true;
    }
    m_dMomentum_TB_3DR = m_bBalancedGradMomentSliceSelect
                             ? m_dFactorForSliceThickness * m_dMomentumSliceSelect
                             : -m_dRelSSDephasingMoment * m_dFactorForSliceThickness * m_dMomentumSliceSelect;
    long ramp = 0;
    long duration = 0;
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
    if (m_bUsePERewinder) {
        m_sTB_PER.setRampUpTime(ramp);
        m_sTB_PER.setDuration(duration);
        m_sTB_PER.setRampDownTime(ramp);
    } else {
        zero(m_sTB_PER);
    }
    return true;
}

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
    m_eCriticalPrephaseAxis = A == T ? 2 : B == T ? 0 : 1;
    m_lPrephaseTime = RoundUpGRT(T);
    m_lPrephaseFillTimeSlice = 0;
    m_lPrephaseFillTimePhase = 0;
    m_lPrephaseFillTimeRead = 0;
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
    if (!F)
        m_sP_ROP.setAmplitude(m_dMomentumROP / double(m_sP_ROP.getDuration()));
    return true;
}

bool SBBZEBKernel::calculateROD(MrProt* prot)
{
    SeqBuildBlockReadOut& last = lastReadOut();
    const bool stab = phaseStabilisation(*prot);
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
            up = RoundUpGRT(truncate(std::fabs(a - first) * rise));
        }
        m_sP_ROD.setRampUpTime(up);
        m_sP_ROD.setDuration(up + RoundUpGRT(truncate(std::fabs(dephasing / a))));
        m_sP_ROD.setRampDownTime(RoundUpGRT(truncate(std::fabs(a) * rise)));
        m_sP_ROD.setAmplitude(a);
        return true;
    }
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
    case Rewinder: {
        const double m = last.getdROMomentOut();
        m_sP_ROD.prepSymmetricTOTShortestTime(-m * m_dFactorForPixelSizeRO);
        m_sP_ROD.prepMomentumTOT(-m);
        return true;
    }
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
    const long Q =
        m_sTB_3DR.getTotalTime() + (m_ReadOutGradType == Symmetric_Rewinder ? m_pRF_WE->getRampTimeOutsideSBB() : 0);
    const long D = m_sP_ROD.getTotalTime() + (rewinding ? lastReadOut().getlRampDownTime() : 0);
    long T = std::max(P, Q);
    if (!stab)
        T = std::max(T, D);
    m_lRephaseTime = RoundUpGRT(T);
    if (Q < T && m_sTB_3DR.getRampDownTime() != 0)
        m_sTB_3DR.setDuration(m_sTB_3DR.getDuration() + T - Q);
    if (P < T && m_sTB_PER.getRampDownTime() != 0)
        m_sTB_PER.setDuration(m_sTB_PER.getDuration() + T - P);
    if (!stab && D < T) {
        if (m_ReadOutGradType == Spoiler || m_ReadOutGradType == Rewinder) {
            const long o = truncate(double(m_sP_ROD.getRampDownTime() + m_sP_ROD.getRampUpTime()) * 0.5 +
                                    double(m_sP_ROD.getDuration() - m_sP_ROD.getRampUpTime()));
            m_sP_ROD.setAmplitude(m_sP_ROD.getAmplitude() * double(o) / double(T + o - D));
        }
        m_sP_ROD.setDuration(m_sP_ROD.getDuration() + T - D);
    }
    return true;
}

bool SBBZEBKernel::calculateOverTime(MrProt* prot, SeqLim*)
{
    if (m_pRF_WE == nullptr)
        return fail("SBBZEBKernel::calculateOverTime", noPulse);
    const long E = m_pRF_WE->getGSData().getlTimeToFirstFlatTop() + m_pRF_WE->getRequiredLeadTime();
    const long G = m_lMinEndGap - E >= 1 ? RoundUpGRT(m_lMinEndGap - E) : 0;
    const auto cap = [E](long r) { return r < E ? r : E; };
    if (!m_bRampsOutsideOfEventBlock) {
        m_lOverTime = 0;
        return true;
    }
    if (phaseStabilisation(*prot)) {
        m_lOverTime = cap(m_sP_ROD.getRampDownTime());
        const long W = m_sP_ROD.getTotalTime();
        if (W - m_lOverTime < G)
            m_lOverTime = W - G;
        return true;
    }
    const long d3 = m_sTB_3DR.getDuration();
    const long dP = m_sTB_PER.getDuration();
    const bool rewinding = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    if (dP < d3) {
        const long dD = m_sP_ROD.getDuration() + (rewinding ? lastReadOut().getlRampDownTime() : 0);
        m_lOverTime = dD < d3 ? cap(m_sTB_3DR.getRampDownTime()) : cap(m_sP_ROD.getRampDownTime());
    } else {
        m_lOverTime = m_sP_ROD.getDuration() < dP ? cap(m_sTB_PER.getRampDownTime()) : cap(m_sP_ROD.getRampDownTime());
    }
    if (m_lRephaseTime - m_lOverTime < G)
        m_lOverTime = m_lRephaseTime - G;
    return true;
}

bool SBBZEBKernel::calculateAddOn(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

bool SBBZEBKernel::calculateTEMin(MrProt*)
{
    long t = m_lPrephaseTime + m_lTEFromExcitation;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        m_alTEMin[i] = RoundUpGRT(t + m_pReadOut[i].getlTimeToEcho());
        t += m_pReadOut[i].getDurationPerRequest();
    }
    return true;
}

bool SBBZEBKernel::calculateTEFill(MrProt* prot)
{
    long sum = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        m_alTEFill[i] = prot->te()[i] - m_alTEMin[i] - sum;
        sum += m_alTEFill[i];
    }
    return true;
}

bool SBBZEBKernel::calculateTRMin(MrProt* prot)
{
    long fills = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        fills += m_bAvoidAcousticResonances ? std::max(0L, m_alTEFill[i]) : m_alTEFill[i];
    m_lTRMin = m_lExcitationAllTime + m_lPrephaseTime + m_lReadOutTime + m_lRephaseTime - m_lOverTime + fills;
    if (phaseStabilisation(*prot))
        m_lTRMin += m_sP_ROD.getTotalTime() + m_PhaseStabScan.getDurationPerRequest();
    if (m_bAvoidAcousticResonances)
        m_lTRFill = std::max(0L, getAllowedTR_us(m_lTRMin) - m_lTRMin);
    return true;
}

bool SBBZEBKernel::calculateROStartTime(MrProt*, SeqLim*, SeqExpo*)
{
    long t = m_lExcitationAllTime + m_lPrephaseTime;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        t += m_alTEFill[i];
        m_pReadOut[i].setlStartTime(t);
        t += m_pReadOut[i].getDurationPerRequest();
    }
    return true;
}

bool SBBZEBKernel::initForbiddenTRHandling(long* source, long harmonics)
{
    if constexpr (!build::isHost)
        return true;
    return m_ForbiddenTR.init(source, harmonics);
}

long SBBZEBKernel::getAllowedTR_us(long tr) const
{
    return m_ForbiddenTR.getAllowedTR_us(tr);
}
