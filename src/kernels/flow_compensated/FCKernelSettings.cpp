// Construction, the saturation blocks handed in by the sequence and the plain settings of the flow-compensated kernel.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "src/common/MaskReading.h"

#include <algorithm>
#include <iostream>

namespace {
constexpr const char* debugMaskName = "DEBUG_SEQ_CARDIAC";
// Compared as a whole value in setUnitTestMode and not as a bit, so a mode combined with other
// bits does not match.
constexpr long exactlyCheckMode = 8;
constexpr long originCheck = 9;
constexpr long originRun = 11;
} // namespace

// The kernel opens the event block of each line itself and plays the excitation inside it, so the
// excitations are told not to open one of their own.
SeqBuildBlockZEBFCKernel::SeqBuildBlockZEBFCKernel(SBBList* list) : SeqBuildBlock(list)
{
    setIdent("SBBZEBFCKernel");
    for (SeqBuildBlockHadamard& excitation : m_SBBExcitation)
        excitation.setUseOwnEventBlock(false);
}

SeqBuildBlockZEBFCKernel::~SeqBuildBlockZEBFCKernel() = default;

// A null pointer switches the TSat off but leaves the earlier pointer in place. Code that plays it
// must therefore test m_TSatRequired as well as the pointer.
void SeqBuildBlockZEBFCKernel::setPointerToTSat(SeqBuildBlockTSat* tsat)
{
    m_TSatRequired = tsat != nullptr;
    if (tsat)
        m_pTSat = tsat;
}

void SeqBuildBlockZEBFCKernel::setPointerToSpoilGrad(SeqBuildBlockSpoilGrad* spoiler)
{
    m_pSpoilGrad = spoiler;
}

// Takes over the saturation blocks of the sequence without owning them, so they must outlive the
// kernel's use of them. Pointers and count are stored even when the count is refused; the refusal
// shows only in the status, because nothing is returned.
void SeqBuildBlockZEBFCKernel::setPointerToSats(SeqBuildBlockMSat* msat, SeqBuildBlockRSat* rsats, int rsatCount,
                                                SeqBuildBlockCSat* csatWater, SeqBuildBlockCSat* csatFat)
{
    m_pMSat = msat;
    m_pRSat = rsats;
    m_NoOfRSats = rsatCount;
    m_pCSatWat = csatWater;
    m_pCSatFat = csatFat;
    if (rsatCount <= 0) {
        setNLSStatus(status::general);
        std::cout << "SeqBuildBlockZEBFCKernel::setPointerToSats: Error: Number of RSats handed over from Sequence to "
                     "Kernel too small: "
                  << rsatCount << ", cannot run!" << std::endl;
    }
}

// Tells whether at least one prepared saturation belongs to the kernel. The TSat is asked first
// because it does not depend on the switch for the regular ones.
bool SeqBuildBlockZEBFCKernel::isSatPulseInKernel()
{
    if (m_TSatRequired && m_pTSat && m_pTSat->isPrepared())
        return true;
    if (!m_RegularSat)
        return false;
    for (int i = 0; m_pRSat && i < m_NoOfRSats; ++i)
        if (m_pRSat[i].isPrepared())
            return true;
    // The casts bring the different block types to their common base, which the list needs.
    for (const SeqBuildBlock* block : {static_cast<SeqBuildBlock*>(m_pCSatWat), static_cast<SeqBuildBlock*>(m_pCSatFat),
                                       static_cast<SeqBuildBlock*>(m_pMSat)})
        if (block && block->isPrepared())
            return true;
    return false;
}

// Reaches the pulses of the segments in use only; the partner-slice pulses keep their start time.
void SeqBuildBlockZEBFCKernel::setRFStart(long t)
{
    for (long i = 0; i < m_Segments; ++i)
        m_SRF01[i].setStartTime(t);
}

