// The flow-encoding kernel: the encodings and the bipolar pair of each on its axis.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

using namespace fc_kernel;

namespace {

// Extends the flow-compensated kernel with bipolar gradient pairs that encode velocity. Each
// encoding has a venc, a direction and a sign, and isEncoding decides which of the three axis
// methods shapes its pair. Those methods run the base preparation first, then setUpPair sets the
// limits, a solver finds the shape and finishPair checks it. finishPair also records the longest
// pair per axis in m_MaxBPGradDuration, for which the timing reserves room. The amplitude cap
// m_FlowGradAmplMax is shared by the axes, so each method restores the general value after
// success.
constexpr double activeVenc = 0.1;       // an encoding with a larger |venc| adds lobes
constexpr double throughPlaneCap = 10.0; // mT/m, slice and phase pairs
constexpr double readoutCap = 13.0;      // mT/m, read pairs

// An index out of range reaches the first or last entry instead of failing, for setters as well as
// getters. Callers get no sign that their index was changed.
long clampIndex(long i)
{
    return std::clamp(i, 0L, SeqBuildBlockZEBFCKernel::maxVelocityEncodings - 1);
}

// One row per axis: the slot in the duration table, the identifier formats, which take the
// encoding's number, and the texts for debug output.
struct AxisNames
{
    SEQ::GradientAxis axis;
    SeqBuildBlockZEBFCKernel::DIRECTION index;
    const char* positive;
    const char* negative;
    const char* label;
    const char* prepared;
    const char* total;
};

// Debug print-out of a lobe: its identifier, the caller's label, its timing and amplitude; with a non-zero detail also
// its axis and limits.
void printData(const sGRAD_PULSE_BASE* lobe, const char* label, int detail)
{
    std::cout << lobe->getIdent() << ' ' << label << ": start " << lobe->getStartTime() << " ramp-up "
              << lobe->getRampUpTime() << " duration " << lobe->getDuration() << " ramp-down "
              << lobe->getRampDownTime() << " amplitude " << lobe->getAmplitude();
    if (detail != 0)
        std::cout << " axis " << static_cast<int>(lobe->getAxis()) << " max " << lobe->getMaxMagnitude() << " rise "
                  << lobe->getMinRiseTime();
    std::cout << std::endl;
}

const AxisNames& namesOf(SEQ::GradientAxis axis)
{
    static const AxisNames table[] = {
        {SEQ::AXIS_PHASE, SeqBuildBlockZEBFCKernel::DIR_PHASE, "FQPhase_P%1d", "FQPhase_N%1d", "(Phase)",
         " for Phase direction", " for Phase"},
        {SEQ::AXIS_READOUT, SeqBuildBlockZEBFCKernel::DIR_READOUT, "FQRead_P%1d", "FQRead_N%1d", "(RO)",
         " for Readout direction", " for Readout"},
        {SEQ::AXIS_SLICE, SeqBuildBlockZEBFCKernel::DIR_SLICE, "FQSlice_P%1d", "FQSlice_N%1d", "(SS)",
         " for Slice Select direction", " for Slice"},
    };
    for (const AxisNames& names : table)
        if (names.axis == axis)
            return names;
    // An axis without a row falls back to the phase entry, so the returned reference is valid in
    // any case.
    return table[0];
}

} // namespace

SeqBuildBlockZEBFQKernel::SeqBuildBlockZEBFQKernel(SBBList* list) : SeqBuildBlockZEBFCKernel(list)
{
    setIdent("SBBZEBFQKernel");
    // Zero lies below the activity threshold, so a new kernel has no encoding lobes until a venc
    // and a direction are set.
    setvenc(0.0);
    setFlowDir(SEQ::FLOW_DIR_NONE);
    setFlowGradientSign(static_cast<short>(1));
}

SeqBuildBlockZEBFQKernel::~SeqBuildBlockZEBFQKernel() = default;

