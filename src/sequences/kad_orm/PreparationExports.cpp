// The results of a preparation of the time-of-flight sequence: the exports, the phase correction and the
// reconstruction program.

#include "src/sequences/kad_orm/PreparationSteps.h"

#include "src/sequences/kad_orm/Globals.h"

#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <cstdint>

namespace kad_orm_preparation {

namespace {

constexpr long applicationCard = 7;
constexpr long applicationCardName = 6;
constexpr long ravaParamFlags = 24;
constexpr long reconstructionScheme = 2;

// Covers bits 1 to 4. A mode of 0 or 1 has none of them set, while 2 or 9 has.
constexpr long reconstructionModeCorrectionBits = 0x1e;
constexpr long phaseCorrectionPartialFourier = 3;
constexpr long phaseCorrectionFull = 2;

} // namespace

Status exportResults(Preparation& p)
{
    SeqExpo& e = p.expo;
    e.setApplicationCard(applicationCard);
    e.setApplicationCardName(applicationCardName);
    p.lim.setDisplayMode(tags::elliptical, p.is3D() ? displayShown : displayHidden);
    fSUSetSequenceString("fl", &p.prot, &e);
    e.setNoOfDisplayedAsymmetricEchoes(1);
    const double columns = static_cast<double>(sADC01.getColumns());
    // The centre column is exported as a fraction of the readout: column 128 of 256 gives 0.5. A
    // readout without columns exports 0 instead of dividing by zero.
    e.setAsymmetricEcho(0,
                        columns > 0.0 ? static_cast<double>(sADC01.getMDH().getKSpaceCentreColumn()) / columns : 0.0);
    const double measureTime = mySeqLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    const double totalTime = mySeqLoop.getTotalMeasTimeUsec(&p.prot, &p.lim);
    const double excitation = SBBExcitation.isPrepared() ? SBBExcitation.getEnergyPerRequest() : 0.0;
    // repetitions counts the measurements after the first, hence the + 1. With 2 repetitions and
    // 100 requests the excitation counts 300 times, while p.energy is added once, outside the
    // product. An unprepared excitation block adds nothing.
    const double energy =
        p.energy + static_cast<double>(p.prot.repetitions + 1) * static_cast<double>(p.requests) * excitation;
    e.setMeasureTimeUsec(measureTime);
    e.setTotalMeasureTimeUsec(totalTime);
    e.setRelevantReadoutsForMeasTime(mySeqLoop.getNumberOfRelevantADCs());
    e.setRFEnergyInSequence_Ws(energy);
    if (p.hasBits(valueTraceBits))
        SEQ_TRACE_INFO("%s: MeasureTime=%.0f, TotalMeasureTime=%.0f, RelevantReadouts=%ld, RFEnergy=%f", functionName,
                       measureTime, totalTime, mySeqLoop.getNumberOfRelevantADCs(), energy);
    e.setMeasuredPELines(lLinesToMeasure);
    e.setMeasured3dPartitions(lPartitionsToMeasure);
    e.setPhaseCorScans(0);
    e.setPreScans(0);
    return status::ok;
}

Status choosePhaseCorrection(Preparation& p)
{
    const long pf = p.prot.kSpace().phasePartialFourier;
    const bool strongPartialFourier = pf == SEQ::PF_HALF || pf == SEQ::PF_5_8;
    // Half and 5/8 partial Fourier force the correction even when the mode does not ask for it.
    // Otherwise the function returns here and leaves the correction exports untouched.
    if ((p.prot.recon().mode & reconstructionModeCorrectionBits) == 0 && !strongPartialFourier)
        return status::ok;
    const long b = p.prot.kSpace().baseResolution;
    constexpr long lines = 16;
    constexpr long columnsPer256 = 128;
    constexpr long reference = 256;
    p.expo.setPCAlgorithm(strongPartialFourier ? phaseCorrectionPartialFourier : phaseCorrectionFull);
    // Multiply before dividing: the division is in whole numbers, and b / 256 would be 0 for each
    // base resolution below 256. A base of 192 gives 12 lines and 96 columns; 200 gives 12 lines,
    // rounded down from 12.5.
    p.expo.setNoOfPhaseCorrLines(b * lines / reference);
    p.expo.setLinSlopeLength(b * lines / reference);
    p.expo.setNoOfPhaseCorrColumns(b * columnsPer256 / reference);
    p.expo.setColSlopeLength(b * columnsPer256 / reference);
    return status::ok;
}

Status chooseReconstruction(Preparation& p)
{
    if (p.is3D())
        p.expo.setRAVAMode(1);
    const double rate = mySeqLoop.getDataRateMBytePerSec(&p.prot, &p.lim, p.prot.contrasts);
    if (!mySeqLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, reconstructionScheme))
        return failureOrOk(mySeqLoop.getNLSStatus());
    // Only bit 0 is added; the other bits already in this parameter stay as they are.
    p.expo.setRAVAProgramParam(ravaParamFlags, p.expo.getRAVAProgramParam(ravaParamFlags) | 1);
    return status::ok;
}

Status checkReconstructionBlocks(Preparation& p)
{
    if constexpr (!build::isHost)
        return status::ok;
    const double partitions = p.is3D() ? static_cast<double>(p.prot.kSpace().partitions) : 1.0;
    // The product is formed in double, so a large protocol cannot overflow long before the 64-bit
    // conversion. Two slices, 64 partitions and 2 repetitions make 2 * 64 * 3 = 384 blocks. In 2D
    // the partitions count as 1.
    const auto blocks = static_cast<std::int64_t>(static_cast<double>(p.prot.slices()) * partitions *
                                                  static_cast<double>(p.prot.repetitions + 1));
    if (blocks <= lMaxRavaBlocChest)
        return status::ok;
    // A binary search tries protocols that may well fail, so the trace is left out there; the
    // failure status is the same.
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: ERROR: Maximum number of RAVA blocks exceeded.", functionName);
    return status::general;
}

} // namespace kad_orm_preparation
