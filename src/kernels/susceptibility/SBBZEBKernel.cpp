// Construction, settings, preparation and the event block of the susceptibility-weighted kernel.

#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/BlockTrace.h"

#include <new>

namespace {

// These names prefix the traces and status texts below, so a log entry shows which method gave up.
constexpr const char* prepName = "SBBZEBKernel::prep";
constexpr const char* runName = "SBBZEBKernel::run";
constexpr const char* runTimingName = "SBBZEBKernel::runTiming";
constexpr const char* setPulseName = "SBBZEBKernel::setRFPulseForExcitation";
constexpr const char* noPulse = "m_pRF_WE == NULL or m_pRF_Exc == NULL \n";

// The three masks share the bit 0x80000 and differ in one low bit each (1, 2, 4), so prep can ask
// dumps() for each kind of output separately.
constexpr unsigned long dumpRunning = 0x80001;
constexpr unsigned long dumpFinished = 0x80002;
constexpr unsigned long dumpImports = 0x80004;
constexpr const char* frame = "%s * ------------------------------------------------------------------ *\n";

constexpr long oscChannel = 0;
constexpr long oscDuration_us = 10;
constexpr long wakeUpDuration_us = 30;

// Clears ok when the allocation fails and leaves an earlier false in place, so one flag can
// collect the result of several calls.
template <class T> std::unique_ptr<T[]> allocate(bool& ok)
{
    // new T[n] without parentheses leaves long, bool and double elements uninitialised; the
    // constructor has to fill them before anything reads them.
    std::unique_ptr<T[]> p(new (std::nothrow) T[SBBZEBKernel::maxContrasts]);
    ok = ok && p != nullptr;
    return p;
}

// Cuts towards zero: 77.3 becomes 77. writeHeaders adds 0.5 beforehand, which turns this into
// rounding for non-negative values.
long truncate(double v)
{
    return static_cast<long>(v);
}

} // namespace

// The list goes to the base class only; the member blocks are built with a null list. In the
// excitation blocks, the 121 trains get three sub-pulses and the 11 trains two, next to their
// angle.
SBBZEBKernel::SBBZEBKernel(SBBList* list)
    : SeqBuildBlock(list), m_TB_3D(nullptr), m_PE_FC(nullptr), m_RF_WE121_180(nullptr, false, 180.0, 3, "Excit"),
      m_RF_WE121_90(nullptr, false, 90.0, 3, "Excit"), m_RF_WE11_45(nullptr, false, 45.0, 2, "Excit"),
      m_RF_WE11_medium(nullptr, false, 75.0, 2, "Excit"), m_RF_WE11_90(nullptr, false, 90.0, 2, "Excit"),
      m_RF_WE11_180(nullptr, false, 180.0, 2, "Excit"), m_PhaseStabScan(nullptr)
{
    setIdent("SBBKernel");
    m_bMemoryAllocated = true;
    // With std::nothrow a failed allocation gives a null pointer instead of an exception. A
    // constructor has no return value, so the outcome is kept in m_bMemoryAllocated.
    m_pReadOut.reset(new (std::nothrow) SeqBuildBlockReadOut[maxContrasts]);
    m_bMemoryAllocated = m_pReadOut != nullptr;
    m_alTEMin = allocate<long>(m_bMemoryAllocated);
    m_alTEFill = allocate<long>(m_bMemoryAllocated);
    m_abNegativeTE = allocate<bool>(m_bMemoryAllocated);
    m_adROAsymmetry = allocate<double>(m_bMemoryAllocated);
    // The arrays are written only if all of them exist; after a single failure the loop is
    // skipped, because any of the pointers might be null.
    if (m_bMemoryAllocated)
        for (long i = 0; i < maxContrasts; ++i) {
            m_alTEMin[i] = 0;
            m_alTEFill[i] = 0;
            m_abNegativeTE[i] = true;
            m_adROAsymmetry[i] = 0.0;
        }
    m_sP_3D.setIdent("Slice refocusing gradient");
    m_sP_3D.setAxis(SEQ::AXIS_SLICE);
    m_sP_3D_FC.setIdent("undefined");
    m_sP_3D_FC.setAxis(SEQ::AXIS_SLICE);
    m_sTB_3DR.setIdent("3D phase encoding rewinder");
    m_sP_ROP.setIdent("Read out prephasing gradient");
    m_sP_ROP_FC.setIdent("undefined");
    m_sP_ROD.setIdent("Read out dephasing gradient");
    m_sTB_PE.setIdent("Phase encoding gradient");
    m_sTB_PER.setIdent("Phase encoding rewinder");
}

