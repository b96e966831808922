#include "platform/events/RFPulse.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/Gamma.h"
#include "platform/events/Ident.h"
#include "platform/events/Rounding.h"
#include "platform/system/TracePath.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double radiansPerDegree = pi / 180.0;
// Power the transmit chain deposits per squared B1 (W/T^2): about 10 Ws for a 90 degree hard pulse of 1 ms at 1H.
constexpr double transmitPowerPerSquaredField = 300.0e12;
constexpr double defaultSincBandwidthTimeProduct = 2.0;
// Slab pulses of the site's library are sharp: that of the slab-selective sinc of the same protocols.
constexpr double defaultExternalBandwidthTimeProduct = 5.12;

const char* const roleNames[] = {"excitation", "inversion", "saturation", "tagging", "normal"};

// The pulse library. The tone pulses of time-of-flight slabs tilt the flip angle across the slab, so that blood
// flowing in, already partly saturated, still gives signal far into the slab: 2:7 and 3:6 from edge to edge, and
// their mirror images for the opposite direction of flow.
constexpr long librarySamples = 512;
constexpr double libraryBandwidthTimeProduct = 5.12;
constexpr double ramp27 = (7.0 - 2.0) / (7.0 + 2.0);
constexpr double ramp36 = (6.0 - 3.0) / (6.0 + 3.0);
constexpr ExternalPulseShape externalPulseLibrary[] = {
    {"angio3d-40deg.angio3d-40deg", libraryBandwidthTimeProduct, 0.8, 0.0, librarySamples},
    {"F3DA.ALPHA_30A2_1", libraryBandwidthTimeProduct, 0.5, 0.0, librarySamples},
    {"F3DA.ALPHA_44A2_1", libraryBandwidthTimeProduct, 0.5, 0.0, librarySamples},
    {"F27J6.EF90", libraryBandwidthTimeProduct, 0.5, ramp27, librarySamples},
    {"F72J6.EF90", libraryBandwidthTimeProduct, 0.5, -ramp27, librarySamples},
    {"F36K6.EF90", libraryBandwidthTimeProduct, 0.5, ramp36, librarySamples},
    {"F63K6.EF90", libraryBandwidthTimeProduct, 0.5, -ramp36, librarySamples},
};
// Step of the numerical derivative of the shape, in relative time.
constexpr double derivativeStep = 1e-6;

double windowedSinc(double x, double centre, double bandwidthTimeProduct)
{
    const double halfWidth = x < centre ? centre : 1.0 - centre;
    if (halfWidth <= 0.0)
        return 1.0;
    const double u = (x - centre) / halfWidth; // -1 .. 1 across the pulse
    const double window = 0.5 * (1.0 + std::cos(pi * u));
    const double argument = pi * bandwidthTimeProduct * (x - centre);
    const double sinc = argument == 0.0 ? 1.0 : std::sin(argument) / argument;
    return sinc * window;
}

} // namespace

const char* rfRoleName(RFRole role)
{
    return roleNames[static_cast<int>(role)];
}

sRF_PULSE::sRF_PULSE(const char* ident) : m_dBandwidthTimeProduct(defaultSincBandwidthTimeProduct)
{
    setIdent(ident);
}

void sRF_PULSE::setIdent(const char* ident)
{
    copyIdent(m_acIdent, ident);
}

void sRF_PULSE::setDuration(long duration)
{
    m_lDuration = duration;
    m_bPrepared = false;
}

void sRF_PULSE::setSamples(long samples)
{
    m_lSamples = samples;
    m_bPrepared = false;
}

void sRF_PULSE::setFlipAngle(double flipAngle)
{
    if (!(flipAngle >= 0.0)) {
        setStatus(status::rfInvalidFlipAngle);
        PLATFORM_TRACE_INFO("%s Invalid value=%f for flip angle (must be > 0.0)", "sRF_PULSE::setFlipAngle", flipAngle);
        // The angle stays as it was, but the pulse prepares again only once a valid one is set: it must not play
        // what an earlier protocol left, which a freshly loaded build would not have.
        m_bFlipAngleRefused = true;
        m_bPrepared = false;
        return;
    }
    m_dFlipAngle = flipAngle;
    m_bFlipAngleRefused = false;
}

void sRF_PULSE::setThickness(double thickness)
{
    m_dThickness = thickness;
    m_bPrepared = false;
}

void sRF_PULSE::setBandwidthTimeProduct(double bwt)
{
    m_dBandwidthTimeProduct = bwt;
    m_bPrepared = false;
}

void sRF_PULSE::setAsymmetry(double asymmetry)
{
    m_dAsymmetry = asymmetry;
    m_bPrepared = false;
}

// Rounded inline: every pulse played asks for its centre.
long sRF_PULSE::getCenterTime() const
{
    return roundToLong(m_dAsymmetry * m_lDuration);
}

bool sRF_PULSE::setStatus(Status s)
{
    m_lStatus = s;
    return status::isSuccess(s);
}

