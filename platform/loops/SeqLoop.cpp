#include "platform/loops/SeqLoop.h"

#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockInversion.h"
#include "platform/events/Sync.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/LoopTrace.h"
#include "platform/loops/RavaProgram.h"
#include "platform/loops/SteadyStateTrigger.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Raw data: complex samples of two 32-bit floats per column and channel, plus the header of each readout and channel.
constexpr double bytesPerSample = 8.0;
constexpr double headerBytes = 128.0;
constexpr double bytesPerMByte = 1024.0 * 1024.0;
constexpr double usPerSecond = 1.0e6;
// Above this data rate the online reconstruction cannot keep up and an offline program is named.
// The acoustic warning before the measurement: three knocks, one every 300 ms.
constexpr long introKnocks = 3;
constexpr long introKnockPeriod_us = 300000;
constexpr long msToUs = 1000;

long ceilDiv(long a, long b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

SeqLoop::SeqLoop()
    : m_pSBBList(std::make_unique<SBBList>()), m_pIRsel(std::make_unique<SeqBuildBlockIRsel>(nullptr)),
      m_pIRns(std::make_unique<SeqBuildBlockIRns>(nullptr)), m_pDB(std::make_unique<SeqBuildBlockDB>(nullptr)),
      m_pSteadyStateTrigger(std::make_unique<SeqBuildBlockSteadyStateTrigger>()),
      m_pOscBit(std::make_unique<sSYNC_OSC>()), m_pTrigHalt(std::make_unique<sSYNC_HALT>())
{
    m_pIRsel->setIdent("SeqLoopIRsel");
    m_pIRns->setIdent("SeqLoopIRns");
    m_pDB->setIdent("SeqLoopDB");
    m_SeqConcat.resize(1);
    m_dMaxOnlineDataRate = rava::defaultMaxOnlineDataRate_MBps;
}

SeqLoop::~SeqLoop() = default;

// ---- life cycle ---------------------------------------------------------------------------------------------------

bool SeqLoop::init(SeqLim* pLim)
{
    m_NLSStatus = pLim ? status::loopOk : status::loopFailed;
    return pLim != nullptr;
}

bool SeqLoop::initRegistryEntries()
{
    m_dMaxDataAmount_MByte = static_cast<double>(AccMeasPerm::getInstance().get_sICL_iMaxMeasData());
    return true;
}

bool SeqLoop::convProt(const MrProt* pSource, MrProt* pTarget)
{
    if (!pSource || !pTarget)
        return false;
    if (pSource != pTarget)
        *pTarget = *pSource;
    return true;
}

bool SeqLoop::receive(SeqLim* /*pLim*/, SeqExpo* /*pExpo*/, SEQData* pData)
{
    m_NLSStatus = pData ? status::loopOk : status::loopFailed;
    return pData != nullptr;
}

// ---- preparation --------------------------------------------------------------------------------------------------

bool SeqLoop::prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo)
{
    m_NLSStatus = status::loopOk;
    m_pLim = pLim;
    if (!pProt || !pLim || !pExpo)
        return failWith(status::loopFailed, "SeqLoop::prep");
    if (!copyProtocol(*pProt, *pLim) || !checkTriggerDelay() || !checkConcatenationDelay() ||
        !checkAcquisitionWindow(*pProt))
        return false;
    return prepareBlocks(pProt, pLim, pExpo);
}

