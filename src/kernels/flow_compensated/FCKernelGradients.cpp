// The gradients of one line of the flow-compensated kernel: the flow-compensated slice refocusing and readout
// prephasing, the encoding tables, the phase-stabilisation events and the spoiler.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/GradientSolvers.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <cmath>

using namespace fc_kernel;

namespace {

constexpr long spoilerFlatDuration_us = 950;
constexpr double spoilerAmplitude = 10.0;                                                        // mT/m
// 10 mT/m for 950 us is 9500 mT/m us. prepSpoil holds this product constant when the gradient
// limit forces a lower amplitude.
constexpr double spoilerMoment = spoilerAmplitude * static_cast<double>(spoilerFlatDuration_us); // mT/m us
// Compared with the excitation's last slice amplitude by a strict "greater than": exactly 10 still
// takes the fixed spoiler, and so does a negative amplitude.
constexpr double spoilerContinuesAbove = 10.0;
// Multiplies the minimum rise time to give the spoiler's ramp: a rise time of 5 gives 50 before
// rounding up to the raster.
constexpr double spoilerRiseFactor = 10.0;
constexpr double halfReadoutMoment = 0.5;
// Two such lobes of equal timing cancel the early phase-stabilisation gradient: with that one at
// -6, each lobe has +3, and 3 - 6 + 3 is 0. Changing this factor breaks the balance.
constexpr double earlyLobeFactor = -0.5;

// Prepares a lobe with no duration and no amplitude, so that it adds nothing to the sums of total
// times and can still be run like the others. The result is not looked at here; the callers pass
// the lobe through checked later.
void zero(sGRAD_PULSE_TRAP& lobe)
{
    lobe.prepAmplitude(0, 0, 0, 0.0);
}

// The moment a plain prephaser must give so that the readout gradient's moment is zero at its echo.
// Where the echo lies on the readout gradient's flat top (0 its start, 1 its end): the readout's echo column, the flat
// top being the sampling time rounded up to the raster.
double echoFraction(const sGRAD_PULSE_RO& ro, const sREADOUT& adc, double asymmetry)
{
    // The flat top must already be calculated, as it is the divisor. With a sampling time of 2555
    // us, a flat top of 2560 us and an asymmetry of 0.5 the echo lies at 1277.5 / 2560, about
    // 0.499, slightly before the middle.
    return adc.getDuration() * asymmetry / static_cast<double>(ro.getFlatTopTime());
}

// The moment that brings k = 0 to the echo column: the ramp-up and the flat top up to the echo (echoAt as
// echoFraction gives it).
double plainPrephaseMoment(const sGRAD_PULSE_RO& ro, double echoAt)
{
    const double flat = static_cast<double>(ro.getFlatTopTime());
    // The ramp counts half, being a triangle. With amplitude 10, flat top 2560, ramp 100 and the
    // echo at 0.5 the result is -10 * (1280 + 50) = -13300; the sign opposes the readout gradient.
    return -ro.getAmplitude() * (flat * echoAt + 0.5 * static_cast<double>(ro.getRampUpTime()));
}

} // namespace