double sRF_PULSE::shapeAt(double x) const
{
    return windowedSinc(x, m_dAsymmetry, m_dBandwidthTimeProduct);
}

bool sRF_PULSE::checkSettings() const
{
    const bool timing = m_lDuration > 0 && m_lSamples > 0 && m_dAsymmetry >= 0.0 && m_dAsymmetry <= 1.0;
    const bool slice = !isSliceSelective() || (m_dThickness > 0.0 && m_dBandwidthTimeProduct > 0.0);
    return timing && slice && std::isfinite(m_dThickness) && std::isfinite(m_dBandwidthTimeProduct);
}

bool sRF_PULSE::prep(MrProt* prot, SeqExpo*)
{
    return prepShape(prot);
}

// B1(t) = flip x s(t) / (gamma x integral of s), so the energy k x integral of B1^2 is
// k x flip^2 x integral of s^2 / (gamma x integral of s)^2.
bool sRF_PULSE::prepShape(const MrProt* prot)
{
    m_bPrepared = false;
    if (m_bFlipAngleRefused)
        return setStatus(status::rfInvalidFlipAngle);
    if (!checkSettings())
        return setStatus(status::rfInvalidPulse);
    const double duration_s = m_lDuration * 1e-6;
    const double samples = m_lSamples;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double peak = 0.0;
    for (long i = 0; i < m_lSamples; ++i) {
        const std::complex<double> b = envelopeAt((i + 0.5) / samples);
        sum += b.real();
        sumOfSquares += std::norm(b);
        peak = std::fmax(peak, std::abs(b));
    }
    if (sum == 0.0)
        return setStatus(status::rfInvalidPulse);
    const double gamma = protocolGamma(prot);
    const double gammaRadians = 2.0 * pi * gamma * 1e6;
    const double integral = sum / samples * duration_s;
    const double integralOfSquares = sumOfSquares / samples * duration_s;
    m_dEnergyPerSquareDegree = transmitPowerPerSquaredField * radiansPerDegree * radiansPerDegree * integralOfSquares /
                               (gammaRadians * gammaRadians * integral * integral);
    m_dAmplitudeIntegral = sum / (samples * peak);
    m_dGSAmplitude = isSliceSelective() ? 1e6 * m_dBandwidthTimeProduct / (m_lDuration * gamma * m_dThickness) : 0.0;
    m_bHardwarePrepared = m_bPrepareHardware;
    m_bPrepared = true;
    return setStatus(status::ok);
}

bool sRF_PULSE::run(long t)
{
    return status::isSuccess(fRTEI(t + m_lStartTime, nullptr, this));
}

sRF_PULSE_SINC::sRF_PULSE_SINC(const char* ident) : sRF_PULSE(ident) {}

bool sRF_PULSE_SINC::prepSinc(MrProt* prot, SeqExpo*)
{
    return prepShape(prot);
}

sRF_PULSE_RECT::sRF_PULSE_RECT(const char* ident) : sRF_PULSE(ident) {}

bool sRF_PULSE_RECT::prepRect(MrProt* prot, SeqExpo*)
{
    return prepShape(prot);
}

double sRF_PULSE_RECT::shapeAt(double) const
{
    return 1.0;
}

sRF_PULSE_EXT::sRF_PULSE_EXT(const char* ident) : sRF_PULSE(ident)
{
    setBandwidthTimeProduct(defaultExternalBandwidthTimeProduct);
}

const ExternalPulseShape* findExternalPulseShape(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ExternalPulseShape& shape : externalPulseLibrary)
        if (std::strcmp(shape.name, name) == 0)
            return &shape;
    return nullptr;
}

void sRF_PULSE_EXT::setExternalName(const char* name)
{
    if (std::strncmp(m_acExternalName, name != nullptr ? name : "", nameSize) != 0)
        clearPrepared();
    copyIdent(m_acExternalName, name);
}

bool sRF_PULSE_EXT::prepExternal(MrProt* prot, SeqExpo*)
{
    m_dRamp = 0.0;
    if (const ExternalPulseShape* shape = findExternalPulseShape(m_acExternalName)) {
        setBandwidthTimeProduct(shape->bandwidthTimeProduct);
        setAsymmetry(shape->asymmetry);
        if (getSamples() <= 0)
            setSamples(shape->samples);
        m_dRamp = shape->ramp;
    }
    return prepShape(prot);
}

// -k h'(t) / (2 pi) with k = 2 ramp T / BWT, in relative time x = t / T: -ramp / (pi BWT) dh/dx.
double sRF_PULSE_EXT::quadratureAt(double x) const
{
    if (m_dRamp == 0.0 || getBandwidthTimeProduct() <= 0.0)
        return 0.0;
    const double slope = (shapeAt(x + derivativeStep) - shapeAt(x - derivativeStep)) / (2.0 * derivativeStep);
    return -m_dRamp / (pi * getBandwidthTimeProduct()) * slope;
}
