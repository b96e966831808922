/*
 * Plans one selective pulse and places its band relative to the slice it is given. Both steps take
 * the band thickness from the protocol, while a gap override shifts only the position.
 */
#include "platform/blocks/SeqBuildBlockTSat.h"

#include "platform/protocol/MrProt.h"

#include <cmath>

SeqBuildBlockTSat::SeqBuildBlockTSat(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBTSat");
}

bool SeqBuildBlockTSat::isActive(const MrProt& prot) const
{
    return prot.preparations().hasTSat();
}

bool SeqBuildBlockTSat::plan(const MrProt& prot, Plan& plan)
{
    PulseSpec& pulse = plan.pulse[0];
    plan.pulses = 1;
    pulse.flipAngle = m_dFlipAngle > 0.0 ? m_dFlipAngle : flipAngle;
    pulse.duration = pulseDuration_us;
    pulse.bandwidthTimeProduct = bandwidthTimeProduct;
    pulse.selective = true;
    pulse.thickness = prot.preparations().tsatThickness;
    return true;
}

void SeqBuildBlockTSat::setGapToSlice(double gap_mm)
{
    // A gap of 0 is an override too; only useProtocolGap returns to the protocol's value.
    m_GapOverride_mm = gap_mm;
}

void SeqBuildBlockTSat::useProtocolGap()
{
    m_GapOverride_mm.reset();
}

// Parallel to the slice, its near edge the protocol's gap beyond the slice's upper edge along the normal.
const sSLICE_POS& SeqBuildBlockTSat::geometry(MrProt& prot, const sSLICE_POS& slice)
{
    const MrPreparations& p = prot.preparations();
    Slice geometry = slice.getSlice();
    const double gap = m_GapOverride_mm.value_or(p.tsatGapToSlice);
    // Centre to centre: a 6 mm slice, a 10 mm gap and a 40 mm band give 3 + 10 + 20 = 33 mm.
    const double distance = 0.5 * slice.getThickness() + gap + 0.5 * p.tsatThickness;
    const Vector3& normal = slice.getNormal();
    // Dividing by the length keeps the distance in mm for a normal that is not a unit vector; a
    // zero normal leaves the centre unshifted.
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (std::size_t i = 0; i < geometry.position.size(); ++i)
        geometry.position[i] += length > 0.0 ? distance * normal[i] / length : 0.0;
    geometry.thickness = p.tsatThickness;
    m_BandPosition.prep(&prot, nullptr, geometry, slice.getSliceIndex());
    return m_BandPosition;
}