SBBZEBKernel::~SBBZEBKernel() = default;

bool SBBZEBKernel::setRFPulseForExcitation(sRF_PULSE* pSRF)
{
    // Both states are dropped before the pulse is examined. Even a refused pulse therefore forces
    // a new timing calculation before prep can succeed.
    m_bKernelCalculated = false;
    resetPrepared();
    // The null test has to come first, since the later branches dereference the pointer. The first
    // reason found is the one reported, and the previously stored pulse stays in place on refusal.
    const char* refusal = nullptr;
    if (pSRF == nullptr)
        refusal = "pSRF == NULL";
    else if (!pSRF->isTypeExcitation())
        refusal = "pSRF->isTypeExcitation() == false";
    else if (!pSRF->isPrepared())
        refusal = "pSRF->isPrepared()==false";
    if (refusal != nullptr)
        return fail(setPulseName, refusal);
    // Only the pointer is kept, so the caller's pulse must outlive its use by this kernel.
    m_pRF_Exc = pSRF;
    return true;
}

bool SBBZEBKernel::setRFPulseForExcitation(sRF_PULSE* pSRF_Exc, sRF_PULSE* pSRF_Pre)
{
    m_bKernelCalculated = false;
    resetPrepared();
    // Both pulses are examined before either is stored. A faulty second pulse thus cannot leave a
    // new excitation paired with an old m_pRF_Pre.
    const char* refusal = nullptr;
    if (pSRF_Exc == nullptr)
        refusal = "pSRF_Exc == NULL";
    else if (!pSRF_Exc->isTypeExcitation())
        refusal = "pSRF_Exc->isTypeExcitation() == false";
    else if (!pSRF_Exc->isPrepared())
        refusal = "pSRF_Exc->isPrepared()==false";
    else if (pSRF_Pre == nullptr)
        refusal = "pSRF_Pre == NULL";
    else if (!pSRF_Pre->isTypeExcitation())
        refusal = "pSRF_Pre->isTypeExcitation() == false";
    else if (!pSRF_Pre->isPrepared())
        refusal = "pSRF_Pre->isPrepared()==false";
    if (refusal != nullptr)
        return fail(setPulseName, refusal);
    m_pRF_Pre = pSRF_Pre;
    m_pRF_Exc = pSRF_Exc;
    return true;
}

void SBBZEBKernel::useWEOffsetFrequency(bool use, double frequency)
{
    m_bUseWEOffsetFrequency = use;
    // Switching the offset off also zeroes the frequency, so no old value survives behind the
    // cleared flag.
    m_dWEOffsetFrequency = use ? frequency : 0.0;
}

