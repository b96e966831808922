#pragma once
// The excitation pulse of the gradient-echo sequences: a sinc pulse whose duration and bandwidth-time product follow
// the protocol's RF pulse type, selective on the slice in 2D and on the slab in 3D, or in 3D without slab selection a
// short non-selective rectangle.

#include "platform/system/Status.h"

class MrProt;
class SeqExpo;
class sRF_PULSE;
class sRF_PULSE_SINC;
class sRF_PULSE_RECT;

// Prepares the pulse that the protocol asks for and points `chosen` at it; 0xEE14000D for an unknown dimension or RF
// pulse type, else the pulse's own status.
Status selectAndPrepareExcitation(MrProt& prot, SeqExpo& expo, sRF_PULSE_SINC& sinc, sRF_PULSE_RECT& rect,
                                  sRF_PULSE** chosen);
