/*
 * Chooses one of the caller's two pulses by the protocol's dimension and excitation mode, sets its
 * parameters and has the platform prepare it. The sinc path looks up its shape by RF pulse type
 * and narrows the thickness for a slab; the rectangle path works from constants, apart from the
 * flip angle. Every parameter is set before the prep call, whose failure comes back as the pulse's
 * own status.
 */
#include "src/acquisition/ExcitationPulse.h"

#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include "platform/events/RFPulse.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/SeqUT.h"

namespace {

constexpr const char* functionName = "fSelectAndPrepRFPulse";

// A sinc pulse by RF pulse type: duration and bandwidth-time product, in 2D and for a 3D slab.
struct SincShape
{
    long type;
    long duration_us;
    double bandwidthTimeProduct2D;
    double bandwidthTimeProduct3D;
};
// Bandwidth is the product divided by the duration. The 3D products grow with the duration, so the
// slab keeps about 5 kHz (5.12 / 1 ms, 10.16 / 2 ms, 20.32 / 4 ms), while in 2D it falls from 2
// kHz to 0.5 kHz.
constexpr SincShape sincShapes[] = {
    {SEQ::RF_FAST, 1000, 2.0, 5.12},
    {SEQ::RF_NORMAL, 2000, 2.7, 10.16},
    {SEQ::RF_LOW_SAR, 4000, 2.0, 20.32},
};
constexpr long sincSamples = 500;
// The 3D sinc excites the central part of the slab, so that its edges stay out of the aliasing partitions.
constexpr double slabExcitedFraction = 0.8;

constexpr long rectDuration_us = 100;
constexpr long rectSamples = 50;
constexpr double nonSelectiveThickness_mm = 10000.0;

const SincShape* sincShapeFor(long type)
{
    for (const SincShape& shape : sincShapes)
        if (shape.type == type)
            return &shape;
    // A type without a row gives null, which the caller must test before it reads the shape.
    return nullptr;
}

Status prepareSinc(sRF_PULSE_SINC& pulse, MrProt& prot, SeqExpo& expo, bool slab)
{
    const SincShape* shape = sincShapeFor(prot.txSpec().rfPulseType);
    if (shape == nullptr) {
        SEQ_TRACE_ERROR("%s: Unknown rf-pulse type = %d  ", functionName, static_cast<int>(prot.txSpec().rfPulseType));
        return status::general;
    }
    // A 100 mm slab is excited over 80 mm; a 5 mm slice in 2D keeps its 5 mm.
    const double thickness = prot.sliceGroup().thickness * (slab ? slabExcitedFraction : 1.0);
    pulse.setTypeExcitation();
    pulse.setSamples(sincSamples);
    pulse.setFlipAngle(prot.txSpec().flipAngle);
    pulse.setInitialPhase(0.0);
    pulse.setThickness(thickness);
    pulse.setDuration(shape->duration_us);
    pulse.setBandwidthTimeProduct(slab ? shape->bandwidthTimeProduct3D : shape->bandwidthTimeProduct2D);
    if constexpr (build::isHost) {
        if (slab)
            cSeqUT::setRFThicknessInfo(&pulse, thickness);
    }
    return pulse.prepSinc(&prot, &expo) ? status::ok : pulse.getNLSStatus();
}

Status prepareRect(sRF_PULSE_RECT& pulse, MrProt& prot, SeqExpo& expo)
{
    pulse.setTypeExcitation();
    pulse.setDuration(rectDuration_us);
    pulse.setSamples(rectSamples);
    pulse.setInitialPhase(0.0);
    pulse.setFlipAngle(prot.txSpec().flipAngle);
    pulse.setThickness(nonSelectiveThickness_mm);
    // A failed preparation returns here, before the host's unit test is told a thickness.
    if (!pulse.prepRect(&prot, &expo))
        return pulse.getNLSStatus();
    if constexpr (build::isHost)
        cSeqUT::setRFThicknessInfo(&pulse, nonSelectiveThickness_mm);
    return status::ok;
}

} // namespace

Status selectAndPrepareExcitation(MrProt& prot, SeqExpo& expo, sRF_PULSE_SINC& sinc, sRF_PULSE_RECT& rect,
                                  sRF_PULSE** chosen)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        *chosen = &sinc;
        // The pointer is set before the preparation, so after a failure it already names this
        // pulse: the status, not the pointer, tells whether the pulse can be played.
        return prepareSinc(sinc, prot, expo, false);
    case SEQ::DIM_3:
        if (prot.txSpec().excitation == SEQ::EXCITATION_SLICE_SELECTIVE) {
            *chosen = &sinc;
            return prepareSinc(sinc, prot, expo, true);
        }
        *chosen = &rect;
        return prepareRect(rect, prot, expo);
    default:
        // This path leaves the caller's pointer as it was.
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(prot.kSpace().dimension));
        return status::general;
    }
}
