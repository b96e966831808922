#pragma once
// The water-excitation setting of the gradient-echo kernel. Below 0.5 T the chemical shift is small in Hz, so the
// sub-pulses of a 180-degree train would lie far apart: the kernel takes the trains of smaller phase evolution and the
// protocol's offset frequency. From 0.5 T the fat suppression picks the 1-2-1 or the fast 1-1 train in every
// preparation, so that no trial leaves its train behind; a 3D slab takes a longer bandwidth-time product.

#include "platform/system/Status.h"

class MrProt;
class SeqBuildBlockZEBKernel;

// 0x28140002, or 0xEE14000D (traced for `function`) for a dimension other than 2D and 3D below 0.5 T.
Status setWaterExcitation(SeqBuildBlockZEBKernel& kernel, const MrProt& prot, double nominalB0_T, const char* function);
