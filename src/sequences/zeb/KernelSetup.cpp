/*
 * Prepares the gradient-echo kernel for a protocol and derives its timing and shortest echo times.
 * fSetKernelParameter applies the gradient performance, the calculation limits, the water
 * excitation, the encoding range and the dephasing moments to the global ZEBKernel, in that order.
 * fCalculateTEMin runs the whole chain for the solvers: reordering, excitation pulse, kernel
 * parameters, timing. The steps hand their results on through globals such as reorderResults,
 * pExcitationPulse and CalcLimits, so a step run early would work with the values of the preceding
 * preparation.
 */
#include "src/sequences/zeb/KernelSetup.h"

#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/Reordering.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/ExcitationPulse.h"
#include "src/acquisition/WaterExcitation.h"
#include "src/acquisition/ZEBTiming.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double lowFieldLimit_T = 0.5;
constexpr double gswdAmplitudeThreshold_T = 0.3;
// Used for two units: tesla when the magnet is recognised, and mT/m when an amplifier is matched
// to a row of the amplitude table.
constexpr double fieldTolerance_T = 0.1;
constexpr double field15_T = 1.5;

// Gradient system A: 1.5 T on an amplifier of at most 20 mT/m that ramps no faster than 40 us per mT/m.
constexpr double systemAMaxAmplitude = 20.0;
constexpr double systemAMinRiseTime = 40.0;

// Below 0.5 T water excitation plays on weaker gradients.
constexpr double lowFieldWEAmplitude = 4.0;
constexpr double lowFieldWEAmplitudeMode1 = 7.8;

constexpr long wakeUpStart_us = 300;
constexpr double readDephasingNonSelective = 1.0;
constexpr double readDephasingSelective = 0.5;
constexpr double sliceDephasingBreast = 4.0;
constexpr double sliceDephasingDefault = 0.0;

// Field-of-view steps of gradient system A (mm).
constexpr double systemAFovSteps[] = {60, 120, 180, 280, 350, 0, 0, 0, 0, 0};

// Real time: the fraction of each mode's amplitude that each gradient role may use, by the amplifier's class.
struct RoleFractions
{
    double absoluteAmplitude; // mT/m, 0 for "any other"
    double fractions[3][3];   // [roles 0, 1, 3 | role 2 | roles 4, 5, 6][mode 1, 2, 4]
};
// The last row, with amplitude 0, is the fallback and must stay last, since the search starts from
// it. The columns follow the order fast, normal, whisper.
constexpr RoleFractions realTimeAmplitudeTable[] = {
    {20.0, {{0.625, 0.625, 1.0}, {0.625, 0.625, 1.0}, {0.875, 0.875, 1.0}}},
    {30.0, {{0.727, 1.0, 1.0}, {0.727, 1.0, 1.0}, {0.863, 1.0, 1.0}}},
    {40.0, {{0.571, 0.571, 0.571}, {0.714, 0.786, 0.571}, {0.892, 0.786, 0.571}}},
    {0.0, {{0.577, 0.577, 0.577}, {0.577, 0.577, 0.577}, {0.577, 0.577, 0.577}}},
};
// Maps a role to its row of fractions: role 2 has one of its own, roles 0, 1 and 3 share the
// first, and roles 4 to 6 the third.
constexpr int roleGroupOf[gradientRoles] = {0, 0, 1, 0, 2, 2, 2};

constexpr const char* breastProperty = "BREAST";

bool within(double value, double target, double tolerance)
{
    return std::fabs(value - target) <= tolerance;
}

// The proxy is constructed on the first call and not while the deliverable is loaded, and each
// later call uses the same one.
const GPAProxy& gradientAmplifier()
{
    static const GPAProxy proxy;
    return proxy;
}

const MSUProxy& magnet()
{
    static const MSUProxy proxy;
    return proxy;
}

// All three conditions must hold. The tolerance lets a nominal field of about 1.4 to 1.6 T pass as
// 1.5 T.
bool isSystemA()
{
    return within(magnet().getNominalB0(), field15_T, fieldTolerance_T) &&
           gradientAmplifier().getGradMaxAmplAbsolute() <= systemAMaxAmplitude &&
           gradientAmplifier().getGradMinRiseTimeAbsolute() >= systemAMinRiseTime;
}