// Prepares the two slice lobes that follow the excitation. The excitation block must be prepared
// beforehand, since its refocusing moment or its own flow-compensation calculation supplies the
// lobes. On failure the kernel takes over the block's status where the block was the one to fail.
bool SeqBuildBlockZEBFCKernel::prepSSGradient(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    useScaledLimits(m_SSComp, SEQ::AXIS_SLICE);
    useScaledLimits(m_SSRefoc, SEQ::AXIS_SLICE);
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];
    if (!m_NeedFlowCompCalculation) {
        // Without calculation limits the factor is 1 and the moment stays as the excitation asks.
        const double factor =
            getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForSliceThickness(prot) : 1.0;
        const double moment = excitation.getGSData().getdRequiredRefocusingMoment();
        if (!checked(m_SSComp, m_SSComp.prepSymmetricTOTShortestTime(moment * factor)) ||
            !checked(m_SSComp, m_SSComp.prepSymmetricTOTShortestTime(moment)))
            return false;
        // In the plain case m_SSComp does the whole refocusing, so the other lobe is emptied and
        // adds nothing to the slice duration below.
        zero(m_SSRefoc);
    } else if (!excitation.calculateShortestFlowCompGradients(prot, lim, &m_SSRefoc, &m_SSComp, 0.0, SEQ::AXIS_SLICE,
                                                              1.0)) {
        // Preparation for the dialog stays silent in the trace; the status is set in either case,
        // so the caller still learns the reason.
        if (!m_ContextPrepForDialog)
            SEQ_TRACE_ERROR("Error in module: m_SBBExcitation[0].calculateShortestFlowCompGradients");
        setNLSStatus(excitation.getNLSStatus());
        return false;
    }
    if (!excitation.checkGradients(prot, lim)) {
        setNLSStatus(excitation.getNLSStatus());
        return false;
    }
    // Neither zero() nor the flow-compensation calculation has passed the individual lobes through
    // checked, so both are put through it here, whichever branch was taken.
    if (!checked(m_SSRefoc, true) || !checked(m_SSComp, true))
        return false;
    m_MaxBPGradDuration[DIR_SLICE] = m_SSRefoc.getTotalTime() + m_SSComp.getTotalTime();
    return true;
}

// Calculates the readout gradient first and its prephasers from it, then repeats this for a second
// contrast. The dwell times of m_Readout and m_Readout2, and m_Asymmetry, must be set before the
// call.
bool SeqBuildBlockZEBFCKernel::prepROGradient(MrProt* prot)
{
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    const double f =
        getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForPixelSizeRO(prot) : 1.0;
    // The readout gradient works with the unscaled limits, while the lobes around it take the
    // scaled ones.
    useUnscaledLimits(m_RO, SEQ::AXIS_READOUT);
    useScaledLimits(m_RODephas, SEQ::AXIS_READOUT);
    useScaledLimits(m_ROComp, SEQ::AXIS_READOUT);
    if (!checked(m_RO, fSUCalcROGrad(&m_RO, prot, &m_Readout, static_cast<double>(m_Readout.getDwellTime()),
                                     roEqualRamps, f)))
        return false;
    // Must follow fSUCalcROGrad, which determines the flat top this fraction refers to.
    const double r = echoFraction(m_RO, m_Readout, m_Asymmetry);
    if (m_NeedFlowCompCalculation) {
        const Status s = fSUCalcShortestFlowComp(nucleus, 0.0, &m_RO, r, f, &m_RODephas, &m_ROComp);
        if (status::isFailure(s)) {
            setNLSStatus(s);
            if (!m_ContextPrepForDialog)
                SEQ_TRACE_ERROR("Error in module: fSUCalcShortestFlowComp");
            return false;
        }
    } else {
        // Without flow compensation one lobe is enough: m_ROComp carries the full prephasing
        // moment and m_RODephas is empty.
        zero(m_RODephas);
        const double moment = plainPrephaseMoment(m_RO, r);
        if (!checked(m_ROComp, m_ROComp.prepSymmetricTOTShortestTime(moment * f)) ||
            !checked(m_ROComp, m_ROComp.prepSymmetricTOTShortestTime(moment)))
            return false;
    }
    if (!checked(m_RODephas, true) || !checked(m_ROComp, true))
        return false;
    // Entered before the second contrast is considered, so this duration covers only the lobes
    // that prephase the first readout.
    m_MaxBPGradDuration[DIR_READOUT] = m_RODephas.getTotalTime() + m_ROComp.getTotalTime();
    // Any number of contrasts other than two ends here with success and leaves m_RO2 and its four
    // lobes as they were.
    if (m_Contrasts != 2)
        return true;

    useUnscaledLimits(m_RO2, m_RO.getAxis());
    for (sGRAD_PULSE_TRAP* lobe : {&m_ROComp2, &m_ROComp2a, &m_ROComp2b, &m_ROComp2c})
        useScaledLimits(*lobe, m_RO.getAxis());
    if (!checked(m_RO2, fSUCalcROGrad(&m_RO2, prot, &m_Readout2, static_cast<double>(m_Readout2.getDwellTime()),
                                      roEqualRamps, f)))
        return false;
    if (m_NeedFlowCompCalculation) {
        // Between the echoes the pair that prephases a readout is played mirrored in time: it rewinds the first
        // readout from its echo, the second pair prephases the second readout.
        const double r2 = echoFraction(m_RO2, m_Readout2, m_Asymmetry);
        // Seen from its end, the first readout has its echo at 1 - r: an echo at 0.4 of the flat
        // top is 0.6 away from the end. Both calculations run before the loop looks at either
        // result, and the first failure is the one reported.
        for (Status s : {fSUCalcShortestFlowComp(nucleus, 0.0, &m_RO, 1.0 - r, f, &m_ROComp2a, &m_ROComp2),
                         fSUCalcShortestFlowComp(nucleus, 0.0, &m_RO2, r2, f, &m_ROComp2b, &m_ROComp2c)})
            if (status::isFailure(s)) {
                setNLSStatus(s);
                if (!m_ContextPrepForDialog)
                    SEQ_TRACE_ERROR("Error in module: fSUCalcShortestFlowComp");
                return false;
            }
    } else {
        zero(m_ROComp2a);
        zero(m_ROComp2);
        zero(m_ROComp2b);
        const double moment = plainPrephaseMoment(m_RO2, echoFraction(m_RO2, m_Readout2, m_Asymmetry));
        if (!checked(m_ROComp2c, m_ROComp2c.prepSymmetricTOTShortestTime(moment * f)) ||
            !checked(m_ROComp2c, m_ROComp2c.prepSymmetricTOTShortestTime(moment)))
            return false;
    }
    for (sGRAD_PULSE_TRAP* lobe : {&m_ROComp2, &m_ROComp2a, &m_ROComp2b, &m_ROComp2c})
        if (!checked(*lobe, true))
            return false;
    return true;
}

