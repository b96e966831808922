// Preparation of the flow-compensated kernel: gradient performance, the excitations of the segments, the readouts and
// the small geometry helpers of the timing.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/EncodingCounts.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <cmath>
#include <cstdio>
#include <iostream>

using namespace fc_kernel;

namespace {

// Takes effect in fast gradient mode only; every other mode scales by 1.0.
constexpr double refocScalingMode1 = 0.87;
constexpr double empiricalFactor2D = 1.0;
// In 3D both the slab thickness and the bandwidth-time product are multiplied by this, so their
// ratio stays that of the protocol and the table.
constexpr double empiricalFactor3D = 0.8;
// Used as a divisor, so it is a spacing and not a rate: a 1000 us pulse gets 200 samples and a
// 5000 us pulse 1000. Durations in the table should stay multiples of it, because the division is
// a whole-number one.
constexpr long samplesPerUs = 5; // one RF sample per 5 us
constexpr double hadamardInitialPhase = 90.0;
constexpr long phaseStabScanLate = 1;
// The oscillator outputs of the kernel's marks: each line's excitation, and the end of the call.
constexpr long excitationOscillatorChannel = 1;
constexpr long callEndOscillatorChannel = 2;
constexpr long phaseStabScanEarly = 2;
constexpr double degree = 3.14159265358979323846 / 180.0; // radians

struct PulseShape
{
    long duration_us;
    double bandwidthTime;
};

// Pulse duration and bandwidth-time product per dimension and RF pulse type (fast, normal, low SAR).
bool pulseShape(long dimension, long type, PulseShape& shape)
{
    struct Row
    {
        long type;
        PulseShape shape2D;
        PulseShape shape3D;
    };
    // Rows are found by their type, so their order is free. A new RF pulse type needs a row here,
    // otherwise prepSRF refuses the protocol.
    static constexpr Row table[] = {
        {SEQ::RF_FAST, {1000, 2.0}, {1000, 6.4}},
        {SEQ::RF_NORMAL, {2000, 2.7}, {2000, 12.7}},
        {SEQ::RF_LOW_SAR, {5000, 3.269824374667376}, {4000, 25.4}},
    };
    for (const Row& row : table)
        if (row.type == type) {
            // Anything that is not 3D takes the 2D column; prepSRF has already refused other
            // dimensions before it calls here.
            shape = dimension == SEQ::DIM_3 ? row.shape3D : row.shape2D;
            return true;
        }
    // The shape is left untouched for an unknown type, so the caller must test the result before
    // using it.
    return false;
}

} // namespace

// Runs the preparation as a chain in which each step relies on the ones before it: limits and
// scaling first, then excitations and readouts, then the gradients and the timing. The first step
// that fails ends the chain, and the kernel is set to prepared only at the very end, which is what
// run() tests before it plays anything.
bool SeqBuildBlockZEBFCKernel::prep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    setNLSStatus(status::okPrepared);
    resetPrepared();
    m_ContextPrepForDialog = lim->isContextPrepForBinarySearch();
    // A refused count is normal while the dialog searches for valid values, so in that context
    // only the status is set and no message text goes with it.
    if (const char* countRefusal = encoding_counts::refusal(*prot)) {
        if (m_ContextPrepForDialog)
            setNLSStatus(status::general);
        else
            setNLSStatus(status::general, "SeqBuildBlockZEBFCKernel::prep", countRefusal);
        return false;
    }
    updateGradientPerformance(static_cast<SEQ::Gradients>(prot->gradSpec().mode));
    // This step has no return value; an unsupported dimension is stopped by the test of its own
    // that prepSRF makes next.
    setEmpiricalFactor(prot);
    if (!prepSRF(prot, lim, expo) || !prepRO(prot))
        return false;
    // useScaledLimits hands this amplitude to the lobes, so it has to be current before any
    // gradient step asks for scaled limits.
    m_FlowGradAmplMax = m_GradMaxAmpl * m_GradScalingRefoc;
    if (!prepSSGradient(prot, lim, expo) || !prepROGradient(prot) || !prepTAB3D(prot) || !prepTAB(prot) ||
        !prepPostRO(prot) || !prepTiming(prot))
        return false;
    expo->setPhaseStabScanPosition(m_PhaseStabilizationBeforeROSelected ? phaseStabScanEarly : phaseStabScanLate);
    // Each marker pulse has its own output channel, so line excitations and the end of a call can
    // be told apart from outside.
    m_OSC2.prep(excitationOscillatorChannel, oscillatorDuration_us);
    m_OSC1.prep(callEndOscillatorChannel, oscillatorDuration_us);
    setdEnergyPerRequest_Ws();
    m_Readout.getMDH().addToEvalInfoMask(MDH_ONLINE);
    setPrepared(true);
    if (isDebug(debugLines))
        reportPrepared();
    return true;
}

