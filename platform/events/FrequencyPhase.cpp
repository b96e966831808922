/*
 * Computes oscillator frequency and phase for off-centre RF pulses and readouts, and the
 * counter-event that takes both back afterwards. The prepSet forms turn a slice position and a
 * gradient amplitude into a frequency and a start phase. The prepNeg forms either take such a set
 * event or rebuild it from the same arguments, and all end in undo. Nothing reaches the event
 * block until run.
 */
#include "platform/events/FrequencyPhase.h"

#include "platform/events/EventBlock.h"
#include "platform/events/Gamma.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/Ident.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/protocol/SlicePos.h"

namespace {

constexpr double degreesPerCycle = 360.0;
constexpr double secondsPerMicrosecond = 1e-6;

// The phase (degrees) an oscillator at `frequency` winds up in `time` us.
double phaseWound(double frequency, double time)
{
    return degreesPerCycle * frequency * time * secondsPerMicrosecond;
}

// Frequency (Hz) of spins `offset` mm off the centre in a gradient of `amplitude` mT/m.
double offsetFrequency(double amplitude, double offset)
{
    // MHz/T times mT/m times mm gives Hz with no further factor: 42.58 x 10 x 50 = 21290 Hz.
    return scannerGamma() * amplitude * offset;
}

// The phase of an encoding of `index` steps at `offset` mm in an encoded FOV of `fov` mm.
double encodingPhase(long index, double offset, double fov)
{
    // Index 2 at 30 mm in a FOV of 240 mm gives 90 degrees; a FOV of 0 or less adds no phase.
    return fov > 0.0 ? degreesPerCycle * index * offset / fov : 0.0;
}

} // namespace

sFREQ_PHASE::sFREQ_PHASE(const char* ident)
{
    setIdent(ident);
}

void sFREQ_PHASE::setIdent(const char* ident)
{
    copyIdent(m_acIdent, ident);
}

bool sFREQ_PHASE::prepSet(const sSLICE_POS& slice, const sRF_PULSE& rf)
{
    setFrequency(offsetFrequency(rf.getRequiredGSPolarity() * rf.getGSAmplitude(), slice.getSliceShift()));
    setPhase(rf.getInitialPhase());
    return true;
}

bool sFREQ_PHASE::prepSet(const sSLICE_POS& slice, const sRF_PULSE& rf, const sGRAD_PULSE_BASE& sliceGradient)
{
    // The sign comes from the gradient's own amplitude here, so no polarity factor is applied.
    setFrequency(offsetFrequency(sliceGradient.getAmplitude(), slice.getSliceShift()));
    setPhase(rf.getInitialPhase());
    return true;
}

bool sFREQ_PHASE::prepNeg(const sSLICE_POS& slice, const sRF_PULSE& rf)
{
    sFREQ_PHASE set;
    set.prepSet(slice, rf);
    return prepNeg(set, rf);
}

bool sFREQ_PHASE::prepNeg(const sSLICE_POS& slice, const sRF_PULSE& rf, const sGRAD_PULSE_BASE& sliceGradient)
{
    sFREQ_PHASE set;
    set.prepSet(slice, rf, sliceGradient);
    return prepNeg(set, rf);
}

bool sFREQ_PHASE::prepNeg(const sFREQ_PHASE& set, const sRF_PULSE& rf)
{
    return undo(set, static_cast<double>(rf.getDuration()));
}

bool sFREQ_PHASE::prepNeg(const sFREQ_PHASE& set, const sREADOUT& adc)
{
    return undo(set, adc.getDuration());
}

bool sFREQ_PHASE::undo(const sFREQ_PHASE& set, double duration)
{
    // Taken before the frequency is cleared, so `set` may be this object itself. 90 degrees and
    // 1000 Hz over 2560 us add up to 1011.6, and the negated value wraps to 68.4.
    const double phase = -(set.getPhase() + phaseWound(set.getFrequency(), duration));
    setFrequency(0.0);
    setPhase(phase);
    return true;
}

bool sFREQ_PHASE::prepSet(const sSLICE_POS& slice, const sREADOUT& adc, const sGRAD_PULSE_BASE& ro, long line,
                          long partition)
{
    const double frequency = offsetFrequency(ro.getAmplitude(), slice.getReadOffCenter());
    // The dwell time is in ns: column 128 at 5000 ns lies 640 us into the readout. The header's
    // centre column must be set before this call.
    const double toCentreColumn = adc.getMDH().getKSpaceCentreColumn() * (adc.getDwellTime() * 1e-3);
    setFrequency(frequency);
    setPhase(-phaseWound(frequency, toCentreColumn) +
             encodingPhase(line, slice.getPhaseOffCenter(), slice.getPhaseEncodedFOV()) +
             encodingPhase(partition, slice.getSliceShift(), slice.getSliceEncodedThickness()));
    return true;
}

bool sFREQ_PHASE::prepNeg(const sSLICE_POS& slice, const sREADOUT& adc, const sGRAD_PULSE_BASE& ro, long line,
                          long partition)
{
    // Line and partition must match those of the set event, or their encoding phase stays on the
    // oscillator.
    sFREQ_PHASE set;
    set.prepSet(slice, adc, ro, line, partition);
    return prepNeg(set, adc);
}

bool sFREQ_PHASE::run(long t)
{
    // Any failure status from the block becomes a plain false here.
    return status::isSuccess(fRTEI(t + m_lStartTime, this));
}