// Finds one ramp and duration that serve the whole range of lines, then prepares the encoding
// table and its rewinder with this same timing. m_LinesToMeasure must be known by now.
bool SeqBuildBlockZEBFCKernel::prepTAB(MrProt* prot)
{
    useScaledLimits(m_TABPE, SEQ::AXIS_PHASE);
    useScaledLimits(m_TABPERefoc, SEQ::AXIS_PHASE);
    const double factor =
        getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForPixelSizePE(prot) : 1.0;
    // The factor enlarges the step for the timing search alone; prepPE below takes its encoding
    // from the protocol.
    const double step = fGSLGetPEDeltaMoment(prot) * factor;
    // The cast cuts off a half: 255 lines give 127. With 256 lines of which 192 are measured, the
    // range handed to the timing runs from -128 to 64.
    const long half = static_cast<long>(static_cast<double>(prot->kSpace().phaseEncodingLines) * 0.5);
    long ramp = 0;
    long duration = 0;
    const Status s = fGSLGetShortestTabTiming(step, SEQ::DIR_ASCENDING, 0.0, -half, m_LinesToMeasure - half,
                                              m_TABPE.getMaxMagnitude(), m_TABPE.getMinRiseTime(), &ramp, &duration);
    if (status::isFailure(s)) {
        setNLSStatus(s);
        SEQ_TRACE_ERROR("Error in module fGSLGetShortestTabTiming");
        return false;
    }
    // The two tables run in opposite directions and are prepared at opposite ends of the range.
    if (!checked(m_TABPE, m_TABPE.prepPE(ramp, duration, ramp, prot, SEQ::DIR_ASCENDING, 0.0, -half)) ||
        !checked(m_TABPERefoc,
                 m_TABPERefoc.prepPE(ramp, duration, ramp, prot, SEQ::DIR_DESCENDING, 0.0, m_LinesToMeasure - half)))
        return false;
    // The tables' duration is not entered for the phase axis; it stays at 0.
    m_MaxBPGradDuration[DIR_PHASE] = 0;
    return true;
}

