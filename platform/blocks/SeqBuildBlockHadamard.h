#pragma once
// Simultaneous excitation of two slices. The block holds two pulses, one for the slice in hand and one for its partner
// slice, played as one dual-band excitation on a common slice lobe; on odd steps of the loop's Hadamard counter the
// partner band is inverted in phase, so that adding and subtracting two acquisitions separates the slices. The
// transmitter plays one RF event at a time: the dual-band pulse is the first pulse's event on the slice in hand, and
// its energy counts both bands. Without simultaneous excitation it is the plain excitation with the first pulse.

#include "platform/blocks/SeqBuildBlockExcitation.h"

class SeqBuildBlockHadamard : public SeqBuildBlockExcitationRFPulse
{
public:
    explicit SeqBuildBlockHadamard(SBBList* list = nullptr);

    // The pulses of the slice in hand and of the partner slice; both are borrowed, the first one is required. The
    // second must last as long as the first.
    bool setHadamardPulses(sRF_PULSE* first, sRF_PULSE* second, MrProt* prot, SeqExpo* expo);
    // The loop's Hadamard counter: even steps add the partner band in phase, odd ones in opposite phase.
    void setHadamardLoopCounter(long counter) { m_lHadamardLoopCounter = counter; }
    long getHadamardLoopCounter() const { return m_lHadamardLoopCounter; }
    // The partner band's phase relative to the slice in hand in the current step (degrees).
    double getPartnerPhase() const { return m_lHadamardLoopCounter % 2 == 0 ? 0.0 : 180.0; }
    // The partner slice of the next run.
    void setHadamardSlicePos(sSLICE_POS* partner) { m_pPartnerSlice = partner; }
    const sSLICE_POS* getHadamardSlicePos() const { return m_pPartnerSlice; }
    // Both bands are played (simultaneous excitation on and a second pulse given).
    bool isSimultaneous() const { return m_bSimultaneous; }

protected:
    bool prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    // Tunes the partner band to the partner slice under the common slice lobe before the events are played.
    bool run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

private:
    sRF_PULSE* m_pSecondPulse = nullptr;
    sSLICE_POS* m_pPartnerSlice = nullptr;
    long m_lHadamardLoopCounter = 0;
    bool m_bSimultaneous = false;
};
