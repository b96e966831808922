#pragma once
// The state of the time-of-flight angiography sequence: its kernel is a fixed set of real-time events, timed by
// fSEQCalculateKernel and played by fSEQRunKernel, with the saturation blocks, the loop and the reordering around
// them. Defined, in their order of construction, in Globals.cpp.

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockBinomialPulses.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/RFSpoiling.h"
#include "src/common/BuildTarget.h"

#include <cstdint>

constexpr int slicePositionCount = 128;
constexpr int regionalSaturationCount = 6;

// How the dialog shows elliptical scanning, which only slabs offer: hidden in 2D, shown in 3D.
constexpr long displayHidden = 1;
constexpr long displayShown = 4;

// The physiological monitoring unit; only the controller build asks it (for the respiratory gate).
extern CPmuSequence sPMU;
extern SeqLoop mySeqLoop;
extern ReorderInfo Reorder;
extern sSLICE_POS asSLC[slicePositionCount];
extern sRF_PULSE_EXT SRFext;      // 3D excitation: an external tone pulse
extern sRF_PULSE_SINC SRFsinc;    // 2D excitation
extern sRF_PULSE_EXT SRFextBino0; // the two binomial sub-pulses of 3D water excitation, copies of SRFext
extern sRF_PULSE_EXT SRFextBino1;
extern sGRAD_PULSE_TRAP sGS_03; // slice refocusing lobe
extern sGRAD_PULSE_TRAP sGS_05; // second slice lobe (flow compensation)
extern sGRAD_PULSE_RO sGR_RO;   // readout
extern sGRAD_PULSE_TRAP sGR_02; // first readout prephaser lobe
extern sGRAD_PULSE_TRAP sGR_04; // readout prephaser lobe next to the readout
extern sGRAD_PULSE_TRAP GR_sp;  // readout spoiler after the echo
extern sGRAD_PULSE_PE sTAB01;   // phase encoding
extern sGRAD_PULSE_PE sTAB02;   // phase rewinder
extern sGRAD_PULSE_3D sTAB03;   // partition encoding
extern sGRAD_PULSE_3D sTAB04;   // partition rewinder
extern sREADOUT sADC01;
extern sFREQ_PHASE sADC01zSet; // oscillator set at the readout's start
extern sFREQ_PHASE sADC01zNeg; // and reset at its end
extern sSYNC_OSC OscBit;
extern sSYNC_WAKEUP WakeUp;
extern KernelCalculationLimits myCalcLimits;
extern SBBList mySBBList;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockTSat TSat;
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockCSat CSatWat;
extern SeqBuildBlockMSat MSat;
extern SeqBuildBlockSpoilGrad SpoilGrad;
extern SeqBuildBlockBinomialPulses SBBExcitation;

// Start times in the kernel's event block (us), written by fSEQCalculateKernel; -1 until then.
extern long GS_03_lStart;
extern long GS_05_lStart;
extern long GR_RO_lStart;
extern long GR_02_lStart;
extern long GR_04_lStart;
extern long TAB01_lStart;
extern long TAB02_lStart;
extern long TAB03_lStart;
extern long TAB04_lStart;
extern long ADC01_lStart;
extern long FINISH_lStart;

// What the last reordering measures: one past the last line and partition index, and the k-space centre.
extern long lLinesToMeasure;
extern long lPartitionsToMeasure;
extern long lCenterLine;
extern long lCenterPartition;

extern sRF_PULSE* pSRFExcitation;

// The magnet, asked for the nominal field strength; made on first use.
const MSUProxy& theMSU();

// The protocol's physiological signals and methods of the last preparation.
extern long lPhysioSignal;
extern long lPhysioMethod;
extern long lPhysioSignal2;
extern long lPhysioMethod2;

// The partial-Fourier fractions of the last preparation (the partition one of the last 3D preparation).
extern double dPhasePFFactor;
extern double dPartitionPFFactor;

// RF spoiling runs on from kernel call to kernel call for the life of the deliverable.
extern RFSpoilState rfSpoil;

// Whether respiratory gating is offered: on the host as the debug key says, on the controller always.
extern const bool bRespGatingAllowed;
// The site's limit of reconstruction blocks (host); 0 until read.
extern std::int32_t lMaxRavaBlocChest;
