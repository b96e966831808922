/*
 * Turns a derived block's plan into RF pulses and gradient lobes with fixed start times, then
 * plays them as one event block. prep asks the derived class for the plan, prepares the pulses,
 * shapes the lobes around them and lays everything out on a common time axis. run only reads those
 * stored results, so a successful prep has to come first. The plan, the pulse pointers and the
 * start times share one index, the pulse's place in the plan.
 */
#include "platform/blocks/PreparationPulseBlock.h"

#include "platform/blocks/SeqBuildBlockExcitation.h"
#include "platform/events/EventBlock.h"
#include "platform/events/LobeShape.h"
#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr long samplingInterval_us = 5; // one RF sample every 5 us
// Degrees a frequency of 1 Hz accumulates in 1 us.
constexpr double degreesPerHzMicrosecond = 360e-6;
// The order matches the entries of GradientMoments, so one index selects both a moment and the
// lobe on its axis.
constexpr std::array<SEQ::GradientAxis, 3> logicalAxes = {SEQ::AXIS_PHASE, SEQ::AXIS_READOUT, SEQ::AXIS_SLICE};

// Room for the block's identifier and the operation or pulse name that follows it in a message or pulse name.
constexpr std::size_t nameSuffixSize = 16;

// The three lobes start together, so the longest decides when the next event may begin.
long longestTotal(const std::array<sGRAD_PULSE_TRAP, 3>& lobes)
{
    long total = 0;
    for (const sGRAD_PULSE_TRAP& lobe : lobes)
        total = std::max(total, lobe.getTotalTime());
    return total;
}

void setRole(sRF_PULSE& pulse, RFRole role)
{
    switch (role) {
    case RFRole::Excitation:
        pulse.setTypeExcitation();
        break;
    case RFRole::Inversion:
        pulse.setTypeInversion();
        break;
    case RFRole::Saturation:
        pulse.setTypeSaturation();
        break;
    case RFRole::Tagging:
        pulse.setTypeTagging();
        break;
    case RFRole::Normal:
        pulse.setTypeNormal();
        break;
    }
}

} // namespace

// The axes are set once here; later preparations change only the shape and limits of the lobes.
PreparationPulseBlock::PreparationPulseBlock(SBBList* list) : SeqBuildBlock(list)
{
    for (AxisLobes& lobes : m_aAfterLobes)
        for (std::size_t a = 0; a < logicalAxes.size(); ++a)
            lobes[a].setAxis(logicalAxes[a]);
    for (std::size_t a = 0; a < logicalAxes.size(); ++a)
        m_aSpoiler[a].setAxis(logicalAxes[a]);
    for (sGRAD_PULSE_TRAP& lobe : m_aSliceLobe)
        lobe.setAxis(SEQ::AXIS_SLICE);
}

// Returns false so that callers can report and leave in one statement. A status that is no failure
// is replaced by the general one, so a false result does not go out with a success status.
bool PreparationPulseBlock::fail(const char* text, Status s)
{
    char operation[identSize + nameSuffixSize];
    std::snprintf(operation, sizeof operation, "%s::prep", m_pIdent);
    setNLSStatus(status::isFailure(s) ? s : status::general, operation, text);
    return false;
}

// Has to run before the lobes are shaped, because prepareLobes reads the minimum rise time back
// from the lobe to compute its ramps.
void PreparationPulseBlock::updateGradientPerformance(SEQ::Gradients mode)
{
    const double maxMagnitude = getMaxMagnitude(mode, preparationRole);
    const double minRiseTime = getMinRiseTime(mode, preparationRole);
    const auto apply = [&](sGRAD_PULSE_TRAP& lobe) {
        lobe.setMaxMagnitude(maxMagnitude);
        lobe.setMinRiseTime(minRiseTime);
    };
    for (sGRAD_PULSE_TRAP& lobe : m_aSliceLobe)
        apply(lobe);
    for (AxisLobes& lobes : m_aAfterLobes)
        for (sGRAD_PULSE_TRAP& lobe : lobes)
            apply(lobe);
    for (sGRAD_PULSE_TRAP& lobe : m_aSpoiler)
        apply(lobe);
}

// Returns the caller's own object by reference, so the result lives only as long as that slice
// position.
const sSLICE_POS& PreparationPulseBlock::geometry(MrProt&, const sSLICE_POS& slice)
{
    return slice;
}

