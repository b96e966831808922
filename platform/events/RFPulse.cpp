#include "platform/events/RFPulse.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/Gamma.h"
#include "platform/events/Ident.h"
#include "platform/system/TracePath.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double radiansPerDegree = pi / 180.0;
// Power the transmit chain deposits per squared B1 (W/T^2): about 10 Ws for a 90 degree hard pulse of 1 ms at 1H.
constexpr double transmitPowerPerSquaredField = 300.0e12;
constexpr double defaultSincBandwidthTimeProduct = 2.0;
// Slab pulses of the site's library are sharp: that of the slab-selective sinc of the same protocols.
constexpr double defaultExternalBandwidthTimeProduct = 5.12;

const char* const roleNames[] = {"excitation", "inversion", "saturation", "tagging"};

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
        return;
    }
    m_dFlipAngle = flipAngle;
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

long sRF_PULSE::getCenterTime() const
{
    return std::lround(m_dAsymmetry * m_lDuration);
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
    if (!checkSettings())
        return setStatus(status::rfInvalidPulse);
    const double duration_s = m_lDuration * 1e-6;
    const double samples = m_lSamples;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double peak = 0.0;
    for (long i = 0; i < m_lSamples; ++i) {
        const double s = shapeAt((i + 0.5) / samples);
        sum += s;
        sumOfSquares += s * s;
        peak = std::fmax(peak, std::fabs(s));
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

void sRF_PULSE_EXT::setExternalName(const char* name)
{
    copyIdent(m_acExternalName, name);
}

bool sRF_PULSE_EXT::prepExternal(MrProt* prot, SeqExpo*)
{
    return prepShape(prot);
}
