/*
 * Plans one selective saturation pulse per block for a regional band of the protocol. A block
 * finds its band from its place among the regional saturation blocks of its list, and activity,
 * plan and geometry all follow from that index.
 */
#include "platform/blocks/SeqBuildBlockRSat.h"

#include "platform/blocks/SBBList.h"
#include "platform/protocol/MrProt.h"

SeqBuildBlockRSat::SeqBuildBlockRSat(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBRSat");
}

bool SeqBuildBlockRSat::addToSBBList(SBBList* list)
{
    // Joining a list can change the band this block serves, so an earlier preparation no longer
    // counts.
    resetPrepared();
    return PreparationPulseBlock::addToSBBList(list);
}

long SeqBuildBlockRSat::getBandIndex() const
{
    const unsigned long long revision = SBBList::membershipRevision();
    // The list is searched again only after the membership revision has moved; otherwise the
    // stored index, which may be -1, is returned.
    if (!m_bBandIndexKnown || m_ullBandIndexRevision != revision) {
        m_lBandIndex = findBandIndex();
        m_ullBandIndexRevision = revision;
        m_bBandIndexKnown = true;
    }
    return m_lBandIndex;
}

// The blocks serve the protocol's bands in the order in which they joined their list.
long SeqBuildBlockRSat::findBandIndex() const
{
    const SBBList* list = getSBBList();
    if (!list)
        return -1;
    long index = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const SeqBuildBlock* member = list->at(i);
        if (member == this)
            return index;
        // Other kinds of block do not count: in a list of RSat, MSat, RSat the last block gets
        // index 1.
        if (dynamic_cast<const SeqBuildBlockRSat*>(member))
            ++index;
    }
    return -1;
}

bool SeqBuildBlockRSat::isQuick(const MrProt& prot) const
{
    const long band = getBandIndex();
    // The range tests come first because the index is -1 for a block without a list.
    return band >= 0 && band < maxRegionalSats && prot.preparations().rsat[band].quick;
}

bool SeqBuildBlockRSat::isActive(const MrProt& prot) const
{
    const long band = getBandIndex();
    return band >= 0 && band < maxRegionalSats && band < prot.preparations().rsats;
}

bool SeqBuildBlockRSat::plan(const MrProt& prot, Plan& plan)
{
    // The index is used unchecked, so isActive must hold for this protocol before plan or geometry
    // is called.
    const MrRSat& band = prot.preparations().rsat[getBandIndex()];
    PulseSpec& pulse = plan.pulse[0];
    plan.pulses = 1;
    pulse.flipAngle = m_dFlipAngle > 0.0 ? m_dFlipAngle : flipAngle;
    pulse.duration = pulseDuration_us;
    pulse.bandwidthTimeProduct = bandwidthTimeProduct;
    pulse.selective = true;
    pulse.thickness = band.thickness;
    return true;
}

// The band has its own position and normal; the slice's field of view is kept.
const sSLICE_POS& SeqBuildBlockRSat::geometry(MrProt& prot, const sSLICE_POS& slice)
{
    const MrRSat& band = prot.preparations().rsat[getBandIndex()];
    Slice geometry = slice.getSlice();
    geometry.position = band.position;
    geometry.normal = band.normal;
    geometry.inPlaneRotation = 0.0;
    geometry.thickness = band.thickness;
    m_BandPosition.prep(&prot, nullptr, geometry, 0);
    // The reference points to a member that the next call overwrites.
    return m_BandPosition;
}
