/*
 * Fills in the pulse plans of the inversion, saturation-recovery and dark-blood preparations. The
 * protocol decides through isActive which blocks take part, and plan then describes their pulses
 * and the closing spoiler for the base class. The two inversion blocks share one plan and differ
 * in their answers to selective and saturates.
 */
#include "platform/blocks/SeqBuildBlockInversion.h"

#include "platform/protocol/MrProt.h"

namespace {

// The thickness the selective preparation acts on: the slice's (the slab's in 3D), widened for a flat profile.
double preparedThickness(const MrProt& prot)
{
    // A 5 mm slice is prepared as a 7.5 mm slab.
    return prot.sliceGroup().thickness * SeqBuildBlockInversionBase::thicknessFactor;
}

constexpr GradientMoments inversionSpoiler = {0.0, SeqBuildBlockInversionBase::spoilerMoment,
                                              SeqBuildBlockInversionBase::spoilerMoment};

} // namespace

bool SeqBuildBlockInversionBase::plan(const MrProt& prot, Plan& plan)
{
    // This one choice sets angle, duration and role together: 90 degrees in 2560 us for
    // saturation, 180 degrees in 10240 us for inversion.
    const bool saturation = saturates(prot);
    PulseSpec& pulse = plan.pulse[0];
    plan.pulses = 1;
    pulse.flipAngle = saturation ? saturationFlipAngle : inversionFlipAngle;
    pulse.duration = saturation ? saturationDuration_us : inversionDuration_us;
    pulse.role = saturation ? RFRole::Saturation : RFRole::Inversion;
    pulse.selective = selective();
    pulse.bandwidthTimeProduct = bandwidthTimeProduct;
    if (pulse.selective)
        pulse.thickness = preparedThickness(prot);
    plan.spoilerMoment = inversionSpoiler;
    return true;
}

SeqBuildBlockIRsel::SeqBuildBlockIRsel(SBBList* list) : SeqBuildBlockInversionBase(list)
{
    setIdent("SBBIRsel");
}

bool SeqBuildBlockIRsel::isActive(const MrProt& prot) const
{
    const MrPreparations& p = prot.preparations();
    // Each block tests only its own modes, so a volume-selective inversion combined with
    // slice-selective saturation recovery activates both this block and the non-selective one.
    return p.inversion == SEQ::SLICE_SELECTIVE || p.saturationRecovery == SEQ::SATREC_SLICE_SELECTIVE;
}

bool SeqBuildBlockIRsel::saturates(const MrProt& prot) const
{
    // Meaningful only while the block is active: without its own inversion mode, saturation
    // recovery must have activated it. If both are set, inversion wins.
    return prot.preparations().inversion != SEQ::SLICE_SELECTIVE;
}

SeqBuildBlockIRns::SeqBuildBlockIRns(SBBList* list) : SeqBuildBlockInversionBase(list)
{
    setIdent("SBBIRns");
}

bool SeqBuildBlockIRns::isActive(const MrProt& prot) const
{
    const MrPreparations& p = prot.preparations();
    return p.inversion == SEQ::VOLUME_SELECTIVE || p.saturationRecovery == SEQ::SATREC_VOLUME_SELECTIVE;
}

bool SeqBuildBlockIRns::saturates(const MrProt& prot) const
{
    // Same precedence as in the slice-selective block, tested against the volume-selective mode.
    return prot.preparations().inversion != SEQ::VOLUME_SELECTIVE;
}

SeqBuildBlockDB::SeqBuildBlockDB(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBDB");
}

bool SeqBuildBlockDB::isActive(const MrProt& prot) const
{
    return prot.preparations().darkBlood;
}

// Everything is inverted, then the slice is inverted back: only blood that flows in after the pair stays inverted.
bool SeqBuildBlockDB::plan(const MrProt& prot, Plan& plan)
{
    using Inversion = SeqBuildBlockInversionBase;
    plan.pulses = 2;
    for (int i = 0; i < plan.pulses; ++i) {
        PulseSpec& pulse = plan.pulse[i];
        pulse.flipAngle = Inversion::inversionFlipAngle;
        pulse.duration = Inversion::inversionDuration_us;
        pulse.role = RFRole::Inversion;
        pulse.bandwidthTimeProduct = Inversion::bandwidthTimeProduct;
    }
    // Only the second pulse is given a slab, the same widened one that the selective inversion
    // uses.
    plan.pulse[1].selective = true;
    plan.pulse[1].thickness = preparedThickness(prot);
    plan.spoilerMoment = inversionSpoiler;
    return true;
}
