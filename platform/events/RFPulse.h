#pragma once
// RF pulses. A pulse is a shape of `samples` points over its duration, scaled to its flip angle. Its slice-selection
// gradient follows from bandwidth-time product, duration and slice thickness; its energy from the shape's power
// integral, growing with the square of the flip angle and falling with the duration. Shapes are computed, never read
// from a pulse file: a sinc is a Hanning-windowed sinc of its bandwidth-time product, a rectangular pulse a constant
// (and selects no slice), an external pulse the shape of the built-in library entry of its name (see sRF_PULSE_EXT).
//
// Times in us, angles in degrees, thickness in mm, slice amplitude in mT/m (unsigned; the polarity is separate).

#include "platform/system/Status.h"

#include <complex>

class MrProt;
class SeqExpo;

// What a pulse does to the magnetisation; the event log names it. A normal pulse has no role of its own: a sub-pulse of
// a train whose excitation its centre sub-pulse stands for.
enum class RFRole
{
    Excitation,
    Inversion,
    Saturation,
    Tagging,
    Normal,
};
const char* rfRoleName(RFRole role);

class sRF_PULSE
{
public:
    static constexpr int identSize = 32; // 31 characters and the terminating zero

    explicit sRF_PULSE(const char* ident = nullptr);
    virtual ~sRF_PULSE() = default;
    sRF_PULSE(const sRF_PULSE&) = default;
    sRF_PULSE& operator=(const sRF_PULSE&) = default;

    void setIdent(const char* ident);
    const char* getIdent() const { return m_acIdent; }

    void setTypeExcitation() { setRole(RFRole::Excitation); }
    void setTypeInversion() { setRole(RFRole::Inversion); }
    void setTypeSaturation() { setRole(RFRole::Saturation); }
    void setTypeTagging() { setRole(RFRole::Tagging); }
    void setTypeNormal() { setRole(RFRole::Normal); }
    bool isTypeExcitation() const { return m_eRole == RFRole::Excitation; }
    RFRole getRole() const { return m_eRole; }

    void setDuration(long duration);
    long getDuration() const { return m_lDuration; }
    void setSamples(long samples);
    long getSamples() const { return m_lSamples; }
    // A negative angle is refused: status 0xEE0A0057, a trace, and the old angle stays. The pulse stays prepared.
    void setFlipAngle(double flipAngle);
    double getFlipAngle() const { return m_dFlipAngle; }
    // The angle the pulse plays. The stand-in's transmitter plays every angle exactly: the set one (a refused setting
    // leaves the previous). A kind of pulse that cannot play every angle answers the one it plays.
    virtual double getActualFlipAngle() const { return m_dFlipAngle; }
    void setInitialPhase(double phase) { m_dInitialPhase = phase; }
    double getInitialPhase() const { return m_dInitialPhase; }
    void setThickness(double thickness);
    double getThickness() const { return m_dThickness; }
    void setBandwidthTimeProduct(double bwt);
    double getBandwidthTimeProduct() const { return m_dBandwidthTimeProduct; }
    // The relative position of the pulse's centre in its duration (0.5: symmetric).
    void setAsymmetry(double asymmetry);
    double getAsymmetry() const { return m_dAsymmetry; }
    // The polarity (+1 or -1) the slice gradient must have.
    void setRequiredGSPolarity(double polarity) { m_dRequiredGSPolarity = polarity < 0.0 ? -1.0 : 1.0; }
    double getRequiredGSPolarity() const { return m_dRequiredGSPolarity; }

    // The start time in its event block, used when the pulse plays itself.
    void setStartTime(long t) { m_lStartTime = t; }
    long getStartTime() const { return m_lStartTime; }
    // The centre (the effective excitation time) from the pulse's start.
    long getCenterTime() const;

    // Computes slice amplitude and energy from the protocol's nucleus (the plain pulse has the sinc shape).
    virtual bool prep(MrProt* prot, SeqExpo* expo);
    bool isPrepared() const { return m_bPrepared; }
    // Whether a preparation also readies the pulse for the transmitter (on by default). A trial preparation, which
    // only needs timing and energy, may leave it off; a pulse whose last preparation did cannot be played until it is
    // prepared again with the flag on.
    void setPrepareHardware(bool prepare) { m_bPrepareHardware = prepare; }
    bool getPrepareHardware() const { return m_bPrepareHardware; }
    bool isPreparedWithoutHardware() const { return m_bPrepared && !m_bHardwarePrepared; }
    Status getNLSStatus() const { return m_lStatus; }

    // The slice-selection amplitude: 1e6 x bandwidth-time product / (duration x gamma x thickness); 0 when rectangular.
    double getGSAmplitude() const { return m_dGSAmplitude; }
    // The energy of one application at the present flip angle (Ws).
    double getEnergy() const { return m_dEnergyPerSquareDegree * m_dFlipAngle * m_dFlipAngle; }
    // The energy of further bands that the event plays with this pulse (Ws, 0 by default): a dual-band excitation
    // plays both bands as one event, which then carries the energy of both.
    void setAdditionalBandEnergy(double energy) { m_dAdditionalBandEnergy = energy; }
    double getAdditionalBandEnergy() const { return m_dAdditionalBandEnergy; }
    // The second band of a dual-band event: its frequency (Hz) and phase (degrees) relative to this pulse's own.
    void setSecondBand(double frequencyOffset, double phase)
    {
        m_bSecondBand = true;
        m_dSecondBandOffset = frequencyOffset;
        m_dSecondBandPhase = phase;
    }
    void clearSecondBand() { m_bSecondBand = false; }
    bool hasSecondBand() const { return m_bSecondBand; }
    double getSecondBandOffset() const { return m_dSecondBandOffset; }
    double getSecondBandPhase() const { return m_dSecondBandPhase; }
    // The pulse's B1 amplitude integral relative to a rectangular pulse of the same duration (1 for rectangular).
    double getAmplitudeIntegral() const { return m_dAmplitudeIntegral; }

