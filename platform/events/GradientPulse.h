#pragma once
// Gradient events: trapezoids on one logical axis (phase, read or slice).
//
// Timing is that of the gradient hardware: the ramp-up starts at the event's start time, the duration runs from there
// to the start of the ramp-down (ramp-up + flat top), and the event ends a ramp-down later. All three lie on the 10 us
// gradient raster. The amplitude is signed (mT/m); moments are in mT/m us, first moments in mT/m us^2.
//
// Each event carries its own limits, a maximum magnitude and a minimum rise time (us per mT/m), set at construction to
// those of gradient mode 1. The preparations shape the lobe within them; `check` tests the lobe against them with the
// levels it ramps from and to. Every setter clears the prepared flag; playing an event does not ask for it.

#include "platform/protocol/SeqEnums.h"
#include "platform/system/Status.h"

class MrProt;

constexpr long gradientRaster_us = 10;
// Whether a time or length, known not to be negative, lies on the raster. The unsigned remainder is the cheaper one,
// and the same for such values: every gradient's timing is asked at each preparation and each insertion.
inline bool onGradientRaster(long t)
{
    return static_cast<unsigned long>(t) % static_cast<unsigned long>(gradientRaster_us) == 0;
}
// Callers truncate what they compute: a ramp may be this much shorter, an amplitude this much stronger than the limit.
constexpr long rampTolerance_us = 1;
constexpr double amplitudeTolerance = 0.005;

class sGRAD_PULSE_BASE
{
public:
    static constexpr int identSize = 32; // 31 characters and the terminating zero

    explicit sGRAD_PULSE_BASE(const char* ident = nullptr);
    virtual ~sGRAD_PULSE_BASE() = default;
    sGRAD_PULSE_BASE(const sGRAD_PULSE_BASE&) = default;
    sGRAD_PULSE_BASE& operator=(const sGRAD_PULSE_BASE&) = default;

    // The identifier; a longer one is cut to 31 characters.
    void setIdent(const char* ident);
    const char* getIdent() const { return m_acIdent; }

    // The start time in its event block, used when the event plays itself.
    void setStartTime(long t) { m_lStartTime = t; }
    long getStartTime() const { return m_lStartTime; }
    // The logical axis the event plays on when it plays itself.
    void setAxis(SEQ::GradientAxis axis) { m_eAxis = axis; }
    SEQ::GradientAxis getAxis() const { return m_eAxis; }

    void setRampUpTime(long t);
    void setDuration(long t); // ramp-up + flat top
    void setRampDownTime(long t);
    void setAmplitude(double amplitude);
    long getRampUpTime() const { return m_lRampUpTime; }
    long getDuration() const { return m_lDuration; }
    long getRampDownTime() const { return m_lRampDownTime; }
    long getFlatTopTime() const { return m_lDuration - m_lRampUpTime; }
    long getTotalTime() const { return m_lDuration + m_lRampDownTime; }
    double getAmplitude() const { return m_dAmplitude; }

    void setMaxMagnitude(double amplitude);
    void setMinRiseTime(double riseTime);
    double getMaxMagnitude() const { return m_dMaxMagnitude; }
    double getMinRiseTime() const { return m_dMinRiseTime; }

    bool isPrepared() const { return m_bPrepared; }
    // The status of the last preparation or check; 0x28140002 when it succeeded.
    Status getNLSStatus() const { return m_lStatus; }

    // The lobe's value at time t after its start (0 outside it).
    double amplitudeAt(double t) const;
    // Moments. From and to count from the lobe's start and are clamped to it.
    double getMomentumTOT() const;
    double getMomentum(long from, long to) const;
    // First moments about the time origin at which the lobe starts at `lobeStart`.
    double getFirstMomentum(long lobeStart) const;
    double getFirstMomentum(long lobeStart, long from, long to) const;
    // The integral of the squared amplitude (mT^2/m^2 us), for concomitant fields.
    double getMaxwellIntegral() const;
    double getMaxwellIntegral(long from, long to) const;

    // Tests the timing: no negative time, the duration not shorter than the ramp-up, everything on the raster.
    bool prep();
    // Sets the timing, then tests it.
    bool prep(long rampUp, long duration, long rampDown);
    // Sets the amplitude (or timing and amplitude), then tests the timing.
    bool prepAmplitude(double amplitude);
    bool prepAmplitude(long rampUp, long duration, long rampDown, double amplitude);
    // Tests the lobe against its limits, ramping up from `fromLevel` and down to `toLevel` (mT/m). A ramp of 0 is legal
    // between equal levels. Ramps may be 1 us short and amplitudes 0.5 % over (callers truncate).
    bool check(double fromLevel = 0.0, double toLevel = 0.0);

