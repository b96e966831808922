/*
 * Calculates the timing of one kernel around the echo. The excitation is prepared first and the
 * readout is placed so that the echo falls TE after the RF centre; prephasers and encoding tables
 * are then laid backwards from the readout, spoiler and rewinders after it. The steps pass limits
 * and readout geometry along in a Context, while pulses and start times go into globals that the
 * run kernel plays. Later steps read what earlier ones wrote, so the order in timingSteps is part
 * of the calculation.
 */
#include "src/sequences/kad_orm/KernelTiming.h"

#include "src/common/Steps.h"
#include "src/sequences/kad_orm/KernelTimingSteps.h"

#include "src/sequences/kad_orm/Globals.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/EncodingCounts.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

using namespace kad_orm_timing;

constexpr long sincDuration_us = 2000;
constexpr long sincSamples = 500;
constexpr double sincBandwidthTimeProduct = 2.7;
constexpr long tonePulseShort_us = 768;
constexpr long tonePulseLong_us = 1536;
// The comparison is strict: a nominal field of 3.0 takes the high-field values and 1.5 the default
// ones.
constexpr double highField_T = 2.5;
constexpr double phaseEvolutionHighField = 210.0; // degrees
constexpr double phaseEvolutionDefault = 180.0;   // degrees
// Given to both the RF pulse and the excitation block, so a change of sign here reaches the two
// together.
constexpr double requiredSlicePolarity = -1.0;

// The slice thicknesses the excitation block sizes its lobes for (mm).
constexpr double thicknessSteps_mm[] = {2.0, 3.0, 5.1, 10.1, 20.0, 70.0};

// The spoiler never asks for less than this, however weak the readout.
constexpr long minimumSpoilerMoment = 60000;     // mT/m us
constexpr double spoilerFractionOfReadout = 0.5; // of the readout's moment

// Upper bound for the lookup of the Larmor constant; an index outside 0 to 9 is answered with 0.
constexpr long maxNucleusIndex = 9;

struct ToneName
{
    long type;
    bool mirrored;
    const char* name;
};
// The tone pulse by the type byte of the protocol's tone-pulse settings and its flag byte (the mirrored ramp); any
// other type plays the flat profile.
constexpr ToneName tonePulses[] = {
    {1, false, "F27J6.EF90"},
    {1, true, "F72J6.EF90"},
    {2, false, "F36K6.EF90"},
    {2, true, "F63K6.EF90"},
};
constexpr const char* flatTonePulse = "F3DA.ALPHA_44A2_1";

const char* tonePulseName(const MrProt& prot)
{
    const long type = prot.txSpec().tonePulseType;
    // Any flag value other than 0 counts as mirrored: type 2 with flag 5 finds the mirrored entry
    // of type 2.
    const bool mirrored = prot.txSpec().tonePulseFlag != 0;
    for (const ToneName& tone : tonePulses)
        if (tone.type == type && tone.mirrored == mirrored)
            return tone.name;
    return flatTonePulse;
}

// Chooses the pulse by dimension: the external tone pulse for a 3D slab, a sinc for 2D.
// pSRFExcitation points at the chosen global itself, so the following steps see its settings
// without a copy.
Status prepareExcitationPulse(Context& c)
{
    MrProt& prot = *c.prot;
    const double thickness = prot.sliceGroup().thickness;
    const double flip = prot.txSpec().flipAngle;
    sRF_PULSE* pulse = nullptr;
    if (c.is3D()) {
        // Both conditions are needed for the 768 us pulse: water excitation at a nominal field of
        // 1.5 still gets 1536 us.
        const bool shortPulse =
            theMSU().getNominalB0() > highField_T && prot.preparations().fatSuppression == SEQ::WATER_EXCITATION;
        SRFext.setDuration(shortPulse ? tonePulseShort_us : tonePulseLong_us);
        SRFext.setExternalName(tonePulseName(prot));
        pulse = &SRFext;
    } else {
        SRFsinc.setDuration(sincDuration_us);
        SRFsinc.setSamples(sincSamples);
        SRFsinc.setBandwidthTimeProduct(sincBandwidthTimeProduct);
        pulse = &SRFsinc;
    }
    pulse->setTypeExcitation();
    pulse->setInitialPhase(0.0);
    pulse->setRequiredGSPolarity(requiredSlicePolarity);
    pulse->setThickness(thickness);
    pulse->setFlipAngle(flip);
    pSRFExcitation = pulse;
    // Copied only after duration, name, thickness and flip angle are set; taken earlier, the two
    // binomial pulses would miss the settings of this protocol.
    if (c.is3D()) {
        SRFextBino0 = SRFext;
        SRFextBino1 = SRFext;
    }
    return status::ok;
}