bool PreparationPulseBlock::preparePulses(MrProt& prot, SeqExpo* expo)
{
    double energy = 0.0;
    for (int i = 0; i < m_Plan.pulses; ++i) {
        const PulseSpec& spec = m_Plan.pulse[i];
        // Each slot holds a selective and a hard pulse, and the plan picks one of them. The casts
        // give both branches the common base type that the conditional needs.
        sRF_PULSE& pulse =
            spec.selective ? static_cast<sRF_PULSE&>(m_aSelectivePulse[i]) : static_cast<sRF_PULSE&>(m_aHardPulse[i]);
        char ident[sRF_PULSE::identSize + nameSuffixSize];
        // The block's name is cut to 24 characters so that the suffix with the pulse number still
        // fits and the pulses of one block keep different names.
        std::snprintf(ident, sizeof ident, "%.24sRF%d", m_pIdent, i);
        pulse.setIdent(ident);
        pulse.setDuration(spec.duration);
        // The default 2560 us gives 512 samples; the integer division drops a remainder shorter
        // than one interval.
        pulse.setSamples(spec.duration / samplingInterval_us);
        pulse.setFlipAngle(spec.flipAngle);
        pulse.setInitialPhase(spec.initialPhase);
        pulse.setThickness(spec.thickness);
        if (spec.selective)
            pulse.setBandwidthTimeProduct(spec.bandwidthTimeProduct);
        setRole(pulse, spec.role);
        if (!pulse.prep(&prot, expo))
            return fail("RF pulse preparation", pulse.getNLSStatus());
        // The later steps reach the pulse through this pointer and need not choose between the two
        // arrays again.
        m_apPulse[i] = &pulse;
        energy += pulse.getEnergy();
    }
    // Set only after the last pulse succeeded; after a failure the energy stays at the 0 that prep
    // wrote.
    setEnergyPerRequest(energy);
    return true;
}

bool PreparationPulseBlock::prepareAxisLobes(AxisLobes& lobes, const Moments& moments)
{
    for (std::size_t a = 0; a < lobes.size(); ++a) {
        sGRAD_PULSE_TRAP& lobe = lobes[a];
        // A moment of 0 gets a lobe of no length, which also wipes the shape of an earlier
        // preparation and lets insertEvents skip the axis.
        const bool shaped =
            moments[a] != 0.0 ? lobe.prepSymmetricTOTShortestTime(moments[a]) : lobe.prepAmplitude(0, 0, 0, 0.0);
        if (!shaped || !lobe.check())
            return fail("gradient lobe", lobe.getNLSStatus());
    }
    return true;
}

// A selective pulse lies on the flat top of its slice lobe, which is as long as the pulse on the raster.
bool PreparationPulseBlock::prepareLobes()
{
    for (int i = 0; i < m_Plan.pulses; ++i) {
        sGRAD_PULSE_TRAP& lobe = m_aSliceLobe[i];
        if (m_Plan.pulse[i].selective) {
            // The amplitude carries the polarity as its sign, so the ramp below is computed from
            // its absolute value.
            const double amplitude = m_apPulse[i]->getRequiredGSPolarity() * m_apPulse[i]->getGSAmplitude();
            const long flatTop = roundUpToRaster(static_cast<double>(m_Plan.pulse[i].duration));
            // The rise time is per mT/m: 10 mT/m at 5 us per mT/m needs a ramp of 50 us, before
            // rounding to the raster.
            const long ramp = roundUpToRaster(std::fabs(amplitude) * lobe.getMinRiseTime());
            if (!lobe.prepAmplitude(ramp, ramp + flatTop, ramp, amplitude) || !lobe.check())
                return fail("slice-selection gradient", lobe.getNLSStatus());
        } else {
            // With no ramp and no length, layOut starts the hard pulse right at the beginning of
            // its slot.
            lobe.prepAmplitude(0, 0, 0, 0.0);
        }
        if (!prepareAxisLobes(m_aAfterLobes[i], m_Plan.pulse[i].momentAfter))
            return false;
    }
    return prepareAxisLobes(m_aSpoiler, m_Plan.spoilerMoment);
}

// Pulse after pulse, each followed by its gradients, then the spoiler; the block lasts at least its minimum.
void PreparationPulseBlock::layOut()
{
    long t = 0;
    for (int i = 0; i < m_Plan.pulses; ++i) {
        const sGRAD_PULSE_TRAP& lobe = m_aSliceLobe[i];
        m_alLobeStart[i] = t;
        // Waiting for the ramp-up puts the pulse at the start of the flat top; for a hard pulse
        // the ramp is 0.
        m_alPulseStart[i] = t + lobe.getRampUpTime();
        // For a selective pulse the lobe's ramp-down ends last; for a hard pulse the lobe is empty
        // and the rounded end of the pulse counts. A ramp of 50 us and a 2560 us pulse starting at
        // 0 give 2660 us for the lobe against 2610 us for the pulse.
        t = std::max(t + lobe.getTotalTime(),
                     roundUpToRaster(static_cast<double>(m_alPulseStart[i] + m_Plan.pulse[i].duration)));
        m_alAfterStart[i] = t;
        t += longestTotal(m_aAfterLobes[i]);
    }
    m_lSpoilerStart = t;
    t += longestTotal(m_aSpoiler);
    // If the events end at 9000 us and the minimum is 12000 us, the block lasts 12000 us and the
    // rest is idle.
    setDurationPerRequest(std::max(t, roundUpToRaster(static_cast<double>(m_Plan.minimumDuration))));
    setRampTimeOutsideSBB(0);
}