bool SeqLoop::copyProtocol(const MrProt& prot, const SeqLim& /*lim*/)
{
    if (prot.slices() < 1 || prot.concatenations() < 1 || prot.slices() < prot.concatenations())
        return failWith(status::loopConcatenations, "SeqLoop::prep");
    m_SlicesToMeasure = prot.slices();
    m_lConcatenations = prot.concatenations();
    // A loop that played fewer repetitions or averages than the protocol holds would disagree with every time and
    // energy that the sequence exports from the protocol: such a protocol is refused, not played otherwise.
    if (prot.repetitions < 0 || prot.averages < 1)
        return failWith(status::loopFailed, "SeqLoop::prep");
    m_lRepetitions = prot.repetitions;
    m_bSecondMeasurement = m_lRepetitions > 0;
    m_lAverages = prot.averages;
    const bool bOuterAverages = prot.kSpace().averagingMode == SEQ::OUTER_LOOP;
    m_AcquisitionsOuter = bOuterAverages ? m_lAverages : 1;
    m_AcquisitionsInner = bOuterAverages ? 1 : m_lAverages;
    m_lMultiSliceMode = prot.kSpace().multiSliceMode;
    m_lSliceMode = m_lSliceLoopMode != seqloop::sliceLoopFromProtocol ? m_lSliceLoopMode
                   : prot.isInterleaved()                             ? seqloop::sliceLoopInterleaved
                                                                      : seqloop::sliceLoopSequential;
    m_lSliceSeriesMode = prot.sliceSeries().seriesMode;
    m_lInversion = prot.preparations().inversion;
    m_lSatRecovery = prot.preparations().saturationRecovery;
    m_bDarkBlood = prot.preparations().darkBlood;
    m_b3D = prot.is3D();
    m_bSimultaneousExcitation = prot.simultaneousExcitation == SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
    m_lSlicePositions = prot.slices();
    if (!checkSimultaneousPairs())
        return false;
    // Simultaneous excitation plays the slices in pairs, each pair twice with the two Hadamard phases: half the slices
    // per Hadamard step, two steps.
    m_lHadamardLength = m_bSimultaneousExcitation ? seqloop::hadamardSteps : m_lHadamardLengthSetting;
    if (m_bSimultaneousExcitation)
        m_SlicesToMeasure = prot.slices() / seqloop::hadamardSteps;
    m_lSegments = std::max(1L, prot.segments());
    m_lContrasts = std::max(1L, prot.contrasts);
    m_lTR = prot.tr()[0];
    m_bPhaseStabilisation = prot.phaseStabilisation;

    const MrPhysiology& physio = prot.physiology();
    m_lPhysioSignal1 = physio.signal1;
    m_lPhysioMethod1 = physio.method1;
    m_lPhysioSignal2 = physio.signal2;
    m_lPhysioMethod2 = physio.method2;
    const bool bTriggerSignal = MrPhysiology::indexOf(physio.signal1) >= 0;
    m_lTriggerDelay = bTriggerSignal ? physio.signal(physio.signal1).triggerDelay_us : 0;
    m_pTrigHalt->setSignal(static_cast<SEQ::PhysioSignal>(bTriggerSignal ? physio.signal1 : SEQ::SIGNAL_EKG));

    // Preparing scans bring the magnetisation into steady state; each is a whole pass with all its phases.
    const long lPassTime = m_lTR * std::max(1L, m_PhasesToMeasure);
    m_lPreparingScans = lPassTime > 0 ? ceilDiv(m_lPreparingTime, lPassTime) : 0;
    const bool bRetroSteadyState =
        m_lPhysioMethod1 == SEQ::METHOD_RETROGATING && m_lTriggerKind == seqloop::triggerSteadyState;
    if (bRetroSteadyState)
        m_lPreparingScans = 1;

    m_lIntroDuration = prot.intro && m_bPerformTokTokTok ? introKnocks * introKnockPeriod_us : 0;
    m_lMaxReceiverChannels = 0;
    for (const MrCoilElement& element : prot.coilSelect().elements)
        if (element.selected != 0)
            m_lMaxReceiverChannels = std::max(m_lMaxReceiverChannels, element.rxChannel + 1);
    return true;
}

// The halt waits for the trigger and then for the delay: a delay before the trigger cannot be waited, whatever the
// sequence, and would leave the run without its readouts.
bool SeqLoop::checkTriggerDelay()
{
    const bool bDelayPlayed = m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING || m_lPhysioMethod1 == SEQ::METHOD_RETROGATING;
    if (!bDelayPlayed || m_lTriggerDelay >= 0)
        return true;
    if (looptrace::isOpen(m_pLim, looptrace::errors))
        looptrace::write(traceError, "%s: No negative trigger delay (%ld us).", "SeqLoop::prep", m_lTriggerDelay);
    m_NLSStatus = status::loopNegativeTriggerDelay;
    return false;
}

// Simultaneous excitation pairs each slice with the one two places further, in whole groups of four places; any other
// count leaves slices without a partner, and is refused rather than played with partners outside the slice group.
bool SeqLoop::checkSimultaneousPairs()
{
    if (!m_bSimultaneousExcitation || m_lSlicePositions % seqloop::hadamardSliceGroup == 0)
        return true;
    if (m_pLim == nullptr || !m_pLim->isContextPrepForBinarySearch())
        blockTrace(traceError, "%s: Simultaneous excitation pairs the slices in groups of %ld, not %ld slices.",
                   "SeqLoop::prep", seqloop::hadamardSliceGroup, m_lSlicePositions);
    m_NLSStatus = status::loopFailed;
    return false;
}