void SeqBuildBlockZEBFCKernel::reportPrepared() const
{
    std::cout << sourcePath << ".cpp: " << static_cast<const void*>(this) << std::endl;
}

void SeqBuildBlockZEBFCKernel::updateGradientPerformance(SEQ::Gradients mode)
{
    m_GradMinRiseTime = getMinRiseTime(mode, 0);
    m_GradMaxAmpl = getMaxMagnitude(mode, 0);
    // The factor is kept apart from the two limits, which stay unscaled in their members; the
    // useScaledLimits and useUnscaledLimits helpers decide per lobe which set applies.
    m_GradScalingRefoc = mode == SEQ::GRAD_FAST ? refocScalingMode1 : 1.0;
    if (isDebug(debugPerformance)) {
        std::cout << sourcePath << ".cpp: Gradient max amplitude: " << m_GradMaxAmpl << '\n'
                  << sourcePath << ".cpp: Gradient min rise time: " << m_GradMinRiseTime << '\n'
                  << sourcePath << ".cpp: m_GradScalingRefoc:     " << m_GradScalingRefoc << std::endl;
    }
}

void SeqBuildBlockZEBFCKernel::setEmpiricalFactor(MrProt* prot)
{
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        m_EmpiricalFactor = empiricalFactor2D;
        break;
    case SEQ::DIM_3:
        m_EmpiricalFactor = empiricalFactor3D;
        break;
    default:
        // The factor keeps its earlier value here; only the status tells of the refusal.
        setNLSStatus(status::general, "SeqBuildBlockZEBFCKernel::setEmpiricalFactor", "Dimension not allowed");
    }
}

// Gives the last segment the full angle and, with variable flip angles, derives each earlier one
// from its successor, hence the backward loop. The rule tan(a[i]) = sin(a[i+1]) makes successive
// excitations yield equal signal when relaxation is neglected. For 90 degrees and three segments
// the angles become about 35.3, 45 and 90.
void SeqBuildBlockZEBFCKernel::setFlipAngle(double flipAngle)
{
    for (long i = m_Segments - 1; i >= 0; --i) {
        if (i == m_Segments - 1 || !m_VariableFlipAngle)
            m_FlipAngle[i] = flipAngle;
        else
            m_FlipAngle[i] = std::atan(std::sin(m_FlipAngle[i + 1] * degree)) / degree;
    }
}

// Snaps the asymmetry down to a whole number of readout columns and limits it to 0 to 1. With 256
// columns, 0.3 means 76.8 columns, which becomes 76 and is stored as 0.296875.
void SeqBuildBlockZEBFCKernel::setAsymmetry(double asymmetry, MrProt* prot)
{
    const double resolution = static_cast<double>(prot->kSpace().baseResolution);
    const double x = std::floor(resolution * asymmetry) / resolution;
    // A base resolution of zero leads to 0/0. NaN fails both range comparisons, so without this
    // test it would reach the last branch and be stored.
    if (std::isnan(x) || x < 0.0)
        m_Asymmetry = 0.0;
    else if (x > 1.0)
        m_Asymmetry = 1.0;
    else
        m_Asymmetry = x;
}

