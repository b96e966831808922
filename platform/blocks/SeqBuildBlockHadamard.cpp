/*
 * Turns the plain slice excitation into one that can carry a second band for a partner slice.
 * Preparation decides whether both bands are wanted and books the second pulse's energy; each run
 * then sets the band's offset and phase on the first pulse before the base class plays it.
 */
#include "platform/blocks/SeqBuildBlockHadamard.h"

#include "platform/events/FrequencyPhase.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"

SeqBuildBlockHadamard::SeqBuildBlockHadamard(SBBList* list) : SeqBuildBlockExcitationRFPulse(list)
{
    setIdent("SBBHadamard");
}

bool SeqBuildBlockHadamard::setHadamardPulses(sRF_PULSE* first, sRF_PULSE* second, MrProt* prot, SeqExpo* expo)
{
    m_pSecondPulse = second;
    return setExcitationRFPulse(first, prot, expo);
}

bool SeqBuildBlockHadamard::prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    constexpr const char* operation = "SeqBuildBlockHadamard::prep";
    if (!SeqBuildBlockExcitationRFPulse::prep_insertEvents(prot, lim, expo))
        return false;
    m_bSimultaneous = prot->simultaneousExcitation == SEQ::SIMULTANEOUS_EXCITATION_HADAMARD && m_pSecondPulse;
    // Cleared ahead of the early return, so a pulse prepared for two bands earlier does not keep
    // the partner's energy in a plain excitation.
    m_pRF->setAdditionalBandEnergy(0.0);
    if (!m_bSimultaneous)
        return true;
    if (!m_pSecondPulse->isPrepared() && !m_pSecondPulse->prep(prot, expo)) {
        setNLSStatus(m_pSecondPulse->getNLSStatus(), operation, "second pulse preparation");
        return false;
    }
    if (m_pSecondPulse->getDuration() != m_pRF->getDuration()) {
        setNLSStatus(status::general, operation, "the two pulses differ in duration");
        return false;
    }
    // The dual-band event plays the partner band too.
    m_pRF->setAdditionalBandEnergy(m_pSecondPulse->getEnergy());
    m_dEnergyPerRequest_Ws += m_pSecondPulse->getEnergy();
    return true;
}

bool SeqBuildBlockHadamard::run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // The band setting stays on the borrowed pulse between runs, so a run without a partner slice
    // must remove it first.
    m_pRF->clearSecondBand();
    if (m_bSimultaneous && m_pPartnerSlice) {
        sFREQ_PHASE own;
        sFREQ_PHASE partner;
        own.prepSet(*slice, *m_pRF, sliceGradient());
        partner.prepSet(*m_pPartnerSlice, *m_pRF, sliceGradient());
        // The band is given relative to the first slice: 1000 Hz for it and 3000 Hz for the
        // partner give +2000 Hz.
        m_pRF->setSecondBand(partner.getFrequency() - own.getFrequency(), getPartnerPhase());
    }
    return SeqBuildBlockExcitationRFPulse::run_insertEvents(prot, lim, expo, slice);
}
