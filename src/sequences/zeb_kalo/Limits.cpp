// fSEQInit: the limits and defaults of every parameter the sequence offers, its texts, the loop and the real-time
// control. The host's dialog follows in HostInit.cpp.

#include "src/sequences/zeb_kalo/Limits.h"
#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/acquisition/GradientEchoLimits.h"
#include "src/acquisition/LimitValues.h"
#include "src/acquisition/PreparationLimits.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>

namespace {

constexpr const char* sourcePath = "src/sequences/zeb_kalo/Limits.cpp";
constexpr const char* sequenceOwner = "Gradient echo retrospective cine";

constexpr double maxSliceThickness = 250.0;
// The contrasts whose bandwidth and flow compensation are declared: only the first may be compensated.
constexpr long declaredContrasts = 2;

// Runs before the contrast and physiology limits and covers the 2D and slab geometry, the echo,
// repetition and inversion times and the slices. Every value that depends on the scanner comes
// from sys, so a new field-strength limit belongs there or in the choice of maxMatrix.
void setResolutionAndTiming(SeqLim& lim, const GradientEchoSystem& sys)
{
    // Base resolution, phase-encoding lines and segments share this ceiling: at low field all
    // three end at 512, otherwise at 1024. Raising only one of them would break that match.
    const long maxMatrix = sys.lowField ? 512 : 1024;
    lim.setAllowedFrequency(8000000, 130000000);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(5.0);
    lim.setNotSupportedSystemTypes("007");
    setGradientModes(lim, sys.fullGradientModes);
    lim.setDimension(SEQ::DIM_2, 0, 0);
    lim.setBaseResolution(64, maxMatrix, SEQ::INC_BASE2, 128);
    setBandwidthLimits(lim, sys.lowField, declaredContrasts);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setPELines(64, maxMatrix, SEQ::INC_NORMAL, 128);
    lim.setSegments(1, maxMatrix, 1, 1);
    lim.setPhaseOversampling(0, 1, 0.01, 0);
    lim.setSliceOversampling(0, 1, 0.01, 0);
    lim.setPhasePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setSlicePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setMaxPhaseResolution(2);
    lim.setPartition(16, 256, 2, 32);
    lim.setImagesPerSlab(16, 512, 2, 32);
    lim.setTE(0, 500, 60000, 10, 10000);
    // The second contrast keeps the first one's minimum and step but has twice its maximum and
    // default, 120000 and 20000 against 60000 and 10000, which leaves room for an echo that
    // follows the first.
    lim.setTE(1, 500, 120000, 10, 20000);
    lim.setContrasts(1, 2, 1, 1);
    lim.setTI(0, 1000, 8000000, 1000, 300000);
    lim.setTR(0, 1000, 10000000, 100, 50000);
    lim.setTD(0, 0, 30000000, 1000, 0);
    lim.setSlices(1, 32, 1, 1);
    setSliceAndFieldOfViewLimits(lim, sys.fovMax, maxSliceThickness);
}

// Declares two physiology modes: no signal with no method, and the cardiac signal with
// retrospective gating.
void setContrastAndPhysiology(SeqLim& lim, const GradientEchoSystem& sys)
{
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    lim.setPhases(1, 512, 1, 1);
    lim.setRetroGatedImages(3, 64, 1, 20);
    lim.setCardiacScanWindowDialog(SEQ::SWITCH_OFF, 0);
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_RETROGATING, 1, 1);
    lim.setArrhythmiaDetection(SEQ::AD_TIMEBASED, SEQ::AD_NONE, 0);
    lim.enableCaptureCycle();
    // Minimum and maximum are both 0, so the protocol cannot ask for repetitions.
    lim.setRepetitions(0, 0, 1, 0);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    setImagingOptionLimits(lim, sys.lowField, declaredContrasts);
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    const GradientEchoSystem sys = readGradientEchoSystem();
    // The saturation bands join the same block list that fSEQPrep later hands to the shared
    // preparation steps.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&SBB);
    SatSpoil.setIdent("zebSP");
    describeSequence(*lim, eSequence, __DATE__, sourcePath, sequenceOwner);
    (void)RTControl.init(lim);
    setResolutionAndTiming(*lim, sys);
    setSliceGeometryAndPulseLimits(*lim, SEQ::MSM_SEQUENTIAL);
    setGradientEchoPreparationLimits(*lim, sys.lowField);
    setContrastAndPhysiology(*lim, sys);
    RunLoop.initRegistryEntries();
    // On a build other than the host's this branch is discarded: it is still compiled for errors,
    // but needs no definition of bindRetroDialog to link.
    if constexpr (build::isHost)
        bindRetroDialog(*lim, sys.lowField);
    // A failure here ends the initialisation before the respiratory compensation is declared and
    // before the host's handlers are registered.
    const Status loop = initialiseBreathHoldLoop(RunLoop, *lim, RSat, regionalSaturationCount);
    if (loop != status::ok)
        return loop;
    lim->setRspCompMode(SEQ::RESP_COMP_OFF, SEQ::RESP_COMP_BREATH_HOLD, 0, 0, 0, 0);
    // On the host the outcome of registering the handlers becomes the outcome of fSEQInit.
    if constexpr (build::isHost)
        return registerRetroHostHandlers(*lim);
    return status::ok;
}