void SeqBuildBlockZEBFQKernel::setvenc(double venc)
{
    std::fill(std::begin(m_venc), std::end(m_venc), venc);
}
void SeqBuildBlockZEBFQKernel::setvenc(long i, double venc)
{
    m_venc[clampIndex(i)] = venc;
}
double SeqBuildBlockZEBFQKernel::getvenc(long i) const
{
    return m_venc[clampIndex(i)];
}
void SeqBuildBlockZEBFQKernel::setFlowDir(SEQ::FlowDir d)
{
    std::fill(std::begin(m_FlowDir), std::end(m_FlowDir), d);
}
void SeqBuildBlockZEBFQKernel::setFlowDir(long i, SEQ::FlowDir d)
{
    m_FlowDir[clampIndex(i)] = d;
}
SEQ::FlowDir SeqBuildBlockZEBFQKernel::getFlowDir(long i) const
{
    return m_FlowDir[clampIndex(i)];
}
void SeqBuildBlockZEBFQKernel::setFlowDirUI(SEQ::FlowDirDisplay d)
{
    std::fill(std::begin(m_FlowDirUI), std::end(m_FlowDirUI), d);
}
void SeqBuildBlockZEBFQKernel::setFlowDirUI(long i, SEQ::FlowDirDisplay d)
{
    m_FlowDirUI[clampIndex(i)] = d;
}
SEQ::FlowDirDisplay SeqBuildBlockZEBFQKernel::getFlowDirUI(long i) const
{
    return m_FlowDirUI[clampIndex(i)];
}
// Stores exactly 1 or -1, whatever the size of the argument, and zero counts as positive.
// toggleFlowGradientSign can therefore just negate the entry.
void SeqBuildBlockZEBFQKernel::setFlowGradientSign(short sign)
{
    std::fill(std::begin(m_FlowGradientSign), std::end(m_FlowGradientSign), static_cast<short>(sign < 0 ? -1 : 1));
}
void SeqBuildBlockZEBFQKernel::setFlowGradientSign(long i, short sign)
{
    m_FlowGradientSign[clampIndex(i)] = static_cast<short>(sign < 0 ? -1 : 1);
}
short SeqBuildBlockZEBFQKernel::getFlowGradientSign(long i) const
{
    return m_FlowGradientSign[clampIndex(i)];
}
bool SeqBuildBlockZEBFQKernel::isPositiveFlowGradientSign(long i) const
{
    return getFlowGradientSign(i) >= 0;
}
void SeqBuildBlockZEBFQKernel::toggleFlowGradientSign(long i)
{
    m_FlowGradientSign[clampIndex(i)] = static_cast<short>(-m_FlowGradientSign[clampIndex(i)]);
}
const sGRAD_PULSE_TRAP& SeqBuildBlockZEBFQKernel::getFlowQuantPos(long i) const
{
    return m_FlowQuantPos[clampIndex(i)];
}
const sGRAD_PULSE_TRAP& SeqBuildBlockZEBFQKernel::getFlowQuantNeg(long i) const
{
    return m_FlowQuantNeg[clampIndex(i)];
}

// An encoding adds lobes on the one axis that matches its direction. The threshold is strict, so a
// venc of 0.1 stays inactive, and the absolute value lets negative vencs through. Entries from
// m_NoOfVenc upwards are ignored even if they still hold a venc.
bool SeqBuildBlockZEBFQKernel::isEncoding(long i, SEQ::FlowDir axis) const
{
    return i < m_NoOfVenc && std::fabs(getvenc(i)) > activeVenc && getFlowDir(i) == axis;
}

// Copies the current m_FlowGradAmplMax into both lobes, so the cap for the axis must be set before
// this call; a later change doesn't reach them.
void SeqBuildBlockZEBFQKernel::setUpPair(long i, SEQ::GradientAxis axis)
{
    const AxisNames& names = namesOf(axis);
    char ident[sGRAD_PULSE_BASE::identSize];
    for (sGRAD_PULSE_TRAP* lobe : {&m_FlowQuantPos[i], &m_FlowQuantNeg[i]}) {
        lobe->setAxis(axis);
        // Dividing by the scaling factor slows the ramps when the factor is below one: a rise time
        // of 8 with a factor of 0.8 becomes 10.
        lobe->setMinRiseTime(m_GradMinRiseTime / m_GradScalingRefoc);
        lobe->setMaxMagnitude(m_FlowGradAmplMax);
    }
    std::snprintf(ident, sizeof ident, names.positive, static_cast<int>(i));
    m_FlowQuantPos[i].setIdent(ident);
    std::snprintf(ident, sizeof ident, names.negative, static_cast<int>(i));
    m_FlowQuantNeg[i].setIdent(ident);
}

