#pragma once
// The flow-encoding kernel of phase-contrast flow quantification: the flow-compensated kernel playing every line once
// per velocity encoding. An encoding whose venc is above 0.1 in magnitude adds a bipolar pair along its axis: on the
// slice and read axes in place of the flow-compensation lobes, on the phase axis right before the phase table. An
// encoding with a smaller venc is the reference and plays the plain flow-compensated line.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/protocol/SeqEnums.h"

class SeqBuildBlockZEBFQKernel : public SeqBuildBlockZEBFCKernel
{
public:
    static constexpr long lobeSlots = 7; // lobes per polarity; the entries past the encodings stay unused

    explicit SeqBuildBlockZEBFQKernel(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFQKernel() override;

    bool prepSSGradient(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool prepROGradient(MrProt* prot) override;
    bool prepTAB(MrProt* prot) override;
    bool runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    // Encodings; an index outside 0 .. 3 is clamped. A venc is in mm/s.
    void setvenc(double venc);
    void setvenc(long i, double venc);
    double getvenc(long i) const;
    void setFlowDir(SEQ::FlowDir direction);
    void setFlowDir(long i, SEQ::FlowDir direction);
    SEQ::FlowDir getFlowDir(long i) const;
    void setFlowDirUI(SEQ::FlowDirDisplay direction);
    void setFlowDirUI(long i, SEQ::FlowDirDisplay direction);
    SEQ::FlowDirDisplay getFlowDirUI(long i) const;
    void setFlowGradientSign(short sign);
    void setFlowGradientSign(long i, short sign);
    short getFlowGradientSign(long i) const;
    bool isPositiveFlowGradientSign(long i) const;
    void toggleFlowGradientSign(long i);
    void setTRFillAfterKernel(bool fill) { m_TRFillAfterKernel = fill; }
    bool getTRFillAfterKernel() const { return m_TRFillAfterKernel; }
    // Whether encoding i adds lobes on the axis.
    bool isEncoding(long i, SEQ::FlowDir axis) const;
    const sGRAD_PULSE_TRAP& getFlowQuantPos(long i) const;
    const sGRAD_PULSE_TRAP& getFlowQuantNeg(long i) const;

    // Concomitant-field coefficients of encoding i against the same line without encoding, from the gradients sampled
    // on the raster between the slice-selection ramp-down and the readout plateau, in the magnet frame. True also when
    // skipped in a limit-search trial; false (coefficients kept) for an unknown direction or a lobe outside the window.
    bool calcMaxwellCoeff(sSLICE_POS slice, long i, SeqLim* lim, double larmor);
    // Adds a trapezoid (or one ramp) to a waveform sampled every 10 us from t0; false when it lies outside.
    bool loadGradIntoMaxwellVector(sGRAD_PULSE_TRAP g, double* v, long t0, long n);
    bool loadRampIntoMaxwellVector(double* v, long t0, long tRamp, long rampTime, double amplitude, long direction,
                                   long n);
    double getCx2y2() const { return m_Cx2y2; }
    double getCz2() const { return m_Cz2; }
    double getCxz() const { return m_Cxz; }
    double getCyz() const { return m_Cyz; }
    void setCx2y2(double c) { m_Cx2y2 = c; }
    void setCz2(double c) { m_Cz2 = c; }
    void setCxz(double c) { m_Cxz = c; }
    void setCyz(double c) { m_Cyz = c; }

protected:
    // The lobe pair of encoding i on an axis: limits and identifiers, then after shaping the checks and the longest
    // bipolar time of the axis.
    void setUpPair(long i, SEQ::GradientAxis axis);
    bool finishPair(long i, SEQ::GradientAxis axis);
    // The longest bipolar time of the axis, before and after the pairs are added (debug print-out).
    void traceBipolarTime(const char* when, SEQ::GradientAxis axis) const;
    // Places the pair of encoding e so that it ends where `next` starts (phase and read encodings).
    void placeBefore(long e, long next);
    void placeSlicePair(long e);
    // Header fields of the encoding e about to play.
    void markEncoding(long e, const SeqBuildBlockHadamard& excitation);
    // The whole of one line and encoding inside the open block, with the excitation given: the header's encoding, the
    // events, the partition tables, the slice's first and last marks and the time to the next line.
    bool runEncodedLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, SeqBuildBlockHadamard& excitation,
                        const char* operation);
    // The events of one line and encoding with the excitation given.
    bool playEncodedLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, SeqBuildBlockHadamard& excitation,
                         const char* operation);

    SEQ::FlowDir m_FlowDir[maxVelocityEncodings];
    SEQ::FlowDirDisplay m_FlowDirUI[maxVelocityEncodings] = {}; // unset until the caller sets it
    bool m_TRFillAfterKernel = true;
    short m_FlowGradientSign[maxVelocityEncodings];
    sGRAD_PULSE_TRAP m_FlowQuantNeg[lobeSlots];
    sGRAD_PULSE_TRAP m_FlowQuantPos[lobeSlots];
    double m_venc[maxVelocityEncodings] = {}; // mm/s, as fSUVencToM1 takes it; the header holds venc / 10 (cm/s)
    double m_Cx2y2 = 0.0;
    double m_Cz2 = 0.0;
    double m_Cxz = 0.0;
    double m_Cyz = 0.0;
};