bool isLowField()
{
    return magnet().getNominalB0() < lowFieldLimit_T;
}

// Limits each role to a fraction of what the gradient mode allows. On a 20 mT/m amplifier whose
// fast mode reaches the full 20, role 0 gets 0.625 x 20 = 12.5 mT/m and role 4 gets 0.875 x 20 =
// 17.5 mT/m.
void setRealTimeAmplitudes()
{
    const GPAProxy& gpa = gradientAmplifier();
    const double modeAmplitude[3] = {gpa.getGradMaxAmpl(SEQ::GRAD_FAST), gpa.getGradMaxAmpl(SEQ::GRAD_NORMAL),
                                     gpa.getGradMaxAmpl(SEQ::GRAD_WHISPER)};
    const double absolute = gpa.getGradMaxAmplAbsolute();
    // Starting from the fallback row means that an amplifier matching no other row still gets
    // fractions.
    const RoleFractions* row = &realTimeAmplitudeTable[std::size(realTimeAmplitudeTable) - 1];
    for (const RoleFractions& candidate : realTimeAmplitudeTable)
        if (candidate.absoluteAmplitude > 0.0 && within(absolute, candidate.absoluteAmplitude, fieldTolerance_T)) {
            row = &candidate;
            break;
        }
    for (long role = 0; role < gradientRoles; ++role) {
        const double* fraction = row->fractions[roleGroupOf[role]];
        const double amplitudes[3] = {fraction[0] * modeAmplitude[0], fraction[1] * modeAmplitude[1],
                                      fraction[2] * modeAmplitude[2]};
        ZEBKernel.setMaxMagnitudes(amplitudes, role);
    }
}

// Sets 4 mT/m for roles 1 to 3 in every mode; other protocols and stronger magnets keep their
// values.
void setLowFieldWaterExcitationAmplitudes(const MrProt& prot)
{
    if (!isLowField() || prot.preparations().fatSuppression != SEQ::WATER_EXCITATION)
        return;
    double amplitudes[3] = {lowFieldWEAmplitude, lowFieldWEAmplitude, lowFieldWEAmplitude};
    ZEBKernel.setMaxMagnitudes(amplitudes, 2);
    ZEBKernel.setMaxMagnitudes(amplitudes, 3);
    // Only role 1 may get the higher first value, so roles 2 and 3 have to be set before the array
    // changes. With the trait on, a 0.35 T magnet gives role 1 the values 7.8, 4 and 4, and a 0.2
    // T magnet 4, 4 and 4.
    if (zebTraits.raisesLowFieldGradient && magnet().getNominalB0() > gswdAmplitudeThreshold_T)
        amplitudes[0] = lowFieldWEAmplitudeMode1;
    ZEBKernel.setMaxMagnitudes(amplitudes, 1);
}

// The defaults come first, because each later step overrides part of them. Where two steps set the
// same role, the later one wins.
void setGradientPerformance(MrProt& prot, SeqLim& lim)
{
    const GPAProxy& gpa = gradientAmplifier();
    const double riseTimes[3] = {gpa.getGradMinRiseTime(SEQ::GRAD_FAST), gpa.getGradMinRiseTime(SEQ::GRAD_NORMAL),
                                 gpa.getGradMinRiseTime(SEQ::GRAD_WHISPER)};
    ZEBKernel.setDefaultGradientPerformance();
    if (isSystemA())
        for (long role = 2; role <= 5; ++role)
            ZEBKernel.setMinRiseTimes(riseTimes, role);
    setLowFieldWaterExcitationAmplitudes(prot);
    if (eSequence == 1)
        setRealTimeAmplitudes();
    ZEBKernel.setGSWDGradientPerformance(&prot, &lim);
}

// Restores the defaults on each call before narrowing them, as CalcLimits is global and would
// otherwise carry settings over. False means that the kernel refused the limits; its own status
// then tells why.
bool setCalculationLimits()
{
    CalcLimits.setDefaultLimits();
    if (isSystemA()) {
        const double* s = systemAFovSteps;
        CalcLimits.setLimitsForReadFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
        CalcLimits.setLimitsForPhaseFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
    }
    return ZEBKernel.setPointerToCalculationLimits(&CalcLimits) != 0;
}

