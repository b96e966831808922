#pragma once
// The binomial excitation: instead of one RF pulse a train of N sub-pulses (2 to 10) whose flip angles follow the
// binomial coefficients of order N-1 (1-1, 1-2-1, 1-3-3-1, ...). The sub-pulses are spaced so that the off-resonant
// component (fat, -3.3 ppm from water) precesses by the wanted phase evolution (180 degrees by default) from one to the
// next, and phased so that water (on resonance) is tipped by the nominal flip angle while fat adds up to no net
// excitation; in off-resonance excitation the roles are swapped. Each sub-pulse sits on the flat top of its own slice
// lobe; the lobes alternate in sign (bipolar) or all have one sign with a rephasing lobe in between (monopolar).
//
// Without water or fat excitation in the protocol the block is the plain excitation of its base, with the pulse given
// by setNonWEExcitationRFPulse.
//
// One implementation serves several classes of the same behaviour: `Names` gives the class name that the traces carry,
// and each instantiation has its own frequency/phase events.

#include "platform/blocks/SeqBuildBlockExcitation.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/RFPulse.h"

#include <array>
#include <memory>

class MrProt;
class SeqLim;
class SeqExpo;

template <class Names> class BinomialPulses : public SeqBuildBlockExcitationRFPulse
{
public:
    // Functions: the explicit instantiation of a static data member would keep the plug-in loaded after dlclose.
    static constexpr long maxSubPulses() { return 10; } // MAX_NO_RF_PULSES
    static constexpr long minSubPulses() { return 2; }
    // With a fixed sub-pulse duration the spacing must exceed it by at least this much (MIN_RF_SPACING).
    static constexpr long minRFGap_us() { return 10; }

    // list, bipolar, phase evolution (degrees), sub-pulses, name.
    BinomialPulses(SBBList* list, bool bipolar, double phaseEvolution, long subPulses, const char* name);
    // No sub-pulses until setProperties.
    explicit BinomialPulses(SBBList* list = nullptr);
    ~BinomialPulses() override = default;

    // Configuration.
    void setProperties(bool bipolar, double phaseEvolution, long subPulses, const char* name);
    void setNoOfWERFPulses(long subPulses);
    void setUseBipolarGradients(bool bipolar);
    void setChemicalShift(double ppm);
    void setPhaseEvolution(double degrees);
    void setBandwidthTimeProduct(double product);
    void setUsePossibleBandwidthTimeProduct(bool use);
    void setNonSelectiveWERFDuration(long duration_us);
    void setUseFlipAngleAdaption(bool adapt);
    void setThickness(double thickness_mm);
    void setRequiredGSPolarity(double polarity);
    void setUseWEOffsetFrequency(bool use, double offset_Hz);
    // Caller-owned sub-pulses; the block never frees them.
    bool registerBinomialRFPulse(long index, sRF_PULSE* pulse);
    void unregisterBinomialRFPulses();
    // The pulse of the plain excitation.
    bool setNonWEExcitationRFPulse(sRF_PULSE* pulse, MrProt* prot, SeqExpo* expo);

    // Flip angles.
    virtual void checkAnglesWE(SeqLim* lim, double* onPhi, double* offPhi, double* onTheta, double* offTheta);
    virtual void adaptFlipAngle(MrProt* prot, SeqLim* lim);
    bool checkBandwidthTimeProduct(double* used);

    // Gradients.
    bool checkGradients(MrProt* prot, SeqLim* lim) override;
    void updateGradientPerformance(SEQ::Gradients mode) override;
    double getEffectiveFactorForSliceThickness(MrProt* prot) override;

    // What the owner reads after a preparation; 0 while not prepared.
    double getFirstMoment() const;
    double getGSRefocusingMoment() const;
    long getTimeToFlatTop() const;
    long getTimeToRampUp() const;
    double getFirstGSAmplitude() const;
    double getLastGSAmplitude() const;

    virtual bool calculateTiming(MrProt* prot, SeqLim* lim);
    virtual void printDebugInformation();

    // Read access for the owner and the tests.
    bool isBinomialMode() const { return m_bUseBinomialPulses; }
    bool isBipolar() const { return m_bBipolar; }
    long getNoOfWERFPulses() const { return m_lNoOfWERFPulses; }
    long getCenterWERF() const { return m_lCenterWERF; }
    long getRFSpacing() const { return m_lRFSpacing; }
    long getRFDuration() const { return m_lRFDuration; }
    double getPhaseEvolution() const { return m_dPhaseEvolution; }
    double getPhaseEvolutionWanted() const { return m_dPhaseEvolutionWanted; }
    double getBandwidthTimeProduct() const { return m_dSincBTProductWanted; }
    double getThickness() const { return m_dThickness; }
    double getRequiredGSPolarity() const { return m_dRequiredGSPolarity; }
    const sRF_PULSE* getSubPulse(long index) const;
    const sGRAD_PULSE_TRAP& getGSa() const { return m_GSa; }
    const sGRAD_PULSE_TRAP& getGSb() const { return m_GSb; }

protected:
    bool prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    virtual double calcFlipAngle(long n, MrProt* prot, SeqLim* lim);
    void setPrepAndRunMode(MrProt* prot, SeqLim* lim);
    bool setRFSpacingAndPhaseEvolution(MrProt* prot, SeqLim* lim);
    bool setRequiredBinomialGSMoment(MrProt* prot, SeqLim* lim);
    bool setFixedBinomialRFDuration(MrProt* prot, SeqLim* lim);
    bool setBinomialRFDuration(MrProt* prot, SeqLim* lim);
    bool configBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool prepBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool prepExternalBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool calcBipolarGradients(MrProt* prot, SeqLim* lim);
    bool calcMonopolarGradients(MrProt* prot, SeqLim* lim);
    bool prepBipolarGradients(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool prepMonopolarGradients(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool setExcitationBaseClassMembersBinomialPulses(MrProt* prot, SeqLim* lim);
    bool setBinomialRTEStartTimes(MrProt* prot, SeqLim* lim);
    bool insertBipolarGradients(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    bool insertMonopolarGradients(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    bool insertBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    // The train's gradients and sub-pulses, with the failure named.
    bool insertBinomialEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    void init();

    bool m_bBipolar = false;
    long m_lNoOfWERFPulses = 0;
    long m_lCenterWERF = 0;
    double m_dChemicalShift = -3.3;
    long m_lRFSpacing = 0;
    long m_lRFDuration = 0;
    bool m_bExciteOffResComp = false;
    bool m_bNonSelectiveExcitation = false;
    bool m_bAdaptFlipAngle = true;
    double m_dPhaseEvolutionWanted = 180.0;
    double m_dPhaseEvolution = 0.0;
    double m_dSincBTProductWanted = 2.0;
    long m_lRectRFDuration = 300;
    bool m_bUseExternalBinomialRFPulses = false;
    double m_dRequiredBinomialGSMoment = 0.0;
    bool m_bRequiredBinomialGSMomentSet = false;
    double m_dMaxPossibleBinomialGSMoment = 0.0;
    long m_lFixedBinomialRFDuration = 0;
    bool m_bFixedBinomialRFDurationSet = false;
    double m_dThickness = -1.0;
    double m_dRequiredGSPolarity = 1.0;
    bool m_bSincUsePossibleBTProduct = false;
    bool m_bUseWEOffsetFrequency = false;
    double m_dWEOffsetFrequency = 0.0;
    bool m_bUseBinomialPulses = false;
    std::unique_ptr<std::array<sRF_PULSE*, maxSubPulses()>> m_apRF;
    sGRAD_PULSE_TRAP m_GSb;
    sGRAD_PULSE_TRAP m_GSa;
    std::unique_ptr<std::array<sRF_PULSE_RECT, maxSubPulses()>> m_pRectRF;
    std::unique_ptr<std::array<sRF_PULSE_SINC, maxSubPulses()>> m_pSincRF;
    // The frequency/phase set and reset events that frame each sub-pulse.
    std::array<sFREQ_PHASE, maxSubPulses()> m_aRFSet;
    std::array<sFREQ_PHASE, maxSubPulses()> m_aRFNeg;

private:
    // Offsets of the events within one sub-pulse period.
    long m_lSubPulseOffset = 0; // s0: the first sub-pulse centred on the flat top of its lobe
    void nameSubPulses();
    void resetSubPulseTypes();
    void rescaleToActualFlipAngle(const char* operation, SeqLim* lim);
    double usedBandwidthTimeProduct() const;
    bool failStep(const char* operation, const char* text);
    bool startLobeCalculation(const char* operation, MrProt* prot, SeqLim* lim, double& factor);
    bool prepExactMomentLobe(const char* operation, double moment, long totalTime);
    bool widenShortRamps(const char* operation, long otherTime);
    bool failWithStatus(const char* operation, Status status, const char* text);
};

#include "src/blocks/BinomialPulsesImpl.h"