// The delay between concatenations is a wait: a negative one cannot be played, and the time would count it.
bool SeqLoop::checkConcatenationDelay()
{
    if (m_lConcatenations < 2 || m_TDFillTime >= 0)
        return true;
    if (looptrace::isOpen(m_pLim, looptrace::errors))
        looptrace::write(traceError, "%s: No negative delay between concatenations (%ld us).", "SeqLoop::prep",
                         m_TDFillTime);
    m_NLSStatus = status::loopNegativeConcatenationDelay;
    return false;
}

// With triggering the measured phases and the trigger delay must fit the acquisition window.
bool SeqLoop::checkAcquisitionWindow(const MrProt& prot)
{
    if (m_lPhysioMethod1 != SEQ::METHOD_TRIGGERING || MrPhysiology::indexOf(m_lPhysioSignal1) < 0)
        return true;
    const long lWindow = prot.physiology().signal(m_lPhysioSignal1).acquisitionWindow_ms * msToUs;
    const double dTR = m_lTR;
    const double dNeeded = dTR * std::max(1L, m_PhasesToMeasure) + m_lTriggerDelay;
    if (dNeeded > lWindow)
        return failWith(status::loopAcquisitionWindow, "SeqLoop::prep");
    return true;
}

// The loop's own preparation pulses; each block decides from the protocol whether it is active. The steady-state
// trigger is prepared only when it is the trigger of this measurement.
bool SeqLoop::prepareBlocks(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo)
{
    const auto gradientMode = static_cast<SEQ::Gradients>(pProt->gradSpec().mode);
    for (SeqBuildBlock* block :
         {static_cast<SeqBuildBlock*>(m_pIRsel.get()), static_cast<SeqBuildBlock*>(m_pIRns.get()),
          static_cast<SeqBuildBlock*>(m_pDB.get())}) {
        block->setGSWDGradientPerformance(pProt, pLim);
        block->updateGradientPerformance(gradientMode);
        if (!block->prep(pProt, pLim, pExpo))
            return failWith(block->getNLSStatus(), "SeqLoop::prep");
    }
    const bool bSteadyState =
        m_lTriggerKind != seqloop::triggerECGFill &&
        (m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING || m_lPhysioMethod1 == SEQ::METHOD_RETROGATING);
    if (bSteadyState) {
        m_pSteadyStateTrigger->setlNoOfKernelsPerTriggerCheck(m_lKernelsPerTriggerCheck);
        m_pSteadyStateTrigger->setbDebugModeActive(m_bSteadyStateDebugMode);
        m_pSteadyStateTrigger->setbPerformTRFill(m_bSteadyStateTRFill);
        m_pSteadyStateTrigger->setlInnerSliceLoop(ceilDiv(m_SlicesToMeasure, m_lConcatenations));
        if (!m_pSteadyStateTrigger->prep(pProt, pLim, pExpo))
            return failWith(m_pSteadyStateTrigger->getNLSStatus(), "SeqLoop::prep");
    }
    return true;
}

// ---- results ------------------------------------------------------------------------------------------------------

double SeqLoop::getMeasurementTimeUsec(MrProt* /*pProt*/, SeqLim* /*pLim*/, long lMeasurement) const
{
    return m_dMeasureTimeUsec[lMeasurement == 0 ? 0 : 1];
}

// A time set for the first measurement governs the further ones too, until the next fill calculation.
void SeqLoop::setdMeasureTimeUsec(double dTime, long lMeasurement)
{
    if (lMeasurement == 0) {
        m_dMeasureTimeUsec[0] = dTime;
        m_dMeasureTimeUsec[1] = dTime;
    } else {
        m_dMeasureTimeUsec[1] = dTime;
    }
}

double SeqLoop::getTotalMeasTimeUsec(MrProt* pProt, SeqLim* /*pLim*/) const
{
    const double dReps = m_lRepetitions;
    const double dDelay = pProt ? std::max(0L, pProt->repetitionsDelayTime) : 0L;
    return m_lIntroDuration + m_dMeasureTimeUsec[0] + dReps * (m_dMeasureTimeUsec[1] + dDelay);
}

