#pragma once
// The water-excitation setting of the gradient-echo kernels. Below 0.5 T the chemical shift is small in Hz, so the
// sub-pulses of a 180-degree train would lie far apart: the kernel takes the trains of smaller phase evolution and the
// protocol's offset frequency. From 0.5 T the fat suppression picks the 1-2-1 or the fast 1-1 train in every
// preparation, so that no trial leaves its train behind; a 3D slab takes a longer bandwidth-time product.

#include "src/kernels/WaterExcitationTrains.h"

#include "platform/system/Status.h"

class MrProt;

struct WaterExcitationChoice
{
    WaterExcitationUse train = WaterExcitationUse::standard;
    double bandwidthTimeProduct = 0.0;
    bool useOffsetFrequency = false;
    double offsetFrequency_Hz = 0.0;
};

// 0x28140002, or 0xEE14000D (traced for `function`) for a dimension other than 2D and 3D below 0.5 T.
Status chooseWaterExcitation(const MrProt& prot, double nominalB0_T, const char* function,
                             WaterExcitationChoice& choice);

// The choice on a kernel that names its trains in `Kernel::waterExcitationTrains()`; a refused choice sets nothing.
template <class Kernel>
Status setWaterExcitation(Kernel& kernel, const MrProt& prot, double nominalB0_T, const char* function)
{
    WaterExcitationChoice choice;
    const Status s = chooseWaterExcitation(prot, nominalB0_T, function, choice);
    if (s != status::ok)
        return s;
    kernel.seteWEMode(Kernel::waterExcitationTrains().of(choice.train));
    kernel.setdWEBandwidthTimeProduct(choice.bandwidthTimeProduct);
    kernel.useWEOffsetFrequency(choice.useOffsetFrequency, choice.offsetFrequency_Hz);
    return status::ok;
}