// Lasts until the next preparation, where prepSRF sets the phase of these pulses back to zero.
void SeqBuildBlockZEBFCKernel::initFlipAnglePhase(double phase)
{
    for (long i = 0; i < m_Segments; ++i)
        m_SRF01[i].setInitialPhase(phase);
}

void SeqBuildBlockZEBFCKernel::setPrepHardware(bool prepare)
{
    // The partner-slice pulses are copies that the next preparation makes of these, flag and all.
    for (long i = m_Segments - 1; i >= 0; --i)
        m_SRF01[i].setPrepareHardware(prepare);
}

// Goes through all blocks and not only the segments in use, so a later increase of the segments
// finds no block with an old counter.
void SeqBuildBlockZEBFCKernel::passHadamardLoopCounter(long counter)
{
    for (long i = maxSegments - 1; i >= 0; --i)
        m_SBBExcitation[i].setHadamardLoopCounter(counter);
}

void SeqBuildBlockZEBFCKernel::passHadamardSlicePosObject(sSLICE_POS* partner)
{
    for (long i = maxSegments - 1; i >= 0; --i)
        m_SBBExcitation[i].setHadamardSlicePos(partner);
}

SeqBuildBlockHadamard& SeqBuildBlockZEBFCKernel::getExcitation(long segment)
{
    // An index out of range gives the nearest valid block: -1 returns the first one.
    return m_SBBExcitation[std::clamp(segment, 0L, maxSegments - 1)];
}

void SeqBuildBlockZEBFCKernel::setSegments(long segments)
{
    // At least one segment is kept, because run() reads the first excitation in any case.
    m_Segments = std::clamp(segments, 1L, maxSegments);
}

// Changes this entry alone; the next preparation overwrites it if the segment is in use.
void SeqBuildBlockZEBFCKernel::setFlipAngle(long segment, double flipAngle)
{
    m_FlipAngle[std::clamp(segment, 0L, maxSegments - 1)] = flipAngle;
}

double SeqBuildBlockZEBFCKernel::getFlipAngle(long segment) const
{
    return m_FlipAngle[std::clamp(segment, 0L, maxSegments - 1)];
}

void SeqBuildBlockZEBFCKernel::setUnitTestMode()
{
    m_RTEBOrigin = m_KernelMode == exactlyCheckMode ? originCheck : originRun;
}

void SeqBuildBlockZEBFCKernel::setMaxBPGradDuration(long duration)
{
    std::fill(std::begin(m_MaxBPGradDuration), std::end(m_MaxBPGradDuration), duration);
}

void SeqBuildBlockZEBFCKernel::setNoOfVenc(long count)
{
    m_NoOfVenc = std::clamp(count, 0L, maxVelocityEncodings);
    // The current index is limited again to suit the new count: index 2 becomes 1 when the count
    // drops to 2.
    setcurrentvenc(m_currentvenc);
}

void SeqBuildBlockZEBFCKernel::setcurrentvenc(long index)
{
    // With no encodings the upper bound would be -1, below the lower one, and std::clamp is
    // undefined for that; the index is zero instead.
    m_currentvenc = m_NoOfVenc > 0 ? std::clamp(index, 0L, m_NoOfVenc - 1) : 0;
}

void SeqBuildBlockZEBFCKernel::setDebugMaskRegistry()
{
    m_DebugMaskRegistry = static_cast<long>(readSequenceMask(debugMaskName));
}

long SeqBuildBlockZEBFCKernel::getNoOfReorderIndices()
{
    return m_ReorderInfo.getNoOfReorderIndices();
}

void SeqBuildBlockZEBFCKernel::enableCheckMode()
{
    m_ReorderInfo.enableCheckMode();
}

void SeqBuildBlockZEBFCKernel::disableCheckMode()
{
    m_ReorderInfo.disableCheckMode();
}

double SeqBuildBlockZEBFCKernel::getEnergyPerRequest()
{
    // An energy from an earlier preparation is not reported once the kernel has lost its prepared
    // state.
    return isPrepared() ? m_dEnergyPerRequest_Ws : 0.0;
}