// The partition counterpart of prepTAB, on the slice axis. In 2D both tables are prepared empty
// and the call succeeds; a dimension other than 2D or 3D is refused with a status.
bool SeqBuildBlockZEBFCKernel::prepTAB3D(MrProt* prot)
{
    useScaledLimits(m_TAB3D, SEQ::AXIS_SLICE);
    useScaledLimits(m_TAB3DRefoc, SEQ::AXIS_SLICE);
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        return checked(m_TAB3D, m_TAB3D.prepAmplitude(0, 0, 0, 0.0)) &&
               checked(m_TAB3DRefoc, m_TAB3DRefoc.prepAmplitude(0, 0, 0, 0.0));
    case SEQ::DIM_3:
        break;
    default:
        setNLSStatus(status::general, "SeqBuildBlockZEBFCKernel::prepTAB3D", "Dimension not allowed");
        return false;
    }
    const double factor =
        getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForPixelSize3D(prot) : 1.0;
    const double step = fGSLGet3DDeltaMoment(prot) * factor;
    long measured = 0;
    // The number of measured partitions may itself be refused; that status is passed on, and no
    // table is prepared.
    if (const Status partitions = partitionsToMeasure(*prot, measured); status::isFailure(partitions)) {
        setNLSStatus(partitions);
        return false;
    }
    // With 32 partitions, all measured, the range goes from -16 to 16.
    const long half = static_cast<long>(static_cast<double>(prot->kSpace().partitions) * 0.5);
    long ramp = 0;
    long duration = 0;
    const Status s = fGSLGetShortestTabTiming(step, SEQ::DIR_ASCENDING, 0.0, -half, measured - half,
                                              m_TAB3D.getMaxMagnitude(), m_TAB3D.getMinRiseTime(), &ramp, &duration);
    if (status::isFailure(s)) {
        setNLSStatus(s);
        SEQ_TRACE_ERROR("Error in module fGSLGetShortestTabTiming");
        return false;
    }
    return checked(m_TAB3D, m_TAB3D.prep3D(ramp, duration, ramp, prot, SEQ::DIR_ASCENDING, 0.0, -half)) &&
           checked(m_TAB3DRefoc,
                   m_TAB3DRefoc.prep3D(ramp, duration, ramp, prot, SEQ::DIR_DESCENDING, 0.0, measured - half));
}

// Prepares what follows the imaging readout. The phase-stabilisation events must come before the
// spoiler, because prepSpoil reads the sign of m_PhaseStabRO, and both need the readout gradients
// already calculated.
bool SeqBuildBlockZEBFCKernel::prepPostRO(MrProt* prot)
{
    if (m_PhaseStabilization) {
        if (!prepPhaseStab(prot))
            return false;
    } else {
        // Emptying the events keeps values from an earlier preparation with phase stabilisation
        // from surviving. The casts give the list one common element type, as the lobes are of
        // different classes.
        for (sGRAD_PULSE_BASE* lobe :
             {static_cast<sGRAD_PULSE_BASE*>(&m_PhaseStabRO), static_cast<sGRAD_PULSE_BASE*>(&m_PhaseStabEarlyRO),
              static_cast<sGRAD_PULSE_BASE*>(&m_PhaseStabDephase), static_cast<sGRAD_PULSE_BASE*>(&m_PhaseStabEarlyPre),
              static_cast<sGRAD_PULSE_BASE*>(&m_PhaseStabEarlyPost)}) {
            lobe->setAxis(SEQ::AXIS_SLICE);
            lobe->prepAmplitude(0, 0, 0, 0.0);
        }
        m_PhaseStabReadout.setColumns(0);
        m_PhaseStabEarlyReadout.setColumns(0);
    }
    return prepSpoil(prot);
}