// The three pre-scan methods do nothing and report success here; a derived kernel overrides them
// if it needs a pre-scan.
bool SBBZEBKernel::calculatePreScanTiming(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

bool SBBZEBKernel::prepPreScan(SeqLim*)
{
    return true;
}

bool SBBZEBKernel::runPreScan(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*)
{
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Preparation

bool SBBZEBKernel::takeStatus(Status s, const SeqLim& lim, const char* text)
{
    // The status is stored in every context; only the trace depends on the conditions below.
    // During a binary search protocols that fail are routine, and tracing each one would flood the
    // log.
    setNLSStatus(s);
    if (!lim.isContextPrepForBinarySearch() && status::isFailure(s))
        blockTrace(traceInfo, "%s _NLS_0x%lx", text, static_cast<unsigned long>(s));
    // The result is false whatever the status says, so callers can write "return takeStatus(...)"
    // on their error paths.
    return false;
}

// Ramps and duration are read back from the table and passed in again unchanged, so only the
// amplitude follows the index. The encoding moment is linear in the index, hence the two outermost
// lines bound the amplitudes of those between them.
bool SBBZEBKernel::prepAndCheckTable(sGRAD_PULSE_PE& table, SEQ::Direction direction, long first, long last,
                                     MrProt* prot, SeqLim* lim, const char* prepText, const char* checkText)
{
    // The loop leaves the table prepared for the last index; setEncodingForRun sets the real line
    // before each repetition. If first equals last, the same line is just tested twice.
    for (long index : {first, last}) {
        if (!table.prepPE(table.getRampUpTime(), table.getDuration(), table.getRampDownTime(), prot, direction, 0.0,
                          index))
            return takeStatus(table.getNLSStatus(), *lim, prepText);
        if (!table.check())
            return takeStatus(table.getNLSStatus(), *lim, checkText);
    }
    return true;
}

bool SBBZEBKernel::prepAndCheckEncoding(MrProt* prot, SeqLim* lim)
{
    // With flow compensation in phase direction m_PE_FC plays the encoding and m_sTB_PE stays out
    // of the event block, so it is not prepared here.
    if (!m_bFlowCompPhase && !prepAndCheckTable(m_sTB_PE, SEQ::DIR_ASCENDING, m_FirstLineToMeasure,
                                                m_lLastLineToMeasure, prot, lim, "m_sTB_PE.prepPE", "m_sTB_PE.check"))
        return false;
    // The rewinder covers the same lines as the encoding but in descending direction, so that its
    // moment undoes the encoding.
    if (m_bUsePERewinder)
        return prepAndCheckTable(m_sTB_PER, SEQ::DIR_DESCENDING, m_FirstLineToMeasure, m_lLastLineToMeasure, prot, lim,
                                 "m_sTB_PER.prepPE", "m_sTB_PER.check");
    // Without rewinding the pulse is still prepared, for index 0, because runTiming puts m_sTB_PER
    // into the event block in either case.
    if (!m_sTB_PER.prepPE(m_sTB_PER.getRampUpTime(), m_sTB_PER.getDuration(), m_sTB_PER.getRampDownTime(), prot,
                          SEQ::DIR_DESCENDING, 0.0, 0))
        return takeStatus(m_sTB_PER.getNLSStatus(), *lim, "m_sTB_PER.prepPE");
    return true;
}

bool SBBZEBKernel::prepAndCheck3D(MrProt* prot, SeqLim* lim)
{
    // Both outer partitions are tried, and the || stops at the first one that is refused. The
    // table then stands at the last partition until run selects another.
    if (!m_TB_3D.updateAmplitude(m_lFirstPartToMeasure) || !m_TB_3D.updateAmplitude(m_lLastPartToMeasure))
        return takeStatus(m_TB_3D.getNLSStatus(), *lim, "m_TB_3D.updateAmplitude(...)");
    // Prepares a trapezoid again from its own ramps, duration and amplitude, then checks it. These
    // values must already have been set by the timing calculation.
    const auto prepared = [&](sGRAD_PULSE_TRAP& lobe, const char* prepText, const char* checkText) {
        if (!lobe.prepAmplitude(lobe.getRampUpTime(), lobe.getDuration(), lobe.getRampDownTime(), lobe.getAmplitude()))
            return takeStatus(lobe.getNLSStatus(), *lim, prepText);
        if (!lobe.check())
            return takeStatus(lobe.getNLSStatus(), *lim, checkText);
        return true;
    };
    // The branches match those of runTiming: compensated slice selection plays both lobes,
    // compensated partition encoding alone plays only m_sP_3D, and without either neither lobe is
    // played.
    if (m_bFlowCompSliceSelection) {
        if (!prepared(m_sP_3D, "m_sP_3D.prepAmplitude", "m_sP_3D.check") ||
            !prepared(m_sP_3D_FC, "m_sP_3D_FC.prepAmplitude", "m_sP_3D_FC.check"))
            return false;
    } else if (m_bFlowCompPartitionEncode && !prepared(m_sP_3D, "m_sP_3D.prepAmplitude", "m_sP_3D.check")) {
        return false;
    }
    // No rewinding means index 0 and no extra moment, but the pulse has to be prepared all the
    // same because runTiming plays it.
    if (!m_bUsePERewinder) {
        if (!m_sTB_3DR.prep3D(m_sTB_3DR.getRampUpTime(), m_sTB_3DR.getDuration(), m_sTB_3DR.getRampDownTime(), prot,
                              SEQ::DIR_DESCENDING, 0.0, 0))
            return takeStatus(m_sTB_3DR.getNLSStatus(), *lim, "m_sTB_3DR.prep3D");
        return true;
    }
    // Moment the rewinder carries besides the partition encoding. Balanced, it is the full
    // slice-select moment; otherwise it is a negative fraction of it. With m_dRelSSDephasingMoment
    // 0.5 and a slice-select moment of 4.0 it becomes -2.0.
    m_dMomentum_TB_3DR =
        m_bBalancedGradMomentSliceSelect ? m_dMomentumSliceSelect : -m_dRelSSDephasingMoment * m_dMomentumSliceSelect;
    // The constant moment adds to the encoding, so one outer partition may need a much larger
    // amplitude than the other; both are checked.
    for (long index : {m_lFirstPartToMeasure, m_lLastPartToMeasure}) {
        if (!m_sTB_3DR.prep3D(m_sTB_3DR.getRampUpTime(), m_sTB_3DR.getDuration(), m_sTB_3DR.getRampDownTime(), prot,
                              SEQ::DIR_DESCENDING, m_dMomentum_TB_3DR, index)) {
            setNLSStatus(m_sTB_3DR.getNLSStatus(), prepName, "m_sTB_3DR.prep3D");
            return false;
        }
        if (!m_sTB_3DR.check()) {
            setNLSStatus(m_sTB_3DR.getNLSStatus(), prepName, "m_sTB_3DR.check");
            return false;
        }
    }
    return true;
}

bool SBBZEBKernel::prepAndCheckROP(MrProt*, SeqLim* lim)
{
    // m_sP_ROP_FC is the additional lobe runTiming plays ahead of m_sP_ROP, and only with flow
    // compensation in read direction.
    if (m_bFlowCompRead) {
        if (!m_sP_ROP_FC.prepAmplitude(m_sP_ROP_FC.getRampUpTime(), m_sP_ROP_FC.getDuration(),
                                       m_sP_ROP_FC.getRampDownTime(), m_sP_ROP_FC.getAmplitude()))
            return takeStatus(m_sP_ROP_FC.getNLSStatus(), *lim, "m_sP_ROP_FC.prepAmplitude");
        if (!m_sP_ROP_FC.check()) {
            setNLSStatus(m_sP_ROP_FC.getNLSStatus(), "m_sP_ROP_FC.check", "");
            return false;
        }
    }
    if (!m_sP_ROP.prepAmplitude(m_sP_ROP.getRampUpTime(), m_sP_ROP.getDuration(), m_sP_ROP.getRampDownTime(),
                                m_sP_ROP.getAmplitude())) {
        setNLSStatus(m_sP_ROP.getNLSStatus(), "m_sP_ROP.prepAmplitude", "");
        return false;
    }
    if (!m_sP_ROP.check()) {
        setNLSStatus(m_sP_ROP.getNLSStatus(), "m_sP_ROP.check", "");
        return false;
    }
    return true;
}

bool SBBZEBKernel::prepAndCheckAddOn(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

bool SBBZEBKernel::prepAndCheckROD(MrProt* prot, SeqLim*)
{
    if (!m_sP_ROD.prepAmplitude(m_sP_ROD.getRampUpTime(), m_sP_ROD.getDuration(), m_sP_ROD.getRampDownTime(),
                                m_sP_ROD.getAmplitude())) {
        setNLSStatus(m_sP_ROD.getNLSStatus(), "SBBZEBKernel::prep m_sP_ROD.prepAmplitude", "");
        return false;
    }
    bool checked = true;
    // The type decides which amplitude the dephaser starts from. In runTiming a rewinder waits for
    // the last readout to ramp down and so stands alone, whereas Spoiler and Constant follow on
    // directly from a gradient that is still on.
    switch (m_ReadOutGradType) {
    case Rewinder:
    case Symmetric_Rewinder:
        checked = m_sP_ROD.check();
        break;
    case Spoiler:
    case Constant: {
        // The gradient played last before the dephaser: the phase-stabilisation echo if there is
        // one, otherwise the last contrast. The check needs its amplitude to judge the step from
        // there.
        const double from =
            phaseStabilisation(*prot) ? m_PhaseStabScan.getROAmplitude() : lastReadOut().getdROAmplitude();
        checked = m_sP_ROD.check(from, 0.0);
        break;
    }
    // Reached only by a value outside the enumeration, for example one cast from a number.
    default:
        return fail(prepName, "Unknown read out gradient type.");
    }
    if (!checked)
        setNLSStatus(m_sP_ROD.getNLSStatus(), "SBBZEBKernel::prep m_sP_ROD.check", "");
    return checked;
}

// Requires a successful timing calculation and a selected excitation. It recalculates no times; it
// checks the events for the outermost encodings and derives energy and duration.
bool SBBZEBKernel::prep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if (dumps(*lim, dumpRunning))
        blockTrace(traceInfo, "%s running\n", prepName);
    // Printed ahead of the test below, so the dump also appears when prep is about to refuse for
    // lack of a timing.
    if (dumps(*lim, dumpImports)) {
        blockTrace(traceInfo, "\n\n");
        blockTrace(traceInfo, frame, prepName);
        blockTrace(traceInfo, "%s *                  Imported Parameter                                *\n", prepName);
        blockTrace(traceInfo, frame, prepName);
        blockTrace(traceInfo,
                   m_bKernelCalculated ? "%s Kernel was calculated.\n" : "%s Kernel has not been calculated, yet.\n",
                   prepName);
        blockTrace(traceInfo, frame, prepName);
    }
    if (!m_bKernelCalculated)
        return failQuiet(*lim, prepName, "Kernel timing has not been calculated, yet.\n");
    if (m_bSendOscBit) {
        m_sOscBit.setIdent("Osc0");
        m_sOscBit.prep(oscChannel, oscDuration_us);
    }
    m_sWakeUp.setDuration(wakeUpDuration_us);
    m_sWakeUp.setIdent("WakeUp");
    // Two separate conditions: m_pRF_Exc comes from the caller, while m_pRF_WE is the binomial
    // block selected in this kernel. Either may still be null.
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr)
        return fail(prepName, noPulse);
    if (!m_pRF_WE->checkGradients(prot, lim))
        return takeStatus(m_pRF_WE->getNLSStatus(), *lim, "m_pRF_WE->checkGradients");
    // The chain ends at the first failure, whose status is then the one kept. The add-on hook
    // comes last, so a derived kernel finds the base gradients already prepared there.
    if (!prepAndCheck3D(prot, lim) || !prepAndCheckEncoding(prot, lim) || !prepAndCheckROP(prot, lim) ||
        !prepAndCheckROD(prot, lim) || !prepAndCheckAddOn(prot, lim, expo))
        return false;
    setEnergyPerRequest(m_pRF_WE->getEnergyPerRequest());
    // The full length of one repetition: with m_lTRMin 20000, m_lTRFill 5000 and m_lTRFillEnd 0 it
    // is 25000. A fill changed after prep is not contained in this value.
    setDurationPerRequest(m_lTRFillEnd + m_lTRFill + m_lTRMin);
    if (dumps(*lim, dumpFinished))
        blockTrace(traceInfo, "%s finished\n", prepName);
    setPrepared(true);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Event block

void SBBZEBKernel::runSetMdh() {}

// The echo counter of the header is the contrast index here; a derived kernel can number its
// echoes differently.
void SBBZEBKernel::runSetMdhCeco(long contrast)
{
    Mdh(contrast).setCeco(contrast);
}

void SBBZEBKernel::runSetMdhCset(long) {}

// Extra phase for each repetition, which run adds to the spoiling phase of both pulse and
// receiver.
double SBBZEBKernel::runPhaseCycle()
{
    return 0.0;
}

// Lets a derived kernel insert events ahead of the excitation. The offset it reports becomes t0 in
// runTiming and delays the excitation and the gradients timed from its end.
bool SBBZEBKernel::runAdditionalTiming(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*, long* startOffset)
{
    *startOffset = 0;
    return true;
}

void SBBZEBKernel::copyHeaders(MrProt* prot)
{
    const long n = m_lNoOfContrasts;
    // Contrast 0 serves as the template, so whatever a caller wrote into the other headers is
    // overwritten in each repetition.
    for (long i = 1; i < n; ++i)
        Mdh(i) = Mdh(0);
    // A last-scan flag may stay only on the final echo, or the end would be signalled too early.
    // With three contrasts it is removed from 0 and 1 and kept on 2; with one contrast the inner
    // loop does not run and the flag stays.
    for (MdhFlag flag : {MDH_LASTSCANINCONCAT, MDH_LASTSCANINMEAS}) {
        if (!Mdh(0).isInEvalInfoMask(flag))
            continue;
        for (long i = 0; i + 1 < n; ++i)
            Mdh(i).deleteFromEvalInfoMask(flag);
    }
    if (prot->phaseStabilisation && prot->contrasts == 2)
        Mdh(1).deleteFromEvalInfoMask(MDH_PHASEFFT | MDH_D3FFT);
}

void SBBZEBKernel::writeHeaders(MrProt* prot)
{
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        MdhProxy& mdh = Mdh(i);
        mdh.addToEvalInfoMask(MDH_ONLINE);
        mdh.setClin(m_lLineNumber);
        mdh.setCpar(m_lPartNumber);
        runSetMdhCeco(i);
        runSetMdhCset(i);
        // Rounds to the nearest column: a base resolution of 256 and an asymmetry of 0.3 give 76.8
        // + 0.5 = 77.3, hence column 77.
        mdh.setKSpaceCentreColumn(
            truncate(double(prot->kSpace().baseResolution) * m_pReadOut[i].getdExactReadOutAsym() + 0.5));
        mdh.setKSpaceCentreLineNo(m_lKSpaceCenterLine);
        mdh.setKSpaceCentrePartitionNo(m_lKSpaceCenterPartition);
        if (prot->phaseStabilisation)
            mdh.setTimeSinceLastRF(prot->te()[i]);
    }
}

bool SBBZEBKernel::setEncodingForRun(MrProt* prot, const SeqLim& lim, long lineOffset, long partitionOffset)
{
    // Just one of the two phase-encoding objects is set, the same one runTiming will play.
    if (m_bFlowCompPhase) {
        if (!m_PE_FC.updateAmplitude(lineOffset))
            return takeStatus(m_PE_FC.getNLSStatus(), lim, "m_PE_FC.updateAmplitude");
    } else if (!m_sTB_PE.prepPE(prot, lineOffset)) {
        return takeStatus(m_sTB_PE.getNLSStatus(), lim, "m_sTB_PE.prepPE");
    }
    // A partition outside the table would play the previous encoding: the run fails instead.
    if (!m_TB_3D.updateAmplitude(partitionOffset)) {
        setNLSStatus(m_TB_3D.getNLSStatus());
        return false;
    }
    // The rewinders get the same offsets as the encoding tables; a different offset would leave a
    // moment that varies from line to line.
    if (m_bUsePERewinder) {
        if (!m_sTB_PER.prepPE(prot, lineOffset))
            return takeStatus(m_sTB_PER.getNLSStatus(), lim, "m_sTB_PER.prepPE");
        if (!m_sTB_3DR.prep3D(prot, partitionOffset)) {
            setNLSStatus(m_sTB_3DR.getNLSStatus(), runName, "m_sTB_3DR.prep3D");
            return false;
        }
        return true;
    }
    // Both rewinders remain in the event block with zero amplitude, so the timing is the same with
    // and without rewinding.
    if (!m_sTB_PER.prepAmplitude(0.0))
        return takeStatus(m_sTB_PER.getNLSStatus(), lim, "m_sTB_PER.prepPE");
    if (!m_sTB_3DR.prepAmplitude(0.0)) {
        setNLSStatus(m_sTB_3DR.getNLSStatus(), runName, "m_sTB_3DR.prep3D");
        return false;
    }
    return true;
}

bool SBBZEBKernel::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const long lineOffset = m_lLineNumber - m_lKSpaceCenterLine;
    const long partitionOffset = m_lPartNumber - m_lKSpaceCenterPartition;
    // The copy must precede writeHeaders, which fills in values that differ between echoes.
    // Changes made to Mdh(0) in runSetMdh also come after the copy and do not reach the other
    // contrasts.
    copyHeaders(prot);
    m_PhaseStabScan.setbLastScanInConcat(m_bLastScanInConcat);
    m_PhaseStabScan.setbLastScanInMeas(m_bLastScanInMeas);
    runSetMdh();
    writeHeaders(prot);
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr)
        return fail(runName, noPulse);
    // The same phase goes to the excitation and to each receiver, so the signal keeps a constant
    // phase while the spoiling phase changes between repetitions.
    const double phase = runPhaseCycle() + m_dRFSpoilPhase;
    m_pRF_WE->setAdditionalPhase(phase);
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        m_pReadOut[i].updateFreqPhase(lineOffset, partitionOffset, slice, 0.0);
        m_pReadOut[i].increaseADCPhase(phase);
    }
    if (!setEncodingForRun(prot, *lim, lineOffset, partitionOffset))
        return false;
    return runTiming(prot, lim, expo, slice, lineOffset, partitionOffset);
}