// Converts counts from zero into positions relative to the centre. 256 lines with centre 128 run
// from -128 to 127; an asymmetric 160 lines with centre 32 run from -32 to 127.
void setEncodingRange(long lines, long centreLine, long partitions, long centrePartition)
{
    ZEBKernel.setlKSpaceCenterLine(centreLine);
    ZEBKernel.setlLastLineToMeasure(lines - centreLine - 1);
    ZEBKernel.setlFirstLineToMeasure(-centreLine);
    ZEBKernel.setlFirstPartToMeasure(-centrePartition);
    ZEBKernel.setlLastPartToMeasure(partitions - centrePartition - 1);
    ZEBKernel.setlKSpaceCenterPartition(centrePartition);
}

// The standard gradient echo runs the shared timing step with the kernel's traces suppressed.
Status calculateZebTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // The traces are switched back on before the status is returned, so a failed calculation does
    // not leave the kernel silent.
    ZEBKernel.setbSuppressTraces(true);
    const Status s = fCalculateZEBTiming(ZEBKernel, prot, lim, expo);
    ZEBKernel.setbSuppressTraces(false);
    return s;
}

} // namespace

// Offers both the sinc and the rectangular pulse; the one chosen is handed back through
// ppExcitation and is a global object that the caller must not delete.
Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppExcitation)
{
    return selectAndPrepareExcitation(*prot, *expo, sSRF01, sSRF02, ppExcitation);
}

// Expects the line and partition counts that the reordering produced. A failure returns at once
// and leaves the later settings as they were.
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition)
{
    setGradientPerformance(*prot, *lim);
    if (!setCalculationLimits())
        return ZEBKernel.getNLSStatus();

    ZEBKernel.setbUseRewinder(true);
    ZEBKernel.setbSendOscBit(true);
    ZEBKernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Spoiler);
    ZEBKernel.setbRampsOutsideOfEventBlock(false);
    if (eSequence == 0)
        ZEBKernel.setlStartTimeWakeUp(wakeUpStart_us);

    // Any status but ok ends the set-up here, before the encoding range and the dephasing moments
    // are set.
    const Status we = setWaterExcitation(ZEBKernel, *prot, magnet().getNominalB0(), "fSetKernelParameter");
    if (we != status::ok)
        return we;
    setEncodingRange(lLines, lCenterLine, lPartitions, lCenterPartition);

    const bool nonSelective = prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
    ZEBKernel.setdRelRODephasingMoment(nonSelective ? readDephasingNonSelective : readDephasingSelective);
    // The slice dephasing depends on the coil elements selected in the protocol: 4.0 with the
    // breast property, otherwise 0.0.
    const SelectedCoilElements coils(*prot, lim->getCoilContext());
    ZEBKernel.setdRelSSDephasingMoment(coils.isOneApplProp(breastProperty) ? sliceDephasingBreast
                                                                           : sliceDephasingDefault);
    return status::ok;
}

// The overload without a kernel argument, which fCalculateTEMin calls; both branches end in the
// shared step with ZEBKernel.
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if constexpr (zebVariant == ZebVariant::positioning)
        return fCalculateZEBTiming(ZEBKernel, prot, lim, expo);
    else
        return calculateZebTiming(prot, lim, expo);
}

// Leaves alTEMin untouched when the reordering, the pulse selection or the hand-over of the pulse
// to the kernel fails, so the values are valid only if those steps succeeded.
Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin)
{
    Status s = fCalculateReordering(prot, lim);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, expo, &pExcitationPulse);
    if (s != status::ok)
        return s;
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    const ReorderingResults& r = reorderResults;
    (void)fSetKernelParameter(prot, lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
    // The status is kept and not acted on yet: with a negative fill time the minima below are
    // still wanted, and fTryProtTEMin accepts that status.
    const Status timing = fCalculateZEBTiming(prot, lim, expo);

    alTEMin[0] = ZEBKernel.getalTEMin()[0];
    // A positive fill time of the first echo moves the second one back by twice its length. With a
    // minimum of 9000 and a fill of 300 the result is 9600; a fill of -200 counts as 0 and leaves
    // 9000.
    if (prot->contrasts == 2)
        alTEMin[1] = ZEBKernel.getalTEMin()[1] + std::max(0L, 2 * ZEBKernel.getalTEFill()[0]);
    return timing;
}
