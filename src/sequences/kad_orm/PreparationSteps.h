#pragma once
// One preparation of the time-of-flight sequence: the values its steps hand on, and the steps that hand its results
// over (the exports, the phase correction and the reconstruction program).

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Status.h"

namespace kad_orm_preparation {

constexpr const char* functionName = "fSEQPrep";
constexpr unsigned long valueTraceBits = 0x200 | 0x10;

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long requests = 0;   // kernel requests per measurement
    double energy = 0.0; // of the saturation blocks, Ws
    long sbbTime = 0;    // us per kernel call
    long rampTime = 0;
    double maxAmpl = 0.0;
    double minRiseTime = 0.0;

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool hasBits(unsigned long bits) const { return (lim.getSeqDebugMode() & bits) == bits; }
    bool is3D() const { return prot.kSpace().dimension == SEQ::DIM_3; }
};

// A success word of the platform's own (the loop's, a block's, the kernel timing's) lets the preparation go on as ok
// does: only a failure ends it.
inline Status failureOrOk(Status s)
{
    return status::isFailure(s) ? s : status::ok;
}

Status exportResults(Preparation& p);
Status choosePhaseCorrection(Preparation& p);
Status chooseReconstruction(Preparation& p);
// The site's reconstruction takes a limited number of image blocks (host only).
Status checkReconstructionBlocks(Preparation& p);

} // namespace kad_orm_preparation
