/*
 * Compares the protocol's current field of view, pixel size or thickness with stored lists of
 * steps and returns how far the value lies from the nearest one. The setters fill one list per
 * quantity. The factor getters read the protocol, derive a pixel size where needed and pass value
 * and list to lowerFactor or upperFactor. Nothing is cached, so a getter reflects the protocol and
 * the steps as they are at the call.
 */
#include "platform/blocks/KernelCalculationLimits.h"

#include "platform/protocol/MrProt.h"

namespace {

KernelCalculationLimits::Steps steps(double s0, double s1, double s2, double s3, double s4, double s5, double s6,
                                     double s7, double s8, double s9)
{
    return {s0, s1, s2, s3, s4, s5, s6, s7, s8, s9};
}

// A matrix size or line count of 0 gives 0 instead of a division by zero; lowerFactor and
// upperFactor then turn that 0 into the neutral factor 1.
double ratio(double numerator, double denominator)
{
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

} // namespace

// Assigning a fresh object takes the values from the member initialisers: zeros in the step lists
// and 1.0 for the performance factor.
void KernelCalculationLimits::setDefaultLimits()
{
    *this = KernelCalculationLimits{};
}

void KernelCalculationLimits::setLimitsForReadFOV(double s0, double s1, double s2, double s3, double s4, double s5,
                                                  double s6, double s7, double s8, double s9)
{
    m_adReadFOV = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

void KernelCalculationLimits::setLimitsForPhaseFOV(double s0, double s1, double s2, double s3, double s4, double s5,
                                                   double s6, double s7, double s8, double s9)
{
    m_adPhaseFOV = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

void KernelCalculationLimits::setLimitsForPixelSizeRO(double s0, double s1, double s2, double s3, double s4, double s5,
                                                      double s6, double s7, double s8, double s9)
{
    m_adPixelSizeRO = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

void KernelCalculationLimits::setLimitsForPixelSizePE(double s0, double s1, double s2, double s3, double s4, double s5,
                                                      double s6, double s7, double s8, double s9)
{
    m_adPixelSizePE = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

void KernelCalculationLimits::setLimitsForPixelSize3D(double s0, double s1, double s2, double s3, double s4, double s5,
                                                      double s6, double s7, double s8, double s9)
{
    m_adPixelSize3D = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

void KernelCalculationLimits::setLimitsForSliceThickness(double s0, double s1, double s2, double s3, double s4,
                                                         double s5, double s6, double s7, double s8, double s9)
{
    m_adSliceThickness = steps(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9);
}

double KernelCalculationLimits::lowerFactor(double value, const Steps& steps)
{
    // The entries may stand in any order, since the scan keeps the largest match. With steps 300,
    // 100, 200 and a value of 250 it finds 200, and the factor is 1.25.
    double step = 0.0;
    for (double s : steps)
        if (s > 0.0 && s <= value && s > step)
            step = s;
    return value > 0.0 && step > 0.0 ? value / step : 1.0;
}

double KernelCalculationLimits::upperFactor(double value, const Steps& steps)
{
    // Here 0 means that nothing was found yet, so the first match is taken whatever its size. With
    // steps 100, 200, 300 and a value of 250 it finds 300, and the factor is about 0.83.
    double step = 0.0;
    for (double s : steps)
        if (s > 0.0 && s >= value && (step == 0.0 || s < step))
            step = s;
    return value > 0.0 && step > 0.0 ? value / step : 1.0;
}

// A smaller field of view or pixel needs a stronger gradient: the factors scale the moments up to the next lower step.
double KernelCalculationLimits::getFactorForPixelSizeRO(MrProt* prot) const
{
    if (!prot)
        return 1.0;
    const double fov = prot->sliceGroup().readoutFOV;
    const double pixel = ratio(fov, static_cast<double>(prot->kSpace().baseResolution));
    // The two factors multiply: 250 mm over a step of 200 and a 2.5 mm pixel over a step of 2 give
    // 1.25 * 1.25 = 1.5625.
    return lowerFactor(fov, m_adReadFOV) * lowerFactor(pixel, m_adPixelSizeRO);
}

double KernelCalculationLimits::getFactorForUpperPixelSizeRO(MrProt* prot) const
{
    if (!prot)
        return 1.0;
    const double fov = prot->sliceGroup().readoutFOV;
    const double pixel = ratio(fov, static_cast<double>(prot->kSpace().baseResolution));
    return upperFactor(fov, m_adReadFOV) * upperFactor(pixel, m_adPixelSizeRO);
}

double KernelCalculationLimits::getFactorForPixelSizePE(MrProt* prot) const
{
    if (!prot)
        return 1.0;
    const double fov = prot->sliceGroup().phaseFOV;
    const double pixel = ratio(fov, static_cast<double>(prot->kSpace().phaseEncodingLines));
    // The pixel follows the number of phase-encoding lines, not the base resolution that the
    // readout uses.
    return lowerFactor(fov, m_adPhaseFOV) * lowerFactor(pixel, m_adPixelSizePE);
}

double KernelCalculationLimits::getFactorForPixelSize3D(MrProt* prot) const
{
    if (!prot)
        return 1.0;
    const double pixel = ratio(prot->sliceGroup().thickness, static_cast<double>(prot->kSpace().partitions));
    return lowerFactor(pixel, m_adPixelSize3D);
}

double KernelCalculationLimits::getFactorForSliceThickness(MrProt* prot) const
{
    // The whole thickness counts here, while getFactorForPixelSize3D divides the same field by the
    // partitions.
    return prot ? lowerFactor(prot->sliceGroup().thickness, m_adSliceThickness) : 1.0;
}

void KernelCalculationLimits::setGSGradPerfLimitFactor(double factor, MrProt*)
{
    m_dGSGradPerfLimitFactor = factor;
}