double SeqLoop::getdScanTimeTrigHalt(long lMeasurement) const
{
    return m_dTrigHaltTimeUsec[lMeasurement == 0 ? 0 : 1];
}

// One trigger halt as the exported times count it: the halt event and the trigger delay, never the wait itself.
long SeqLoop::getTrigHaltDuration() const
{
    const bool bHalts = m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING || m_lPhysioMethod1 == SEQ::METHOD_RETROGATING;
    if (!bHalts || MrPhysiology::indexOf(m_lPhysioSignal1) < 0 || m_lTriggerKind != seqloop::triggerECGFill)
        return 0;
    return m_pTrigHalt->getDuration() + m_lTriggerDelay;
}

long SeqLoop::getTokTokTokTime() const
{
    return m_lIntroDuration;
}

long SeqLoop::getlPreparingScans() const
{
    return m_lPreparingScans;
}

long SeqLoop::getlPreparingKernelCalls() const
{
    const long lPreparing = m_lPreparingScanMode == seqloop::preparingNever ? 0 : m_lPreparingScans;
    return lPreparing * m_PhasesToMeasure * m_lHadamardLength * m_SlicesToMeasure * m_lKernelCallsPerSlice;
}

// Formed in 64 bits and held at the largest long: a count of many phases, lines and slices passes 32 bits.
long SeqLoop::getKernelRequestsPerMeasurement(SeqLim* /*pLim*/, long lKernelsPerCall) const
{
    using Count = std::int64_t;
    const Count linesPartitions = m_l3dELength > 0 ? m_l3dELength : Count{m_LinesToMeasure} * m_PartitionsToMeasure;
    const Count referencePasses = (m_bPhaseCorrection ? 1 : 0) + (m_bPhaseStabilisation ? 1 : 0);
    const Count preparing = m_lPreparingScanMode == seqloop::preparingNever ? 0 : m_lPreparingScans;
    const Count passes = preparing * m_PhasesToMeasure * m_lHadamardLength + referencePasses * m_lHadamardLength +
                         linesPartitions * m_lAverages * m_lFurtherLoopLength * m_lHadamardLength * m_PhasesToMeasure;
    const Count requests = passes * lKernelsPerCall * m_SlicesToMeasure * m_lKernelCallsPerSlice;
    return static_cast<long>(std::min<Count>(requests, std::numeric_limits<long>::max()));
}

double SeqLoop::getRfEnergyDB() const
{
    return m_pDB->getEnergyPerRequest();
}

SeqBuildBlock* SeqLoop::preparationPulseBlock() const
{
    if (m_lInversion == SEQ::SLICE_SELECTIVE || m_lSatRecovery == SEQ::SATREC_SLICE_SELECTIVE)
        return m_pIRsel.get();
    if (m_lInversion == SEQ::VOLUME_SELECTIVE || m_lSatRecovery == SEQ::SATREC_VOLUME_SELECTIVE)
        return m_pIRns.get();
    return nullptr;
}

double SeqLoop::getRfEnergyRecovery() const
{
    SeqBuildBlock* pBlock = preparationPulseBlock();
    return pBlock ? pBlock->getEnergyPerRequest() : 0.0;
}

long SeqLoop::getScanTimeDB() const
{
    return m_pDB->getDurationPerRequest();
}

long SeqLoop::getScanTimeRecovery() const
{
    SeqBuildBlock* pBlock = preparationPulseBlock();
    return pBlock ? pBlock->getDurationPerRequest() : 0;
}

long SeqLoop::getScanTimeOscBit() const
{
    return m_bPerformOscBit ? m_pOscBit->getDuration() : 0;
}

// Every pass over the slices plays dark blood and the preparation pulse once per slice and phase; the reference passes
// play dark blood only.
double SeqLoop::getEnergy(MrProt* /*pProt*/) const
{
    const double dSlices = m_SlicesToMeasure;
    const double dPhases = m_PhasesToMeasure * m_lHadamardLength;
    const double dLinesPartitions = m_l3dELength > 0 ? m_l3dELength : m_LinesToMeasure * m_PartitionsToMeasure;
    const double dImaging = dLinesPartitions * m_lAverages * m_lFurtherLoopLength * dPhases * dSlices;
    const double dPreparing = dPhases * m_lPreparingScans * dSlices;
    const double dReference =
        dSlices * m_lHadamardLength * ((m_bPhaseCorrection ? 1 : 0) + (m_bPhaseStabilisation ? 1 : 0));
    const double dMeasurements = m_lRepetitions + 1;
    const double dPreparingPlays = m_lPreparingScanMode == seqloop::preparingNever ? 0.0
                                   : m_lPreparingScanMode == seqloop::preparingFirstMeasurement
                                       ? dPreparing
                                       : dPreparing * dMeasurements;
    const double dPulses = getRfEnergyDB() + getRfEnergyRecovery();
    return dPulses * (dImaging * dMeasurements + dPreparingPlays) + getRfEnergyDB() * dReference * dMeasurements;
}

