#pragma once
// Regional saturation: a selective 90 degree pulse that saturates one band of the protocol. No block is told its band:
// the blocks serve the protocol's bands in the order in which they joined a building-block list, the first block the
// first band. A block whose band is not used in the protocol is inactive.

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockRSat : public PreparationPulseBlock
{
public:
    static constexpr double flipAngle = 90.0;
    static constexpr long pulseDuration_us = 2560;
    static constexpr double bandwidthTimeProduct = 5.2;

    explicit SeqBuildBlockRSat(SBBList* list = nullptr);

    bool addToSBBList(SBBList* list) override;
    // The protocol band this block serves, -1 before it joined a list.
    long getBandIndex() const;
    // The band's quick flag in the protocol.
    bool isQuick(const MrProt& prot) const;

    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;
    const sSLICE_POS& geometry(MrProt& prot, const sSLICE_POS& slice) override;

private:
    // Counts the regional saturations that joined the list before this one.
    long findBandIndex() const;

    sSLICE_POS m_BandPosition;
    // The band index as last found, valid while no list changed its membership: the runs ask for it per request.
    mutable long m_lBandIndex = -1;
    mutable unsigned long long m_ullBandIndexRevision = 0;
    mutable bool m_bBandIndexKnown = false;
};