    // The shortest symmetric trapezoid that carries `moment`: timing on the raster and the signed amplitude.
    bool prepSymmetricTOTShortestTime(double moment);
    // The amplitude that gives the lobe `moment` on its present timing (amplitude 0 for a lobe of no area).
    bool prepMomentumTOT(double moment);
    // Total time exactly `totalTime` (from 20 us): the symmetric trapezoid of the largest positive moment within the
    // limits scaled by `factor` (1.0 uses them whole).
    bool prepSymmetricTOTMaxMomentum(long totalTime, double factor);
    // Total time exactly `totalTime`: the symmetric trapezoid with the longest flat top whose FLAT TOP carries `moment`
    // (a pulse is played on it). When none does, the lobe whose flat top carries the most is left in the event, signed
    // as asked, and the status is 0xEE22000E.
    bool prepSymmetricFLTExactMomentum(double moment, long totalTime);

    // Plays the event into the open event block at t + its start time, on its axis.
    bool run(long t = 0);

protected:
    // Records the result of a preparation or check.
    bool setStatus(Status s);
    void clearPrepared() { m_bPrepared = false; }

private:
    // A new ramp or duration: prepared no longer, and the raster to be tested again.
    void timingChanged()
    {
        m_bTimingOnRaster = false;
        clearPrepared();
    }
    // Whether ramps and duration, known not to be negative, lie on the raster.
    bool timingOnRaster();

    char m_acIdent[identSize] = {};
    long m_lStartTime = 0;
    SEQ::GradientAxis m_eAxis = SEQ::AXIS_READOUT;
    long m_lRampUpTime = 0;
    long m_lDuration = 0;
    long m_lRampDownTime = 0;
    double m_dAmplitude = 0.0;
    double m_dMaxMagnitude;
    double m_dMinRiseTime;
    bool m_bPrepared = false;
    bool m_bTimingOnRaster = false; // found so by the last test, and no ramp or duration set since
    Status m_lStatus = status::ok;
};

// A plain trapezoid.
class sGRAD_PULSE_TRAP : public sGRAD_PULSE_BASE
{
public:
    explicit sGRAD_PULSE_TRAP(const char* ident = nullptr) : sGRAD_PULSE_BASE(ident) {}
};

// An encoding table: moment = offset + index x step (direction 1) or offset - index x step (direction 2), the index
// counting from the k-space centre and the step being one line (or partition) of the protocol's encoded FOV.
class sGRAD_PULSE_TAB : public sGRAD_PULSE_BASE
{
public:
    // The moment of table entry `index`.
    double momentOfIndex(long index) const;

protected:
    sGRAD_PULSE_TAB(const char* ident, SEQ::GradientAxis axis);
    // Remembers the table's direction, offset and step, then sets the amplitude of entry `index` on the given timing.
    bool prepTable(long rampUp, long duration, long rampDown, double step, SEQ::Direction direction, double offset,
                   long index);
    // The same on the present timing, direction and offset, with the step of the protocol.
    bool prepTableEntry(double step, long index);
    // The shortest symmetric timing for entry `index`, which then is set.
    bool prepTableShortestTime(double step, SEQ::Direction direction, double offset, long index);

private:
    SEQ::Direction m_eDirection = SEQ::DIR_ASCENDING;
    double m_dOffsetMoment = 0.0;
    double m_dDeltaMoment = 0.0;
};

// The phase-encoding table (phase axis).
class sGRAD_PULSE_PE : public sGRAD_PULSE_TAB
{
public:
    explicit sGRAD_PULSE_PE(const char* ident = nullptr) : sGRAD_PULSE_TAB(ident, SEQ::AXIS_PHASE) {}

    bool prepPE(long rampUp, long duration, long rampDown, MrProt* prot, SEQ::Direction direction, double offset,
                long index);
    // Reuses timing, direction and offset.
    bool prepPE(MrProt* prot, long index);
    bool prepPEShortestTime(MrProt* prot, SEQ::Direction direction, double offset, long index);
};

// The partition-encoding table (slice axis).
class sGRAD_PULSE_3D : public sGRAD_PULSE_TAB
{
public:
    explicit sGRAD_PULSE_3D(const char* ident = nullptr) : sGRAD_PULSE_TAB(ident, SEQ::AXIS_SLICE) {}

    bool prep3D(long rampUp, long duration, long rampDown, MrProt* prot, SEQ::Direction direction, double offset,
                long index);
    // Reuses timing, direction and offset.
    bool prep3D(MrProt* prot, long index);
    bool prep3DShortestTime(MrProt* prot, SEQ::Direction direction, double offset, long index);
};

// The readout gradient (read axis).
class sGRAD_PULSE_RO : public sGRAD_PULSE_BASE
{
public:
    explicit sGRAD_PULSE_RO(const char* ident = nullptr) : sGRAD_PULSE_BASE(ident) {}

    // Sets only the amplitude: one read FOV per readout column, +1e9 / (gamma x read FOV x column time in ns).
    bool prepRO(MrProt* prot, double columnTime_ns);
};
