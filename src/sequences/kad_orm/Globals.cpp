// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded.

#include "src/sequences/kad_orm/Globals.h"

#include "src/common/MaskReading.h"

namespace {

// The debug key's value that offers respiratory gating on the host.
constexpr unsigned long respiratoryGatingMask = 16;

// This and the next two constants are constructor arguments of SBBExcitation.
constexpr bool monopolar = false;
constexpr double phaseEvolution = 180.0; // degrees
constexpr long subPulses = 2;

// The host compares the whole key, not one bit: 16 allows gating, 24 does not. The controller does
// not read the key.
bool respiratoryGatingAllowed()
{
    if constexpr (build::isHost)
        return readSequenceMask("DEBUG_SEQ_CARDIAC") == respiratoryGatingMask;
    return true;
}

} // namespace

CPmuSequence sPMU;
SeqLoop mySeqLoop;
ReorderInfo Reorder(reorder::unlimited, reorder::unlimited);
sSLICE_POS asSLC[slicePositionCount];
sRF_PULSE_EXT SRFext("SRFExcit");
sRF_PULSE_SINC SRFsinc("SRFExcit");
sRF_PULSE_EXT SRFextBino0("SRFExcit");
sRF_PULSE_EXT SRFextBino1("SRFExcit");
sGRAD_PULSE_TRAP sGS_03("sGS_03");
sGRAD_PULSE_TRAP sGS_05("sGS_05");
sGRAD_PULSE_RO sGR_RO("sGR_RO");
sGRAD_PULSE_TRAP sGR_02("sGR_02");
sGRAD_PULSE_TRAP sGR_04("sGR_04");
sGRAD_PULSE_TRAP GR_sp("GR_sp");
sGRAD_PULSE_PE sTAB01("TabKy");
sGRAD_PULSE_PE sTAB02("sTAB02");
sGRAD_PULSE_3D sTAB03("TabKz");
sGRAD_PULSE_3D sTAB04("sTAB04");
sREADOUT sADC01("sADC01");
sFREQ_PHASE sADC01zSet("sADC01zSet");
sFREQ_PHASE sADC01zNeg("sADC01zNeg");
sSYNC_OSC OscBit;
sSYNC_WAKEUP WakeUp;
KernelCalculationLimits myCalcLimits;
// Must stay ahead of the blocks that receive its address in their constructors. Reverse
// destruction then also keeps the list alive until those blocks are gone.
SBBList mySBBList;
SeqBuildBlockRSat RSat[regionalSaturationCount];
SeqBuildBlockTSat TSat(&mySBBList);
SeqBuildBlockCSat CSatFat(&mySBBList);
SeqBuildBlockCSat CSatWat(&mySBBList);
SeqBuildBlockMSat MSat(&mySBBList);
SeqBuildBlockSpoilGrad SpoilGrad(&mySBBList);
SeqBuildBlockBinomialPulses SBBExcitation(nullptr, monopolar, phaseEvolution, subPulses, nullptr);

long GS_03_lStart = -1;
long GS_05_lStart = -1;
long GR_RO_lStart = -1;
long GR_02_lStart = -1;
long GR_04_lStart = -1;
long TAB01_lStart = -1;
long TAB02_lStart = -1;
long TAB03_lStart = -1;
long TAB04_lStart = -1;
long ADC01_lStart = -1;
long FINISH_lStart = -1;

long lLinesToMeasure = 0;
long lPartitionsToMeasure = 0;
long lCenterLine = 0;
long lCenterPartition = 0;

sRF_PULSE* pSRFExcitation = nullptr;

const MSUProxy& theMSU()
{
    // Built on the first call rather than at load, so it stands outside the construction order of
    // the objects above.
    static const MSUProxy magnet;
    return magnet;
}

long lPhysioSignal = 1;
long lPhysioMethod = 1;
long lPhysioSignal2 = 1;
long lPhysioMethod2 = 1;

double dPhasePFFactor = 0.8;
double dPartitionPFFactor = 0.8;

RFSpoilState rfSpoil;

// Evaluated once, when the deliverable is loaded, so a later change of the key has no effect until
// it is loaded again. The extern declaration in the header gives this const external linkage;
// without it each source file would have its own.
const bool bRespGatingAllowed = respiratoryGatingAllowed();
std::int32_t lMaxRavaBlocChest = 0;
