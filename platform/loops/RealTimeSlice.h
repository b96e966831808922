#pragma once
// A slice position for an orientation that the real-time control chooses: the protocol's first slice turned to a given
// rotation matrix.

#include "platform/loops/RealTimeControl.h"
#include "platform/protocol/SlicePos.h"

class sRTSlice_Pos : public sSLICE_POS
{
public:
    sRTSlice_Pos() = default;

    // The protocol's first slice (position, thickness, fields of view) with the rotation R, magnet = R x (phase, read,
    // slice), R[row][column]; R must be a proper rotation. The gradient vector moves the slice along its own axes (mm).
    bool prep(GradientPeRoSlVec& shift, double (*pdMatrix)[3], MrProt* pProt);
};