// Builds the late scan first and copies it for the early one, so whatever both should share has to
// be set before the copy. It then calculates the lobes that balance each of the two scans.
bool SeqBuildBlockZEBFCKernel::prepPhaseStab(MrProt* prot)
{
    const double resolution = static_cast<double>(prot->kSpace().baseResolution);
    // Rounds the dwell time up to a multiple of 100 ns, so the scan is never shorter than asked.
    // For 1000 us, 256 columns and oversampling 2, 1953.125 ns becomes 2000; the readout is then
    // set to 4000 ns, and 256 columns span 1024 us.
    const double dwell_ns =
        std::ceil(static_cast<double>(m_PhaseStabilizationRODuration) * 1000.0 / resolution / m_ADCOSFactor * 0.01) *
        100.0;
    m_PhaseStabReadout.setColumns(prot->kSpace().baseResolution);
    m_PhaseStabReadout.setDwellTime(static_cast<long>(m_ADCOSFactor * dwell_ns + 0.5));
    m_PhaseStabReadout.getMDH().setKSpaceCentreColumn(static_cast<long>(resolution * 0.5));
    m_PhaseStabEarlyReadout = m_PhaseStabReadout;
    // The assignment copies the identifier too, so the early event needs its own name back.
    m_PhaseStabEarlyReadout.setIdent("PhaseStabEarlyReadout");

    const double f =
        getPointerToCalculationLimits() ? getPointerToCalculationLimits()->getFactorForPixelSizeRO(prot) : 1.0;
    useUnscaledLimits(m_PhaseStabRO, SEQ::AXIS_READOUT);
    if (!checked(m_PhaseStabRO, fSUCalcROGrad(&m_PhaseStabRO, prot, &m_PhaseStabReadout,
                                              static_cast<double>(m_PhaseStabReadout.getDwellTime()), roEqualRamps, f)))
        return false;
    // Turns the polarity round from what fSUCalcROGrad delivered. The gradient has to be prepared
    // again after the change, and the copy for the early scan is taken only then.
    m_PhaseStabRO.setAmplitude(-m_PhaseStabRO.getAmplitude());
    if (!checked(m_PhaseStabRO, m_PhaseStabRO.prep()))
        return false;
    m_PhaseStabEarlyRO = m_PhaseStabRO;
    m_PhaseStabEarlyRO.setIdent("PhaseStabEarlyRO");
    if (!checked(m_PhaseStabEarlyRO, m_PhaseStabEarlyRO.prep()))
        return false;

    // The dephaser takes the last imaging readout gradient from its echo to its end and the phase-stabilisation
    // gradient from its start to the middle of its flat top.
    const sGRAD_PULSE_RO& ro = lastReadoutGradient();
    // Counted from the start of the ramp: ramp 100, flat top 2560 and asymmetry 0.5 put the echo
    // at 1380.
    const long echo = ro.getRampUpTime() + static_cast<long>(m_Asymmetry * static_cast<double>(ro.getFlatTopTime()));
    const double m1 = ro.getMomentum(echo, ro.getTotalTime());
    const long middle = m_PhaseStabRO.getRampUpTime() + m_PhaseStabRO.getFlatTopTime() / 2;
    const double m2 = m_PhaseStabRO.getMomentum(0, middle);
    useUnscaledLimits(m_PhaseStabDephase, SEQ::AXIS_READOUT);
    // If 13300 remains after the imaging echo and the inverted gradient gives -12000 up to its
    // middle, the dephaser gets -1300, and the sum at the middle is zero.
    if (!checked(m_PhaseStabDephase, m_PhaseStabDephase.prepSymmetricTOTShortestTime(-(m1 + m2))))
        return false;

    useUnscaledLimits(m_PhaseStabEarlyPre, SEQ::AXIS_READOUT);
    // Ramps and duration are taken from the early readout gradient; only with equal timing does
    // the amplitude factor alone decide the moment, so the two lobes together cancel the gradient.
    if (!checked(m_PhaseStabEarlyPre,
                 m_PhaseStabEarlyPre.prepAmplitude(m_PhaseStabEarlyRO.getRampUpTime(), m_PhaseStabEarlyRO.getDuration(),
                                                   m_PhaseStabEarlyRO.getRampDownTime(),
                                                   earlyLobeFactor * m_PhaseStabEarlyRO.getAmplitude())))
        return false;
    m_PhaseStabEarlyPost = m_PhaseStabEarlyPre;
    m_PhaseStabEarlyPost.setIdent("PhaseStabEarlyPost");
    return checked(m_PhaseStabEarlyPost, m_PhaseStabEarlyPost.prep());
}

