#pragma once
// The common form of the saturation, tagging, inversion and spoiler blocks. Each plays, per request, one event block of
// its own and of exactly its duration: RF pulses (each with its energy, on a slice lobe when selective), the gradients
// between them and the spoiler that follows. The sequences' callbacks run these blocks unconditionally: a block that
// the protocol does not ask for prepares true, stays unprepared (duration and energy 0) and plays nothing; after a
// failed preparation its run fails with the preparation's status.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/protocol/SlicePos.h"

#include <array>

// Moments (mT/m us) on the phase, read and slice axis.
using GradientMoments = std::array<double, 3>;

class PreparationPulseBlock : public SeqBuildBlock
{
public:
    static constexpr int maxPulses = 4;

    explicit PreparationPulseBlock(SBBList* list = nullptr);

    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    void updateGradientPerformance(SEQ::Gradients mode) override;

    // RF-spoil phase added to every pulse of the next runs (degrees).
    void setPhaseInc(double phase) { m_dPhaseInc = phase; }

    // Whether the protocol asks for this block.
    virtual bool isActive(const MrProt& prot) const = 0;

protected:
    using Moments = GradientMoments;

    // One RF pulse of the block, with its geometry and the gradients that follow it.
    struct PulseSpec
    {
        double flipAngle = 90.0;           // degrees
        long duration = 2560;              // us
        double bandwidthTimeProduct = 2.7; // selective pulses
        bool selective = false;            // a sinc on a slice lobe; else a hard pulse
        double thickness = 10000.0;        // mm, selective pulses
        double frequencyOffset_Hz = 0.0;   // chemical-shift or off-resonance offset
        double initialPhase = 0.0;         // degrees
        RFRole role = RFRole::Saturation;
        Moments momentAfter{0.0, 0.0, 0.0}; // played after the pulse, before the next one (tag modulation)
    };
    // What a derived block plays: its pulses in order, then the spoiler.
    struct Plan
    {
        int pulses = 0;
        std::array<PulseSpec, maxPulses> pulse{};
        Moments spoilerMoment{0.0, 0.0, 0.0};
        long minimumDuration = 0; // us
    };

    // Fills the plan for the protocol; false with a failure status for a protocol the block cannot serve.
    virtual bool plan(const MrProt& prot, Plan& plan) = 0;
    // The geometry the block plays in: the slice's by default; bands and travelling saturations have their own.
    virtual const sSLICE_POS& geometry(MrProt& prot, const sSLICE_POS& slice);

    // Role of the block's lobes in the gradient-performance table.
    static constexpr long preparationRole = 0;

private:
    // The lobes on the three logical axes, started together.
    using AxisLobes = std::array<sGRAD_PULSE_TRAP, 3>;

    bool preparePulses(MrProt& prot, SeqExpo* expo);
    bool prepareLobes();
    bool prepareAxisLobes(AxisLobes& lobes, const Moments& moments);
    void layOut();
    bool fail(const char* text, Status status);
    bool insertEvents(const sSLICE_POS& where);
    // Plays the prepared block in its event block.
    bool play(MrProt& prot, sSLICE_POS* slice);

    Plan m_Plan;
    std::array<sRF_PULSE_SINC, maxPulses> m_aSelectivePulse;
    std::array<sRF_PULSE_RECT, maxPulses> m_aHardPulse;
    std::array<sRF_PULSE*, maxPulses> m_apPulse{};
    std::array<sGRAD_PULSE_TRAP, maxPulses> m_aSliceLobe;
    std::array<AxisLobes, maxPulses> m_aAfterLobes;
    AxisLobes m_aSpoiler;
    std::array<sFREQ_PHASE, maxPulses> m_aRFSet;
    std::array<sFREQ_PHASE, maxPulses> m_aRFNeg;
    std::array<long, maxPulses> m_alLobeStart{};
    std::array<long, maxPulses> m_alPulseStart{};
    std::array<long, maxPulses> m_alAfterStart{};
    long m_lSpoilerStart = 0;
    double m_dPhaseInc = 0.0;
};
