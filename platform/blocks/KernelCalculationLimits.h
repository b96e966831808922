#pragma once
// The limits a kernel's timing calculation respects while the protocol editor searches a parameter's range. For each
// quantity the sequence names up to ten steps; a kernel then sizes its gradients for the next lower step of the current
// value (field of view, pixel size or thickness), so that a timing that holds now also holds down to that step.
// factor = value / next lower step (at least 1), upper factor = value / next higher step (at most 1); without steps,
// or for a value of 0, the factors are 1.

#include <array>

class MrProt;

class KernelCalculationLimits
{
public:
    static constexpr int stepCount = 10;

    KernelCalculationLimits() = default;

    // No steps for any quantity, and no gradient-performance factor.
    void setDefaultLimits();

    // Steps in mm; zeros are unused entries.
    void setLimitsForReadFOV(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                             double s8, double s9);
    void setLimitsForPhaseFOV(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                              double s8, double s9);
    void setLimitsForPixelSizeRO(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                                 double s8, double s9);
    void setLimitsForPixelSizePE(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                                 double s8, double s9);
    void setLimitsForPixelSize3D(double s0, double s1, double s2, double s3, double s4, double s5, double s6, double s7,
                                 double s8, double s9);
    void setLimitsForSliceThickness(double s0, double s1, double s2, double s3, double s4, double s5, double s6,
                                    double s7, double s8, double s9);

    // Readout: read field of view and readout pixel size (read FOV / base resolution) together.
    double getFactorForPixelSizeRO(MrProt* prot) const;
    double getFactorForUpperPixelSizeRO(MrProt* prot) const;
    // Phase encoding: phase field of view and phase pixel size (phase FOV / phase-encoding lines).
    double getFactorForPixelSizePE(MrProt* prot) const;
    // Partition encoding: partition thickness (slab / partitions).
    double getFactorForPixelSize3D(MrProt* prot) const;
    // Slice selection: the thickness of the first slice.
    double getFactorForSliceThickness(MrProt* prot) const;

    // How far an excitation's slice gradient could still rise within its ramps. It is only stored, for whoever reads
    // it back, and changes none of the factors above, so that it cannot leak into a later timing.
    void setGSGradPerfLimitFactor(double factor, MrProt* prot);
    double getGSGradPerfLimitFactor() const { return m_dGSGradPerfLimitFactor; }

    using Steps = std::array<double, stepCount>;
    // value / the largest step at or below it; 1 when there is none or the value is not positive.
    static double lowerFactor(double value, const Steps& steps);
    // value / the smallest step at or above it; 1 when there is none or the value is not positive.
    static double upperFactor(double value, const Steps& steps);

private:
    Steps m_adReadFOV{};
    Steps m_adPhaseFOV{};
    Steps m_adPixelSizeRO{};
    Steps m_adPixelSizePE{};
    Steps m_adPixelSize3D{};
    Steps m_adSliceThickness{};
    double m_dGSGradPerfLimitFactor = 1.0;
};