double SeqLoop::calcDataAmount_MByte(MrProt* pProt, SeqLim* pLim, long lReadoutsPerCall) const
{
    if (!pProt || !pLim)
        return 0.0;
    const double dBase = pProt->kSpace().baseResolution;
    const double dColumns = dBase * (pProt->kSpace().readoutOversampling ? pLim->getReadoutOSFactor() : 1.0);
    const double dChannels = std::max(1L, m_lMaxReceiverChannels);
    const double dReadoutBytes = dChannels * (dColumns * bytesPerSample + headerBytes);
    const double dCalls = getKernelRequestsPerMeasurement(pLim, 1);
    return dCalls * lReadoutsPerCall * dReadoutBytes / bytesPerMByte;
}

double SeqLoop::getDataRateMBytePerSec(MrProt* pProt, SeqLim* pLim, long lReadoutsPerCall) const
{
    const double dSeconds = m_dMeasureTimeUsec[0] / usPerSecond;
    return dSeconds > 0.0 ? calcDataAmount_MByte(pProt, pLim, lReadoutsPerCall) / dSeconds : 0.0;
}

// The online reconstruction takes 2D data and 3D data in either loop order up to a data rate; above it the raw data go
// to an offline program. Scheme 1 measures lines innermost (the phase transform runs online), 2 partitions innermost.
bool SeqLoop::setRavaProgram(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, double dDataRate, long lScheme)
{
    if (!pProt || !pLim || !pExpo)
        return failWith(status::loopFailed, "SeqLoop::setRavaProgram");
    rava::setProgram(*pProt, *pLim, *pExpo, dDataRate <= m_dMaxOnlineDataRate, m_bParallelAcquisition, lScheme);
    return true;
}

// ---- check pairs --------------------------------------------------------------------------------------------------

long SeqLoop::clampCheckCount(long lCount)
{
    return std::clamp(lCount, 0L, static_cast<long>(seqloop::maxCheckLines));
}

// Pairs collect until a check has used them; the next pair named starts a new list.
void SeqLoop::setPairsOfLinesPartitionToCheck(long lLine, long lPartition)
{
    if (m_bCheckPairsUsed) {
        m_lCheckPairs = 0;
        m_bCheckPairsUsed = false;
    }
    if (m_lCheckPairs >= seqloop::maxCheckPairs)
        return;
    m_alPairLine[m_lCheckPairs] = lLine;
    m_alPairPartition[m_lCheckPairs] = lPartition;
    ++m_lCheckPairs;
}

void SeqLoop::setlineNoToCheck(long lIndex, long lLine)
{
    if (lIndex >= 0 && lIndex < seqloop::maxCheckLines)
        m_alLineNoToCheck[lIndex] = lLine;
}

void SeqLoop::setparNoToCheck(long lIndex, long lPartition)
{
    if (lIndex >= 0 && lIndex < seqloop::maxCheckLines)
        m_alParNoToCheck[lIndex] = lPartition;
}

// ---- status -------------------------------------------------------------------------------------------------------

bool SeqLoop::failWith(Status s, const char* pszStep)
{
    m_NLSStatus = s;
    if (m_pLim == nullptr || !m_pLim->isContextPrepForBinarySearch())
        traceBlockFailure(pszStep, "failed", s);
    return false;
}

long SeqLoop::getlDummySliceCounter() const
{
    return m_pSteadyStateTrigger->getlSliceLoopCounter();
}

long SeqLoop::getlSteadyStateRoundsPerTrigger() const
{
    if (m_lTriggerKind != seqloop::triggerSteadyState || !m_pSteadyStateTrigger->isPrepared())
        return 0;
    return m_pSteadyStateTrigger->getlNoOfKernelsPerTriggerCheck() + m_pSteadyStateTrigger->getlTriggerDelayRounds();
}