bool SeqBuildBlockZEBFQKernel::finishPair(long i, SEQ::GradientAxis axis)
{
    const AxisNames& names = namesOf(axis);
    for (sGRAD_PULSE_TRAP* lobe : {&m_FlowQuantPos[i], &m_FlowQuantNeg[i]})
        if (!lobe->check()) {
            setNLSStatus(lobe->getNLSStatus());
            return false;
        }
    if ((m_DebugMaskRegistry & debugPhaseStab) != 0) {
        printData(&m_FlowQuantPos[i], (std::string("m_FlowQuantPos[cvenc] ") + names.label).c_str(), 0);
        printData(&m_FlowQuantNeg[i], (std::string("m_FlowQuantNeg[cvenc] ") + names.label).c_str(), 0);
    }
    if (isDebug(debugPhaseStab))
        std::cout << sourcePath << ".cpp: Prepared venc " << i << names.prepared << std::endl;
    // Keeps the maximum over the encodings, so that a line has the same timing whichever pair it
    // plays. Pairs of 900 and 1200 us reserve 1200.
    m_MaxBPGradDuration[names.index] =
        std::max(m_MaxBPGradDuration[names.index], m_FlowQuantPos[i].getTotalTime() + m_FlowQuantNeg[i].getTotalTime());
    return true;
}

bool SeqBuildBlockZEBFQKernel::prepSSGradient(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    for (long i = 0; i < m_NoOfVenc; ++i)
        if (isEncoding(i, SEQ::FLOW_DIR_SLICE))
            m_FlowGradAmplMax = std::min(m_GradMaxAmpl * m_GradScalingRefoc, throughPlaneCap);
    if (!SeqBuildBlockZEBFCKernel::prepSSGradient(prot, lim, expo))
        return false;
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];
    traceBipolarTime("before", SEQ::AXIS_SLICE);
    for (long i = 0; i < m_NoOfVenc; ++i) {
        if (!isEncoding(i, SEQ::FLOW_DIR_SLICE))
            continue;
        setUpPair(i, SEQ::AXIS_SLICE);
        // The solver is given a first gradient moment, not a velocity, so the venc is converted
        // for the measured nucleus.
        const double m1 = fSUVencToM1(nucleus, m_venc[i]);
        // The excitation shapes the slice pair itself, because its own slice gradient contributes
        // to the moments that the pair must balance.
        if (!excitation.calculateShortestFlowCompGradients(prot, lim, &m_FlowQuantPos[i], &m_FlowQuantNeg[i], m1,
                                                           SEQ::AXIS_SLICE, 1.0)) {
            if (!m_ContextPrepForDialog)
                SEQ_TRACE_INFO("Error in module: m_SBBExcitation[0].calculateShortestFlowCompGradients");
            // A pair that cannot be shaped is a failure, whatever the excitation recorded.
            const Status s = excitation.getNLSStatus();
            setNLSStatus(status::isFailure(s) ? s : status::flowCompLobe);
            return false;
        }
        if (!finishPair(i, SEQ::AXIS_SLICE))
            return false;
    }
    traceBipolarTime("after ", SEQ::AXIS_SLICE);
    m_FlowGradAmplMax = m_GradMaxAmpl * m_GradScalingRefoc;
    return true;
}

bool SeqBuildBlockZEBFQKernel::prepROGradient(MrProt* prot)
{
    for (long i = 0; i < m_NoOfVenc; ++i)
        if (isEncoding(i, SEQ::FLOW_DIR_READ))
            m_FlowGradAmplMax = std::min(m_GradMaxAmpl * m_GradScalingRefoc, readoutCap);
    if (!SeqBuildBlockZEBFCKernel::prepROGradient(prot))
        return false;
    // Without calculation limits the pixel size factor is neutral.
    const double f =
        getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForPixelSizeRO(prot) : 1.0;
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    // Position of the echo as a fraction of the read gradient's flat top. A readout of 2560 with
    // asymmetry 0.5 on a flat top of 3200 gives 0.4. It needs the read gradient prepared by the
    // base call above.
    const double r = m_Asymmetry * m_Readout.getDuration() / static_cast<double>(m_RO.getFlatTopTime());
    traceBipolarTime("before", SEQ::AXIS_READOUT);
    for (long i = 0; i < m_NoOfVenc; ++i) {
        if (!isEncoding(i, SEQ::FLOW_DIR_READ))
            continue;
        setUpPair(i, SEQ::AXIS_READOUT);
        // This solver takes the negative lobe first, the reverse of the order in the slice call.
        const Status s =
            fSUCalcShortestFlowComp(nucleus, m_venc[i], &m_RO, r, f, &m_FlowQuantNeg[i], &m_FlowQuantPos[i]);
        if (status::isFailure(s)) {
            if (!m_ContextPrepForDialog)
                SEQ_TRACE_INFO("Error in module: fSUCalcShortestFlowComp");
            setNLSStatus(s);
            return false;
        }
        if (!finishPair(i, SEQ::AXIS_READOUT))
            return false;
    }
    traceBipolarTime("after ", SEQ::AXIS_READOUT);
    m_FlowGradAmplMax = m_GradMaxAmpl * m_GradScalingRefoc;
    return true;
}