Status configureExcitation(Context& c)
{
    SBBExcitation.setFlipAngle(c.prot->txSpec().flipAngle);
    // Only a positive thickness that differs is handed over. One of 0 or less leaves the block's
    // old value in place, and prepareExcitation then refuses it.
    if (pSRFExcitation->getThickness() > 0.0 && pSRFExcitation->getThickness() != SBBExcitation.getThickness())
        SBBExcitation.setThickness(pSRFExcitation->getThickness());
    SBBExcitation.setRequiredGSPolarity(requiredSlicePolarity);
    SBBExcitation.setPhaseEvolution(theMSU().getNominalB0() > highField_T ? phaseEvolutionHighField
                                                                          : phaseEvolutionDefault);
    if (!SBBExcitation.setExcitationRFPulse(pSRFExcitation, c.prot, c.expo))
        return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.setExcitationRFPulse failed");
    // The globals outlive a protocol, so 2D has to take the binomial pulses out again; otherwise
    // those of an earlier 3D protocol would stay registered.
    if (c.is3D()) {
        if (!SBBExcitation.registerBinomialRFPulse(0, &SRFextBino0))
            return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.registerBinomialRFPulse (0,) failed");
        if (!SBBExcitation.registerBinomialRFPulse(1, &SRFextBino1))
            return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.registerBinomialRFPulse (1,) failed");
    } else {
        SBBExcitation.unregisterBinomialRFPulses();
    }
    if (c.hasBits(detailBits))
        std::printf("RF ident=%s,   Duration=%ld\n", pSRFExcitation->getIdent(), pSRFExcitation->getDuration());
    return status::ok;
}

// Runs after configureExcitation, because the preparation uses the pulse registered there. The
// block's lead time is read after that preparation and becomes its start, which leaves room for
// whatever must precede it in the event block.
Status prepareExcitation(Context& c)
{
    // The kernel opens the event block itself and runs the excitation inside it, so the block must
    // not open one of its own.
    SBBExcitation.setUseOwnEventBlock(false);
    myCalcLimits.setDefaultLimits();
    const double* s = thicknessSteps_mm;
    myCalcLimits.setLimitsForSliceThickness(s[0], s[1], s[2], s[3], s[4], s[5], 0, 0, 0, 0);
    if (SBBExcitation.setPointerToCalculationLimits(&myCalcLimits) == 0)
        return status::general;
    // The block keeps the last thickness above 0 for its sub-pulses, so a thickness of 0 or less would play the slab
    // of an earlier protocol where one ran before. It fails as the plain pulse does.
    if (!(pSRFExcitation->getThickness() > 0.0))
        return fail(c, status::rfInvalidPulse, "%s: SBBExcitation.prep failed");
    if (!SBBExcitation.prep(c.prot, c.lim, c.expo))
        return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.prep failed");
    SBBExcitation.setStartTimeInEventBlock(SBBExcitation.getRequiredLeadTime());
    if (c.chart())
        std::printf("%8ld  %4.1f/%4ld   %s  . . . . .  %s  %s  %s  . . . . . .\n",
                    SBBExcitation.getlStartTimeInEventBlock() + SBBExcitation.getlRFStartTime(),
                    pSRFExcitation->getFlipAngle(), pSRFExcitation->getSamples(), dots, column, column, column);
    return status::ok;
}

