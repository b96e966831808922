/*
 * Fills a water-excitation choice from the field strength, the protocol's dimension and its fat
 * suppression. The field picks the branch, each branch sets all four members, and a 3D protocol
 * then replaces the bandwidth-time product.
 */
#include "src/acquisition/WaterExcitation.h"

#include "src/common/Trace.h"

#include "platform/protocol/MrProt.h"

namespace {

constexpr double lowFieldLimit_T = 0.5;

constexpr double weBandwidthTimeProduct = 2.0;
constexpr double weBandwidthTimeProductLowField = 2.9;
constexpr double weBandwidthTimeProduct3D = 10.0;

Status chooseLowFieldTrain(const MrProt& prot, const char* function, WaterExcitationUse& train)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        train = WaterExcitationUse::lowField2D;
        return status::ok;
    case SEQ::DIM_3:
        train = WaterExcitationUse::lowField3D;
        return status::ok;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", function, static_cast<int>(prot.kSpace().dimension));
        return status::general;
    }
}

} // namespace

Status chooseWaterExcitation(const MrProt& prot, double nominalB0_T, const char* function,
                             WaterExcitationChoice& choice)
{
    // Exactly 0.5 T already takes the other branch.
    if (nominalB0_T < lowFieldLimit_T) {
        // On a refused dimension the choice keeps what the caller put in.
        const Status s = chooseLowFieldTrain(prot, function, choice.train);
        if (s != status::ok)
            return s;
        choice.bandwidthTimeProduct = weBandwidthTimeProductLowField;
        choice.useOffsetFrequency = true;
        choice.offsetFrequency_Hz = prot.preparations().waterExcitationOffset_Hz;
    } else {
        // Every setting but the fast one gets the standard train, even when no water excitation is
        // selected.
        choice.train = prot.preparations().fatSuppression == SEQ::WATER_EXCITATION_FAST ? WaterExcitationUse::fast
                                                                                        : WaterExcitationUse::standard;
        choice.bandwidthTimeProduct = weBandwidthTimeProduct;
        choice.useOffsetFrequency = false;
        choice.offsetFrequency_Hz = 0.0;
    }
    // Has to follow both branches, as it overrides either product: a 3D protocol at 0.3 T gets
    // 10.0 instead of 2.9 but keeps its offset frequency.
    if (prot.is3D())
        choice.bandwidthTimeProduct = weBandwidthTimeProduct3D;
    return status::ok;
}