// Unlike the slice and read methods, this one applies the cap after the base preparation, inside
// the loop. The solver returns plain numbers here, so the lobes are prepared from them afterwards.
bool SeqBuildBlockZEBFQKernel::prepTAB(MrProt* prot)
{
    if (!SeqBuildBlockZEBFCKernel::prepTAB(prot))
        return false;
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    traceBipolarTime("before", SEQ::AXIS_PHASE);
    for (long i = 0; i < m_NoOfVenc; ++i) {
        if (!isEncoding(i, SEQ::FLOW_DIR_PHASE))
            continue;
        m_FlowGradAmplMax = std::min(m_GradMaxAmpl * m_GradScalingRefoc, throughPlaneCap);
        setUpPair(i, SEQ::AXIS_PHASE);
        sGRAD_PULSE_TRAP& pos = m_FlowQuantPos[i];
        sGRAD_PULSE_TRAP& neg = m_FlowQuantNeg[i];
        // Rise time per amplitude multiplied by the cap gives the ramp, rounded up to the raster:
        // 10 us per mT/m at 10 mT/m is 100 us. The added 0.1 keeps a result such as 99.9999 from
        // being truncated to 99.
        const long ramp = static_cast<long>(
            fRoundUpToIncrementWithinLimits(0.0, maxTime_us, pos.getMinRiseTime() * pos.getMaxMagnitude(),
                                            static_cast<double>(gradientRaster_us)) +
            0.1);
        long flatNeg = 0, flatPos = 0;
        double ampNeg = 0.0, ampPos = 0.0;
        // This form reports failure by returning zero, not through a status, so a general flow
        // compensation status is set instead.
        if (fSUCalcShortestFlowComp(nucleus, 0, 0, 0.0, ramp, m_venc[i], pos.getMaxMagnitude(), &flatNeg, &ampNeg,
                                    &flatPos, &ampPos) == 0) {
            if (!m_ContextPrepForDialog)
                SEQ_TRACE_INFO("Error in module: fSUCalcShortestFlowComp");
            setNLSStatus(status::flowCompLobe);
            return false;
        }
        // The second argument includes the ramp-up. With a ramp of 100 and a flat time of 200 the
        // duration is 300, and the lobe takes 400 in total.
        if (!neg.prepAmplitude(ramp, ramp + flatNeg, ramp, ampNeg)) {
            SEQ_TRACE_INFO("%s: failed to prep negative lobe _NLS_0x%lx", "fSUCalcShortestFlowComp",
                           static_cast<unsigned long>(neg.getNLSStatus()));
            setNLSStatus(neg.getNLSStatus());
            return false;
        }
        if (!pos.prepAmplitude(ramp, ramp + flatPos, ramp, ampPos)) {
            SEQ_TRACE_INFO("%s: failed to prep positive lope _NLS_0x%lx", "fSUCalcShortestFlowComp",
                           static_cast<unsigned long>(pos.getNLSStatus()));
            setNLSStatus(pos.getNLSStatus());
            return false;
        }
        if (!finishPair(i, SEQ::AXIS_PHASE))
            return false;
    }
    traceBipolarTime("after ", SEQ::AXIS_PHASE);
    // Undoes the cap set in the loop, so that the next axis to be prepared starts from the general
    // limit.
    m_FlowGradAmplMax = m_GradMaxAmpl * m_GradScalingRefoc;
    return true;
}

// Reads the duration table without changing it; calls before and after the pairs show how much
// they lengthened the reserved time.
void SeqBuildBlockZEBFQKernel::traceBipolarTime(const char* when, SEQ::GradientAxis axis) const
{
    if (isDebug(debugPhaseStab)) {
        const AxisNames& names = namesOf(axis);
        std::cout << sourcePath << ".cpp: MaxBPGradTime " << when << " FQ calculation "
                  << m_MaxBPGradDuration[names.index] << names.total << std::endl;
    }
}