// Chooses among three spoilers: one that continues the excitation's slice amplitude, one of fixed
// moment on the slice axis, and one on the readout axis scaled to the last readout gradient.
bool SeqBuildBlockZEBFCKernel::prepSpoil(MrProt* prot)
{
    const long dimension = prot->kSpace().dimension;
    if (dimension != SEQ::DIM_2 && dimension != SEQ::DIM_3) {
        setNLSStatus(status::general, "SeqBuildBlockZEBFCKernel::prepSpoil", "Dimension not allowed");
        return false;
    }
    if (dimension == SEQ::DIM_2 && (m_Segments > 1 || m_NoOfVenc > 1)) {
        // Several lines per call: the spoiler is a slice lobe that ends its flat top at the next excitation.
        const SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];
        const GradAxisDataForSBBExcitation gs = excitation.getGSData();
        m_SSpoil.setAxis(SEQ::AXIS_SLICE);
        // A strong slice gradient is carried on at its own amplitude with the excitation's ramps,
        // so the limits come from the excitation as well and not from the kernel's scaled set.
        if (gs.getdLastAmplitude() > spoilerContinuesAbove) {
            const auto mode = static_cast<SEQ::Gradients>(prot->gradSpec().mode);
            m_SSpoil.setMaxMagnitude(excitation.getMaxMagnitude(mode, 0));
            m_SSpoil.setMinRiseTime(excitation.getMinRiseTime(mode, 0));
            return checked(m_SSpoil, m_SSpoil.prepAmplitude(gs.getlFirstRampUpTime(), spoilerFlatDuration_us,
                                                            gs.getLastRampDownTime(), gs.getdLastAmplitude()));
        }
        useScaledLimits(m_SSpoil, SEQ::AXIS_SLICE);
        const long ramp = fRoundUpToGradientRaster(m_SSpoil.getMinRiseTime() * spoilerRiseFactor);
        // A gradient system that cannot reach the spoiler's amplitude spoils as much at its own limit, for longer.
        if (m_SSpoil.getMaxMagnitude() < spoilerAmplitude) {
            const double amplitude = m_SSpoil.getMaxMagnitude();
            // At a limit of 8 mT/m this is 9500 / 8 = 1187.5 us before rounding up. The ramp is
            // kept, although the lower amplitude would allow a shorter one.
            const long duration = fRoundUpToGradientRaster(spoilerMoment / amplitude);
            return checked(m_SSpoil, m_SSpoil.prepAmplitude(ramp, duration, ramp, amplitude));
        }
        return checked(m_SSpoil, m_SSpoil.prepAmplitude(ramp, spoilerFlatDuration_us, ramp, spoilerAmplitude));
    }
    useScaledLimits(m_SSpoil, SEQ::AXIS_READOUT);
    double moment = halfReadoutMoment * lastReadoutGradient().getMomentumTOT();
    // The spoiler takes the direction of the phase-stabilisation gradient: 13300 becomes -13300
    // when that one is negative. The size still comes from the imaging readout.
    if (m_PhaseStabilization)
        moment = std::copysign(moment, m_PhaseStabRO.getMomentumTOT());
    return checked(m_SSpoil, m_SSpoil.prepSymmetricTOTShortestTime(moment));
}