// Three times carry the layout: c is the end of the excitation, e the end of the readouts and z
// the end of the block. The calls are not in order of time; each event carries its own start time.
// This version ignores the two offsets, as run has already set the tables.
bool SBBZEBKernel::runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long, long)
{
    if (m_pRF_WE == nullptr)
        return fail(runTimingName, "m_pRF_WE == NULL\n");
    // The change flag is passed on for one event block and then cleared, so a new rotation matrix
    // has to be announced through updateRotationMatrix().
    fRTEBInit(&slice->getROTMatrix(), m_bRotationMatrixChanged ? 1 : 0);
    m_bRotationMatrixChanged = false;
    long t0 = 0;
    if (!runAdditionalTiming(prot, lim, expo, slice, &t0))
        return fail(runTimingName, "Error during execution of ZEBKernel::runAdditionalTiming().");
    // The event slots are positional: after the start time, the fifth argument is the phase
    // gradient, the sixth read, the seventh slice and the eighth a sync event.
    if (m_bSendOscBit)
        fRTEI(t0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sOscBit);
    if (m_bSendWakeUpBit)
        fRTEI(t0 + m_lStartTimeWakeUp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sWakeUp);
    // The block's start is moved back by its lead time, so that what it needs beforehand does not
    // fall ahead of t0.
    m_pRF_WE->setStartTimeInEventBlock(m_pRF_WE->getRequiredLeadTime() + t0);
    if (!m_pRF_WE->run(prot, lim, expo, slice)) {
        const Status s = m_pRF_WE->getNLSStatus();
        if (status::isFailure(s))
            setNLSStatus(s, runTimingName, "Error in m_pRF_WE->run(...) at runtime");
        else
            setNLSStatus(s);
        return false;
    }
    const bool stab = prot->phaseStabilisation;
    const long c = t0 + m_lExcitationAllTime;
    // The slice gradient may still be ramping down after the excitation block ends. Events on the
    // slice axis therefore start at c + o, while phase and read may begin from c.
    const long o = m_pRF_WE->getRampTimeOutsideSBB();
    const long F0 = m_alTEFill[0];

    long tableStart = c + o;
    if (m_bFlowCompSliceSelection) {
        fRTEI(c + o, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sP_3D_FC);
        fRTEI(c + o + m_sP_3D_FC.getTotalTime(), nullptr, nullptr, nullptr, nullptr, nullptr, &m_sP_3D);
        // The table follows both lobes, the first TE fill and the slice fill. With c 3000, o 100,
        // lobes of 600 and 800, F0 200 and a fill of 50 it starts at 4750.
        tableStart = c + o + m_sP_3D_FC.getTotalTime() + m_sP_3D.getTotalTime() + F0 + m_lPrephaseFillTimeSlice;
    } else if (m_bFlowCompPartitionEncode) {
        fRTEI(c + o, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sP_3D);
        tableStart = c + o + m_sP_3D.getTotalTime() + F0 + m_lPrephaseFillTimeSlice;
    }
    // Without either slice compensation the table starts right at c + o, and the first TE fill
    // does not delay it.
    m_TB_3D.setlStartTime(tableStart);
    m_TB_3D.run(prot, lim, expo, slice);

    if (m_bFlowCompPhase) {
        m_PE_FC.setlStartTime(c + F0 + m_lPrephaseFillTimePhase);
        m_PE_FC.run(prot, lim, expo, slice);
    } else {
        fRTEI(c + F0 + m_lPrephaseFillTimePhase, nullptr, nullptr, nullptr, &m_sTB_PE);
    }

    // The readouts end after the excitation, the prephasing, the readout time and the sum of the
    // TE fills; the rewinders on phase and slice start together here.
    const long e = c + m_lPrephaseTime + m_lReadOutTime + fillSum();
    fRTEI(e, nullptr, nullptr, nullptr, &m_sTB_PER, nullptr, &m_sTB_3DR);

    // With e 20000, m_lTRFill 1000, m_lRephaseTime 1500 and m_lOverTime 200 the block ends at
    // 22300. A phase-stabilisation echo lengthens it by its own duration and the dephaser's.
    long z = e + m_lTRFill + m_lRephaseTime - m_lOverTime;
    if (stab)
        z += m_PhaseStabScan.getDurationPerRequest() + m_sP_ROD.getTotalTime();
    // An event without content holds the block open until z; otherwise the repetition would end
    // with the last real event and the TR fill would be lost.
    fRTEI(z);
    if (m_lTRFillEnd > 0)
        fRTEI(z + m_lTRFillEnd);

    const long readStart = c + F0 + m_lPrephaseFillTimeRead;
    if (m_bFlowCompRead)
        fRTEI(readStart, nullptr, nullptr, nullptr, nullptr, &m_sP_ROP_FC);
    fRTEI(readStart + m_sP_ROP_FC.getTotalTime(), nullptr, nullptr, nullptr, nullptr, &m_sP_ROP);

    long d = e;
    if (stab) {
        d += m_lRephaseTime;
        m_PhaseStabScan.setlStartTime(d);
        // Replaces the full excitation length by the part that counts towards TE: with 1600 of
        // 3000 and d at 20000 the echo block starts 18600 after the RF reference point.
        m_PhaseStabScan.setlTimeFromRFToStartSBB(m_lTEFromExcitation + d - m_lExcitationAllTime);
        m_PhaseStabScan.setdRFSpoilPhase(m_dRFSpoilPhase);
        m_PhaseStabScan.run(prot, lim, expo, slice);
        d += m_PhaseStabScan.getDurationPerRequest();
    } else if (m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder) {
        d += lastReadOut().getlRampDownTime();
    }
    fRTEI(d, nullptr, nullptr, nullptr, nullptr, &m_sP_ROD);

    for (long i = 0; i < m_lNoOfContrasts; ++i)
        m_pReadOut[i].run(prot, lim, expo, slice);

    // Closes the block opened by fRTEBInit. Its status has to be tested here, because the fRTEI
    // calls above are made without looking at a result.
    const Status finished = fRTEBFinish();
    if (status::isFailure(finished)) {
        setNLSStatus(finished);
        blockTrace(traceInfo, "%s : fRTEBFinish() [*0030*] returned with an error : NLS_CODE : 0x%lx", runTimingName,
                   static_cast<unsigned long>(finished));
        return false;
    }
    return true;
}