bool SeqBuildBlockZEBFCKernel::prepSRF(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    constexpr const char* operation = "SeqBuildBlockZEBFCKernel::prepSRF";
    // Overwrites the angles of the segments in use, including those given earlier through the
    // setter for a single segment.
    setFlipAngle(prot->txSpec().flipAngle);
    const long dimension = prot->kSpace().dimension;
    PulseShape shape{};
    if (dimension != SEQ::DIM_2 && dimension != SEQ::DIM_3) {
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", operation, static_cast<int>(dimension));
        setNLSStatus(status::general);
        return false;
    }
    if (!pulseShape(dimension, prot->txSpec().rfPulseType, shape)) {
        SEQ_TRACE_ERROR("%s: Unknown rf-pulse type = %d  ", operation, static_cast<int>(prot->txSpec().rfPulseType));
        setNLSStatus(status::general);
        return false;
    }
    const GPAProxy gpa;
    const double riseTimes[3] = {gpa.getGradMinRiseTime(SEQ::GRAD_FAST), gpa.getGradMinRiseTime(SEQ::GRAD_NORMAL),
                                 gpa.getGradMinRiseTime(SEQ::GRAD_WHISPER)};
    for (long i = m_Segments - 1; i >= 0; --i) {
        sRF_PULSE_SINC& pulse = m_SRF01[i];
        pulse.setTypeExcitation();
        pulse.setDuration(shape.duration_us);
        pulse.setFlipAngle(m_FlipAngle[i]); // a negative angle is refused by the pulse, which keeps its old one
        pulse.setInitialPhase(0.0);
        pulse.setSamples(shape.duration_us / samplesPerUs);
        // Thickness and bandwidth-time product must be scaled together. A normal 3D pulse for a
        // 100 mm slab is defined with 80 mm and 10.16 instead of 12.7.
        pulse.setThickness(m_EmpiricalFactor * prot->sliceGroup().thickness);
        pulse.setBandwidthTimeProduct(m_EmpiricalFactor * shape.bandwidthTime);
        char ident[sRF_PULSE::identSize + 8];
        // The identifier starts with the segment number, counted from one, as two hexadecimal
        // digits: the first segment is 01ZebFCE and the tenth 0aZebFCE. The partner pulse adds an
        // H, which keeps the two names distinct.
        std::snprintf(ident, sizeof ident, "%2.2lxZebFCE", static_cast<unsigned long>(i + 1));
        pulse.setIdent(ident);
        // The partner pulse is copied once the first one is complete, so any new pulse setting
        // belongs above this line. Set below it, the setting would reach only one pulse of the
        // pair.
        m_SRF01H[i] = pulse;
        std::snprintf(ident, sizeof ident, "%2.2lxZebFCEH", static_cast<unsigned long>(i + 1));
        m_SRF01H[i].setIdent(ident);

        SeqBuildBlockHadamard& excitation = m_SBBExcitation[i];
        excitation.setInitialPhase(hadamardInitialPhase);
        excitation.setMinRiseTimes(riseTimes, allGradientRoles);
        excitation.setGSWDGradientPerformance(prot, lim);
        if (!excitation.setHadamardPulses(&m_SRF01[i], &m_SRF01H[i], prot, expo)) {
            setNLSStatus(excitation.getNLSStatus());
            SEQ_TRACE_ERROR("%s: Error preparing Pulse #: 0x%lx  ", operation, static_cast<unsigned long>(i));
            return false;
        }
        excitation.setPointerToCalculationLimits(getPointerToCalculationLimits());
        excitation.setGSWDGradientPerformance(prot, lim);
        if (!excitation.prep(prot, lim, expo)) {
            setNLSStatus(excitation.getNLSStatus());
            return false;
        }
        // run() reads the start time of the first block again when it works out the time between
        // RF pulse and echo.
        excitation.setStartTimeInEventBlock(excitation.getRequiredLeadTime());
    }
    // The scaled 3D pulse is thinner than the slab of the protocol, so the host's test bench is
    // told the thickness really used. With a factor of 1.0 there is no difference to report.
    if (build::isHost && dimension == SEQ::DIM_3 && m_EmpiricalFactor != 1.0)
        cSeqUT::setRFThicknessInfo(&m_SRF01[0], m_SRF01[0].getThickness());
    return true;
}

bool SeqBuildBlockZEBFCKernel::prepRO(MrProt* prot)
{
    // There are just two readout objects to fill, so any other number of contrasts is refused
    // before the array below is indexed.
    if (m_Contrasts != 1 && m_Contrasts != 2) {
        setNLSStatus(status::general);
        SEQ_TRACE_ERROR("A maximum of two contrasts are allowed for the ZEBFC Kernel, currently  %ld contrasts are "
                        "selected _NLS_0x%lx",
                        m_Contrasts, static_cast<unsigned long>(status::general));
        return false;
    }
    sREADOUT* readouts[maxContrasts] = {&m_Readout, &m_Readout2};
    const long resolution = prot->kSpace().baseResolution;
    // With one contrast the second readout is not touched and may still hold columns from an
    // earlier preparation. That is why the run code tests the number of contrasts as well as the
    // columns.
    for (long c = 0; c < m_Contrasts; ++c) {
        readouts[c]->setColumns(resolution);
        // Adding 0.5 before the cast rounds a positive dwell time to the nearest whole number:
        // 2400.8 becomes 2401, where the cast alone would give 2400.
        readouts[c]->setDwellTime(static_cast<long>(
            m_ADCOSFactor * static_cast<double>(prot->rxSpec().effDwellTime(static_cast<int>(c))) + 0.5));
        readouts[c]->getMDH().setKSpaceCentreColumn(static_cast<long>(m_Asymmetry * static_cast<double>(resolution)));
    }
    return true;
}