// Fixes the ADC start that the rest of the timing is measured from. It needs the prepared
// excitation for the RF centre and the start in the event block.
Status placeReadout(Context& c)
{
    const MrProt& prot = *c.prot;
    const double os = c.lim->getReadoutOSFactor();
    const long effDwell = prot.rxSpec().effDwellTime(0);
    if (c.hasBits(detailBits))
        std::cout << "pMrProt->rxSpec().effDwellTime()[0] = " << os * static_cast<double>(effDwell)
                  << "ns    matrix=" << prot.kSpace().baseResolution << std::endl;
    const ReadoutColumns layout = readoutColumnsFor(prot.kSpace().baseResolution);
    c.columns = layout.columns;
    c.centre = layout.centre;
    // The oversampling factor may be fractional; the product is cut to whole nanoseconds for the
    // ADC.
    c.dwell = static_cast<long>(os * static_cast<double>(effDwell));
    sADC01.setColumns(c.columns);
    sADC01.setDwellTime(c.dwell);
    sADC01.getMDH().setKSpaceCentreColumn(c.centre);
    // The centre column falls TE after the RF centre.
    const unsigned long toCentre = static_cast<unsigned long>(c.centre * c.dwell) / 1000UL;
    // With the centre at column 50 and a dwell time of 5000 ns, the echo comes 250 us into the
    // readout. For a TE of 5000, an RF centre at 1000 and a block start of 100, the ADC starts at
    // 5000 - 250 + 1000 + 100 = 5850.
    ADC01_lStart = prot.te()[0] - static_cast<long>(toCentre) + SBBExcitation.getlRFCenterTime() +
                   SBBExcitation.getlStartTimeInEventBlock();
    if (c.chart())
        std::printf("%8ld  ADC . . .   %s %3ld/%6.1f  %s  %s  %s  . . . . . .\n", ADC01_lStart, dots, c.columns,
                    static_cast<double>(c.dwell) * c.columns * 0.001, column, column, column);
    return status::ok;
}

// Returns 0 for a nucleus whose index is out of range; prepareReadoutGradient turns that into a
// refusal.
double larmorConstant(const MrProt& prot)
{
    const long index = MeasNucleus(prot.txSpec().nucleus.c_str()).getIndex();
    if (index < 0 || index > maxNucleusIndex)
        return 0.0;
    return static_cast<double>(AccMeasPerm::getInstance().get_asNucleus_lLarmorConstant(static_cast<int>(index)));
}

// c.rampTime belongs to the maximum amplitude, so a weaker lobe ramps proportionally faster at the
// same slew rate: 400 us at 20 mT/m becomes 200 us at 10 mT/m.
long rampFor(const Context& c, double amplitude)
{
    return fRoundUpToGradientRaster(static_cast<double>(c.rampTime) * amplitude / c.maxAmpl);
}

Status prepareReadoutGradient(Context& c)
{
    const MrProt& prot = *c.prot;
    const double larmor = larmorConstant(prot);
    const double columnTime_ns = static_cast<double>(prot.rxSpec().effDwellTime(0)) * c.lim->getReadoutOSFactor();
    // Without a nucleus the readout has no defined strength: refuse rather than divide by zero.
    if (larmor <= 0.0 || columnTime_ns <= 0.0 || prot.sliceGroup().readoutFOV <= 0.0)
        return status::general;
    // The amplitude that moves k-space by one step of 1/FOV per column. With a FOV of 250 mm, a
    // Larmor constant of 42576000 Hz/T and 10000 ns per column, it is 1e9 / (250 * 42.576 *
    // 10000), about 9.4 mT/m. Halving the FOV or the column time doubles it.
    c.roAmplitude = 1e9 / (prot.sliceGroup().readoutFOV * larmor * 1e-6 * columnTime_ns);
    c.roRamp = rampFor(c, c.roAmplitude);
    const long flat = fRoundUpToGradientRaster(columnTime_ns * static_cast<double>(c.columns) * 0.001);
    sGR_RO.setRampUpTime(c.roRamp);
    sGR_RO.setRampDownTime(c.roRamp);
    // A duration includes the ramp-up but not the ramp-down, so ramp and lead-in are added to the
    // flat part that covers the columns.
    sGR_RO.setDuration(flat + c.roRamp + readoutLeadIn_us);
    sGR_RO.setAmplitude(c.roAmplitude);
    // Ramp-up and lead-in are over when the rounded ADC start is reached, so sampling falls on the
    // flat top.
    GR_RO_lStart = fRoundUpToGradientRaster(static_cast<double>(ADC01_lStart)) - c.roRamp - readoutLeadIn_us;
    if (!sGR_RO.prep() || !sGR_RO.check())
        return eventStatus(sGR_RO);
    chartGradient(c, "RO", GR_RO_lStart, sGR_RO, ChartColumn::Read);
    return status::ok;
}