bool PreparationPulseBlock::prep(MrProt* prot, SeqLim*, SeqExpo* expo)
{
    // The old results are cleared before the first check, so each early return below leaves the
    // block unprepared.
    resetPrepared();
    setEnergyPerRequest(0.0);
    setDurationPerRequest(0);
    m_NLSStatus = status::ok;
    if (!prot)
        return fail("no protocol", status::general);
    if (!isActive(*prot))
        return true;
    updateGradientPerformance(static_cast<SEQ::Gradients>(prot->gradSpec().mode));
    // A fresh plan keeps pulses and moments of the previous protocol from surviving where the
    // derived class fills in only some fields.
    m_Plan = Plan{};
    if (!plan(*prot, m_Plan))
        return fail("settings", m_NLSStatus);
    // The pulses come first because the slice lobes take amplitude and polarity from the prepared
    // pulses.
    if (!preparePulses(*prot, expo) || !prepareLobes())
        return false;
    layOut();
    setPrepared(true);
    return true;
}

bool PreparationPulseBlock::insertEvents(const sSLICE_POS& where)
{
    // Once an insertion fails, the short-circuit conditions skip the later ones and the failure is
    // kept to the end.
    bool inserted = true;
    for (int i = 0; i < m_Plan.pulses; ++i) {
        const PulseSpec& spec = m_Plan.pulse[i];
        sRF_PULSE& pulse = *m_apPulse[i];
        sFREQ_PHASE& set = m_aRFSet[i];
        sFREQ_PHASE& neg = m_aRFNeg[i];
        set.prepSet(where, pulse, m_aSliceLobe[i]);
        // The reset event is derived before the extra offset is added to the set event, so the
        // offset's phase has to be taken back separately below.
        neg.prepNeg(set, pulse);
        // The offset turns the oscillator during the pulse; the reset event takes that turn back too.
        set.setFrequency(set.getFrequency() + spec.frequencyOffset_Hz);
        // An offset of 100 Hz over 2560 us turns the phase by 100 * 2560 * 360e-6 = 92.16 degrees.
        neg.decreasePhase(spec.frequencyOffset_Hz * static_cast<double>(spec.duration) * degreesPerHzMicrosecond);
        // The spoil phase is added before the pulse and removed after it, so it does not carry
        // over into later events.
        set.increasePhase(m_dPhaseInc);
        neg.decreasePhase(m_dPhaseInc);
        if (spec.selective)
            inserted = inserted && insertGradient(m_alLobeStart[i], m_aSliceLobe[i]);
        inserted = inserted && status::isSuccess(fRTEI(m_alPulseStart[i], &set, &pulse)) &&
                   status::isSuccess(fRTEI(m_alPulseStart[i] + spec.duration, &neg));
        for (sGRAD_PULSE_TRAP& lobe : m_aAfterLobes[i])
            if (lobe.getTotalTime() > 0)
                inserted = inserted && insertGradient(m_alAfterStart[i], lobe);
    }
    for (sGRAD_PULSE_TRAP& lobe : m_aSpoiler)
        if (lobe.getTotalTime() > 0)
            inserted = inserted && insertGradient(m_lSpoilerStart, lobe);
    // The block lasts exactly its duration.
    return inserted && status::isSuccess(fRTEI(m_lSBBDurationPerRequest_us));
}

// A block that the protocol does not ask for returns before anything else: the callbacks run every block each
// repetition.
bool PreparationPulseBlock::run(MrProt* prot, SeqLim*, SeqExpo*, sSLICE_POS* slice)
{
    if (!prot || !isActive(*prot))
        return true;
    return play(*prot, slice);
}

bool PreparationPulseBlock::play(MrProt& prot, sSLICE_POS* slice)
{
    const auto failRun = [this](Status s, const char* text) {
        char operation[identSize + nameSuffixSize];
        std::snprintf(operation, sizeof operation, "%s::run", m_pIdent);
        setNLSStatus(s, operation, text);
        return false;
    };
    // After a failed preparation its own status is reported again; a block whose status shows no
    // failure gets the general one.
    if (!isPrepared())
        return failRun(status::isFailure(m_NLSStatus) ? m_NLSStatus : status::general, "not prepared");
    if (!slice)
        return failRun(status::general, "no slice position");
    // The same geometry supplies the rotation of the event block and the position for the pulse
    // frequencies, so gradients and RF refer to one slice.
    const sSLICE_POS& where = geometry(prot, *slice);
    fRTEBInit(&where.getROTMatrix());
    if (!insertEvents(where))
        return failRun(status::general, "event insertion");
    const Status s = fRTEBFinish();
    if (status::isFailure(s))
        return failRun(s, "fRTEBFinish");
    return true;
}