// Prepares a lobe without duration or amplitude, for places that need a valid pulse object but no
// gradient.
bool SeqBuildBlockZEBFCKernel::setDummyPulse(sGRAD_PULSE_TRAP& pulse)
{
    pulse.setAxis(SEQ::AXIS_SLICE);
    return pulse.prepAmplitude(0, 0, 0, 0.0);
}

// Delays a pulse until its ramp up ends, or its start lies, no earlier than that of the reference;
// it never moves a pulse forward in time. With a reference starting at 100 with a ramp of 50, a
// pulse with a ramp of 30 is moved from 90 to 120, while one already at 150 stays.
void SeqBuildBlockZEBFCKernel::moveUpStartTime(sGRAD_PULSE_TRAP& pulse, sGRAD_PULSE_TRAP& reference, eStartType type)
{
    if (type == START_RAMP_UP_END) {
        const long wanted = reference.getStartTime() + reference.getRampUpTime() - pulse.getRampUpTime();
        pulse.setStartTime(std::max(pulse.getStartTime(), wanted));
    } else if (type == START_BEGIN) {
        pulse.setStartTime(std::max(pulse.getStartTime(), reference.getStartTime()));
    }
}

// Delays a pulse until it ends no earlier than the reference, measured at the end of the flat top,
// of the ramp down, or of both. Against a reference at 100 with duration 400 and total time 450, a
// pulse of 300 and 380 needs a start of 200 for the first and 170 for the second. END_BOTH keeps
// the later one, 200.
void SeqBuildBlockZEBFCKernel::moveUpEndTime(sGRAD_PULSE_TRAP& pulse, sGRAD_PULSE_BASE& reference, eEndType type)
{
    if (type == END_FLAT_TOP || type == END_BOTH) {
        const long wanted = reference.getStartTime() + reference.getDuration() - pulse.getDuration();
        pulse.setStartTime(std::max(pulse.getStartTime(), wanted));
    }
    if (type == END_RAMP_DOWN || type == END_BOTH) {
        const long wanted = reference.getStartTime() + reference.getTotalTime() - pulse.getTotalTime();
        pulse.setStartTime(std::max(pulse.getStartTime(), wanted));
    }
}

// Time to ramp from zero to the full unscaled amplitude, rounded up so that the slew limit still
// holds on the raster: 5.3 times 20 is 106, which becomes 110 on a 10 us raster. A negative result
// of the rounding counts as zero.
long SeqBuildBlockZEBFCKernel::getGradDefRampTime()
{
    const double t = fRoundUpToIncrementWithinLimits(0.0, maxTime_us, m_GradMinRiseTime * m_GradMaxAmpl,
                                                     static_cast<double>(gradientRaster_us));
    return t < 0.0 ? 0 : static_cast<long>(t);
}

void SeqBuildBlockZEBFCKernel::useScaledLimits(sGRAD_PULSE_BASE& lobe, SEQ::GradientAxis axis) const
{
    lobe.setAxis(axis);
    lobe.setMaxMagnitude(m_FlowGradAmplMax);
    // Dividing the rise time by the factor that multiplies the amplitude leaves the ramp to full
    // amplitude as long as before. At 0.87, an amplitude of 20 with a rise time of 5 becomes 17.4
    // with about 5.75, and both ramps take 100.
    lobe.setMinRiseTime(m_GradMinRiseTime / m_GradScalingRefoc);
}

void SeqBuildBlockZEBFCKernel::useUnscaledLimits(sGRAD_PULSE_BASE& lobe, SEQ::GradientAxis axis) const
{
    lobe.setAxis(axis);
    lobe.setMaxMagnitude(m_GradMaxAmpl);
    lobe.setMinRiseTime(m_GradMinRiseTime);
}

bool SeqBuildBlockZEBFCKernel::checked(sGRAD_PULSE_BASE& lobe, bool prepared)
{
    // A lobe whose preparation failed is not checked any further. In either case its own status is
    // passed on to the kernel, so callers only have to return false.
    if (!prepared || !lobe.check()) {
        setNLSStatus(lobe.getNLSStatus());
        return false;
    }
    return true;
}