// Two lobes before the readout that null the read moment and its first moment at the echo.
Status prepareFlowCompensatedPrephaser(Context& c, long flatToEcho)
{
    long flat1 = 0;
    long flat2 = 0;
    double amp1 = 0.0;
    double amp2 = 0.0;
    const MeasNucleus nucleus(c.prot->txSpec().nucleus.c_str());
    if (fSUCalcShortestFlowComp(nucleus, c.roRamp, flatToEcho, c.roAmplitude, c.rampTime, 0.0, c.maxAmpl, &flat1, &amp1,
                                &flat2, &amp2) == 0)
        return fail(c, status::noFlowCompFits, "%s: fSUCalcShortestFlowComp (RO) failed");
    sGR_04.setMaxMagnitude(c.maxAmpl);
    // As the duration includes the ramp-up, the ramp time is added to the flat time from the
    // solver.
    if (!sGR_04.prepAmplitude(c.rampTime, c.rampTime + flat2, c.rampTime, amp2))
        return eventStatus(sGR_04);
    // Placed backwards: the ramp-down of this lobe ends exactly where the readout begins to ramp
    // up, and sGR_02 is joined to this lobe in the same way below.
    GR_04_lStart = GR_RO_lStart - sGR_04.getDuration() - c.rampTime;
    chartGradient(c, "GR4", GR_04_lStart, sGR_04, ChartColumn::Read);
    if (!sGR_04.check())
        return eventStatus(sGR_04);
    sGR_02.setMaxMagnitude(c.maxAmpl);
    if (!sGR_02.prepAmplitude(c.rampTime, c.rampTime + flat1, c.rampTime, amp1))
        return eventStatus(sGR_02);
    GR_02_lStart = GR_04_lStart - sGR_02.getDuration() - c.rampTime;
    return status::ok;
}

// One lobe before the readout with the readout's moment up to the echo, negated.
Status preparePlainPrephaser(Context& c, long flatToEcho)
{
    sGR_04.setMaxMagnitude(c.maxAmpl);
    // The ramp counts half, being a triangle. At 10 mT/m with 400 us of flat top before the echo
    // and a ramp of 200 us, the moment is -(10 * 500) = -5000.
    const double moment = -(c.roAmplitude * static_cast<double>(flatToEcho + c.roRamp / 2));
    if (!sGR_04.prepSymmetricTOTShortestTime(moment) || !sGR_04.check())
        return eventStatus(sGR_04);
    // The second lobe is emptied so that nothing is left of an earlier flow-compensated protocol.
    if (!sGR_02.prepAmplitude(0, 0, 0, 0.0))
        return eventStatus(sGR_02);
    GR_04_lStart = GR_RO_lStart - sGR_04.getDuration() - sGR_04.getRampDownTime();
    // The empty lobe takes the start of the real one, so the caller's test of GR_02_lStart against
    // the RF end covers sGR_04 here.
    GR_02_lStart = GR_04_lStart;
    return status::ok;
}

Status prepareReadoutPrephaser(Context& c)
{
    // Flat time from the end of the ramp-up to the echo, lead-in included. It relies on the
    // readout's start and ramp from the step before.
    const long flatToEcho = c.echoTime() - GR_RO_lStart - c.roRamp;
    const long fc = c.flowComp();
    const bool compensated = fc == SEQ::FLOW_COMPENSATION_READ_SLICE || fc == SEQ::FLOW_COMPENSATION_READ;
    const Status s =
        compensated ? prepareFlowCompensatedPrephaser(c, flatToEcho) : preparePlainPrephaser(c, flatToEcho);
    if (s != status::ok)
        return s;
    chartGradient(c, "GR2", GR_02_lStart, sGR_02, ChartColumn::Read);
    if (!sGR_02.prep() || !sGR_02.check())
        return eventStatus(sGR_02);
    // GR_02_lStart is the earliest start on the read axis in both variants; if it lies before the
    // RF end, TE is too short.
    if (GR_02_lStart < c.rfEnd())
        return fail(c, status::negativeTEFill, "%s: SEQU__NEGATIV_TEFILL from GR02/SRF01: %d %d", GR_02_lStart,
                    c.rfEnd());
    return status::ok;
}

Status prepareSpoiler(Context& c)
{
    const double readoutMoment = fGSLGetROMoment(c.prot);
    // Half the readout's moment, but at least 60000: a readout of 150000 gives 75000, and one of
    // 100000 gives 60000.
    const double moment = readoutMoment >= 2.0 * minimumSpoilerMoment ? spoilerFractionOfReadout * readoutMoment
                                                                      : static_cast<double>(minimumSpoilerMoment);
    // With equal ramps the moment is amplitude times duration, so the division gives the duration
    // directly: 75000 at 20 mT/m takes 3750 us.
    const long d = fRoundUpToGradientRaster(moment / c.maxAmpl);
    GR_sp.setMaxMagnitude(c.maxAmpl);
    GR_sp.setRampUpTime(c.rampTime);
    GR_sp.setRampDownTime(c.rampTime);
    // A duration shorter than the ramp-up cannot be played. Where this floor applies, the spoiler
    // has more moment than asked for.
    GR_sp.setDuration(std::max(d, c.rampTime));
    GR_sp.setAmplitude(c.maxAmpl);
    // The spoiler ramps up while the readout ramps down.
    GR_sp.setStartTime(GR_RO_lStart + sGR_RO.getDuration());
    chartGradient(c, "GRs", GR_sp.getStartTime(), GR_sp, ChartColumn::Read);
    if (!GR_sp.prep() || !GR_sp.check())
        return eventStatus(GR_sp);
    return status::ok;
}