    // Plays the pulse into the open event block at t + its start time.
    bool run(long t = 0);

    // The complex envelope at relative time x in [0, 1], unnormalised: in phase, and in quadrature (90 degrees).
    std::complex<double> envelopeAt(double x) const { return {shapeAt(x), quadratureAt(x)}; }

protected:
    // Shape of the pulse at relative time x in [0, 1] (unnormalised): the windowed sinc about the centre.
    virtual double shapeAt(double x) const;
    // The quadrature part of the envelope; 0 for the real shapes.
    virtual double quadratureAt(double) const { return 0.0; }
    // Whether the pulse selects a slice (gives a slice amplitude).
    virtual bool isSliceSelective() const { return true; }
    // The common preparation of all kinds.
    bool prepShape(const MrProt* prot);
    // A changed shape needs a new preparation.
    void clearPrepared() { m_bPrepared = false; }

private:
    void setRole(RFRole role) { m_eRole = role; }
    bool setStatus(Status s);
    bool checkSettings() const;

    char m_acIdent[identSize] = {};
    RFRole m_eRole = RFRole::Excitation;
    long m_lStartTime = 0;
    long m_lDuration = 0;
    long m_lSamples = 0;
    double m_dFlipAngle = 0.0;
    double m_dInitialPhase = 0.0;
    double m_dThickness = 0.0;
    double m_dBandwidthTimeProduct = 0.0;
    double m_dAsymmetry = 0.5;
    double m_dRequiredGSPolarity = 1.0;
    double m_dGSAmplitude = 0.0;
    double m_dEnergyPerSquareDegree = 0.0;
    double m_dAmplitudeIntegral = 0.0;
    double m_dAdditionalBandEnergy = 0.0;
    bool m_bSecondBand = false;
    double m_dSecondBandOffset = 0.0;
    double m_dSecondBandPhase = 0.0;
    bool m_bPrepared = false;
    bool m_bPrepareHardware = true;
    bool m_bHardwarePrepared = false; // the last successful preparation readied the transmitter
    bool m_bFlipAngleRefused = false; // the last angle set was refused: no preparation until a valid one
    Status m_lStatus = status::ok;
};

// A Hanning-windowed sinc of `bandwidth-time product` zero crossings.
class sRF_PULSE_SINC : public sRF_PULSE
{
public:
    explicit sRF_PULSE_SINC(const char* ident = nullptr);
    bool prepSinc(MrProt* prot, SeqExpo* expo);
    bool prep(MrProt* prot, SeqExpo* expo) override { return prepSinc(prot, expo); }
};

// A hard pulse: constant amplitude, no slice selection.
class sRF_PULSE_RECT : public sRF_PULSE
{
public:
    explicit sRF_PULSE_RECT(const char* ident = nullptr);
    bool prepRect(MrProt* prot, SeqExpo* expo);
    bool prep(MrProt* prot, SeqExpo* expo) override { return prepRect(prot, expo); }

protected:
    double shapeAt(double x) const override;
    bool isSliceSelective() const override { return false; }
};

// An entry of the built-in pulse library: a windowed sinc of the bandwidth-time product centred at the asymmetry, whose
// slab profile rises linearly from one edge to the other by `ramp`: the flip angle at the edges is 1 -/+ ramp times
// the one at the slab centre (0: flat). A ramp needs a quadrature part: the envelope is h(t) - i k h'(t) / (2 pi),
// whose spectrum is H(f) (1 + k f) with k = 2 ramp / bandwidth.
struct ExternalPulseShape
{
    const char* name;
    double bandwidthTimeProduct;
    double asymmetry;
    double ramp;
    long samples;
};
// The entry of that name; null for a name the library does not hold.
const ExternalPulseShape* findExternalPulseShape(const char* name);

// A pulse known by the name of its shape in the site's pulse library ("F3DA.ALPHA_30A2_1"). The library is built in:
// a known name gives the pulse that entry's bandwidth-time product, asymmetry and ramp (and its samples when none are
// set); an unknown name the windowed sinc of the pulse's own bandwidth-time product, centred at its asymmetry.
class sRF_PULSE_EXT : public sRF_PULSE
{
public:
    static constexpr int nameSize = 64;

    explicit sRF_PULSE_EXT(const char* ident = nullptr);
    void setExternalName(const char* name);
    bool prepExternal(MrProt* prot, SeqExpo* expo);
    bool prep(MrProt* prot, SeqExpo* expo) override { return prepExternal(prot, expo); }

protected:
    double quadratureAt(double x) const override;

private:
    char m_acExternalName[nameSize] = {};
    double m_dRamp = 0.0;
};
