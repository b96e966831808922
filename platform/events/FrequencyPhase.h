#pragma once
// Frequency/phase events of the transmit and receive oscillator. An event sets the oscillator's frequency (Hz) and
// turns its phase by the event's phase (degrees); between events the phase advances with the frequency. A set event
// before an RF pulse or readout shifts the oscillator onto an off-centre slice or FOV; the matching reset event
// (prepNeg) brings it back, so that what follows starts from the phase it had before.
//
// Phases are kept in [0, 360): the hardware register holds thousandths of a degree and wraps at 360000.

#include "platform/events/Rounding.h"
#include "platform/system/Status.h"

#include <cmath>

class sSLICE_POS;
class sRF_PULSE;
class sREADOUT;
class sGRAD_PULSE_BASE;

constexpr double phaseRegisterUnitsPerDegree = 1000.0;
constexpr long phaseRegisterWrap = 360000;

// The phase wrapped into [0, 360) degrees, on the register's thousandths (halves away from zero, as std::llround).
// Inline, since the oscillator wraps several times a block.
inline double wrapPhase(double degrees)
{
    constexpr double degreesPerTurn = 360.0;
    // Whole turns are dropped first only where the register units would not fit into 64 bits.
    constexpr double largestUnwrapped = 1e12 * degreesPerTurn;
    if (!std::isfinite(degrees))
        return 0.0;
    if (std::fabs(degrees) >= largestUnwrapped)
        degrees = std::fmod(degrees, degreesPerTurn);
    long long units = roundHalfAwayFromZero(degrees * phaseRegisterUnitsPerDegree);
    // Most phases lie within a turn of the register's range, where adding or taking one turn wraps them; the
    // remainder, which costs more, is left to the others.
    if (units < 0)
        units += phaseRegisterWrap;
    else if (units >= phaseRegisterWrap)
        units -= phaseRegisterWrap;
    if (units < 0 || units >= phaseRegisterWrap) {
        units %= phaseRegisterWrap;
        if (units < 0)
            units += phaseRegisterWrap;
    }
    return static_cast<double>(units) / phaseRegisterUnitsPerDegree;
}

class sFREQ_PHASE
{
public:
    static constexpr int identSize = 32; // 31 characters and the terminating zero

    explicit sFREQ_PHASE(const char* ident = nullptr);

    void setIdent(const char* ident);
    const char* getIdent() const { return m_acIdent; }

    void setFrequency(double hz) { m_dFrequency = hz; }
    double getFrequency() const { return m_dFrequency; }
    void setPhase(double degrees) { m_dPhase = wrapPhase(degrees); }
    double getPhase() const { return m_dPhase; }
    void increasePhase(double degrees) { setPhase(m_dPhase + degrees); }
    void decreasePhase(double degrees) { setPhase(m_dPhase - degrees); }

    // The RF pulse on the slice: frequency = gamma x signed slice amplitude x shift along the normal, phase = the
    // pulse's initial phase. The second form takes the slice gradient as played.
    bool prepSet(const sSLICE_POS& slice, const sRF_PULSE& rf);
    bool prepSet(const sSLICE_POS& slice, const sRF_PULSE& rf, const sGRAD_PULSE_BASE& sliceGradient);
    // Undoes prepSet for that pulse: frequency 0 and the phase the set event and the pulse's duration added, negated.
    bool prepNeg(const sSLICE_POS& slice, const sRF_PULSE& rf);
    bool prepNeg(const sSLICE_POS& slice, const sRF_PULSE& rf, const sGRAD_PULSE_BASE& sliceGradient);

    // The readout on the slice: frequency = gamma x signed read amplitude x read off-centre; the phase cancels what
    // that frequency winds up until the header's centre column and adds 360 x index x off-centre / encoded FOV for the
    // line and the partition (indices from the k-space centre).
    bool prepSet(const sSLICE_POS& slice, const sREADOUT& adc, const sGRAD_PULSE_BASE& ro, long line = 0,
                 long partition = 0);
    // Undoes prepSet for that readout.
    bool prepNeg(const sSLICE_POS& slice, const sREADOUT& adc, const sGRAD_PULSE_BASE& ro, long line = 0,
                 long partition = 0);
    // Undoes `set`, the set event that prepSet made for this pulse or readout and that nothing has changed since: the
    // same frequency and phase as the forms above, which compute the set event a second time.
    bool prepNeg(const sFREQ_PHASE& set, const sRF_PULSE& rf);
    bool prepNeg(const sFREQ_PHASE& set, const sREADOUT& adc);

    void setStartTime(long t) { m_lStartTime = t; }
    long getStartTime() const { return m_lStartTime; }
    // Plays the event into the open event block at t + its start time.
    bool run(long t = 0);

private:
    // Frequency 0 and the phase that `set` and the `duration` us it lasts added, negated.
    bool undo(const sFREQ_PHASE& set, double duration);

    char m_acIdent[identSize] = {};
    double m_dFrequency = 0.0;
    double m_dPhase = 0.0;
    long m_lStartTime = 0;
};