using Step = Status (*)(Context&);
// The readout needs the RF centre, the prephaser needs the readout gradient, and the tables need
// the ADC start and the column layout. Slice refocusing is tested against the partition table, and
// the fill times need the ends of the lobes, so a step can be moved only if what it reads is still
// written before it.
constexpr Step timingSteps[] = {
    prepareExcitationPulse, configureExcitation,     prepareExcitation, placeReadout,
    prepareReadoutGradient, prepareReadoutPrephaser, prepareSpoiler,    preparePhaseTables,
    preparePartitionTables, prepareSliceRefocusing,  fitFillTimes,
};

} // namespace

namespace kad_orm_timing {

// Prints one row of the timing chart, with the lobe's figures in the column of its axis and the
// placeholder in the other two. It changes no timing, and snprintf cuts an oversized cell short
// instead of writing past the buffer.
void chartGradient(const Context& c, const char* label, long start, const sGRAD_PULSE_BASE& g, ChartColumn where)
{
    if (!c.chart())
        return;
    char cell[40];
    std::snprintf(cell, sizeof cell, "%5.2f/%4ld/%5ld/%4ld", g.getAmplitude(), g.getRampUpTime(), g.getDuration(),
                  g.getRampDownTime());
    std::printf("%8ld  %-3s . . .   %s  . . . . .  %s  %s  %s  . . . . . .\n", start, label, dots,
                where == ChartColumn::Phase ? cell : column, where == ChartColumn::Read ? cell : column,
                where == ChartColumn::Slice ? cell : column);
}

// Called before a lobe is prepared, since the shortest-time preparations work within these limits.
// The rise time is per unit of amplitude, not for the whole ramp.
void setLobeLimits(sGRAD_PULSE_BASE& lobe, double maxAmpl, double riseTime)
{
    lobe.setMaxMagnitude(maxAmpl);
    lobe.setMinRiseTime(riseTime);
}

} // namespace kad_orm_timing

ReadoutColumns readoutColumnsFor(long baseResolution)
{
    // Two base resolutions have columns of their own, with the centre 50 columns in; the others keep five eighths
    // of their columns, the centre one eighth in.
    struct OwnColumns
    {
        long baseResolution;
        long columns;
    };
    constexpr OwnColumns ownColumns[] = {{256, 178}, {320, 210}};
    constexpr long ownCentre = 50;
    constexpr long eighths = 8;
    constexpr long keptEighths = 5;
    for (const OwnColumns& own : ownColumns)
        if (own.baseResolution == baseResolution)
            return {own.columns, ownCentre};
    // The division comes first and drops the remainder: 512 gives 320 columns with the centre at
    // 64, while 100 gives 60 columns with the centre at 12.
    return {keptEighths * (baseResolution / eighths), baseResolution / eighths};
}

// The two refusals come before the first step, so a protocol turned away here leaves the global
// pulses and start times as they were.
Status fSEQCalculateKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lSBBTime, long lRampTime, double MaxAmpl,
                           double dMinRiseTime)
{
    if (prot->kSpace().dimension == SEQ::DIM_1)
        return status::general;
    if (const char* countRefusal = encoding_counts::refusal(*prot)) {
        // A binary search tries many protocols and expects some to be refused, so the message is
        // kept out of the trace then.
        if (!lim->isContextPrepForBinarySearch())
            SEQ_TRACE_ERROR("%s: %s", "fSEQCalculateKernel", countRefusal);
        return status::general;
    }
    // Filled by position: the arguments must stay in the order of the Context's members. The
    // readout geometry is added by the steps as they run.
    Context c{prot, lim, expo, lSBBTime, lRampTime, MaxAmpl, dMinRiseTime};
    return steps::run(c, timingSteps);
}
