// fSEQInit: the limits and defaults of every parameter the sequence offers, its texts, and the loop and real-time
// control that the measurement needs.

#include "src/acquisition/GradientEchoLimits.h"
#include "src/acquisition/LimitValues.h"
#include "src/acquisition/PreparationLimits.h"
#include "src/acquisition/ReconstructionBlockLimit.h"
#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/HostInit.h"

#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/EntryPoints.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>

namespace {

constexpr const char* sourceFile = "a_zeb.cpp";
constexpr const char* owner = "VALDRIN        ";

constexpr double maxSliceThickness = 250.0;
constexpr double smallestFov_mm = 25.0;

// TE and bandwidth are declared for the first twelve contrasts.
constexpr long declaredContrasts = 12;
// Defaults in microseconds for the contrasts after the first: the second gets 15000, the third
// 20000, and the twelfth 15000 + 5000 * 10 = 65000, still below the upper limit of 80000.
constexpr long firstLaterTEDefault = 15000;
constexpr long laterTEDefaultStep = 5000;

void setResolutionAndTiming(SeqLim& lim, const GradientEchoSystem& sys)
{
    lim.setAllowedFrequency(8000000, 230000000);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(5.0);
    setGradientModes(lim, sys.fullGradientModes);
    lim.setDimension(SEQ::DIM_2, SEQ::DIM_3, 0);
    // Low-field systems stop at 512 for both base resolution and lines. The base resolution moves
    // in powers of two, while the lines take any whole number.
    lim.setBaseResolution(64, sys.lowField ? 512 : 1024, SEQ::INC_BASE2, 128);
    setBandwidthLimits(lim, sys.lowField, declaredContrasts);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setPELines(64, sys.lowField ? 512 : 1024, SEQ::INC_NORMAL, 128);
    // Starting at 1 with a step of 2 offers odd segment counts only: 1, 3, 5 and so on up to 127.
    lim.setSegments(1, 127, 2, 1);
    lim.setPhaseOversampling(0, 1, 0.01, 0);
    lim.setPhasePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setPartition(16, 256, 2, 32);
    lim.setImagesPerSlab(16, 512, 2, 32);
    lim.setSliceOversampling(0, 1, 0.01, 0);
    lim.setSlicePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setTE(0, 500, 60000, 10, 10000);
    // Starts at 1 because the first contrast has its own, lower maximum and default just above.
    for (long i = 1; i < declaredContrasts; ++i)
        lim.setTE(i, 500, 80000, 10, firstLaterTEDefault + laterTEDefaultStep * (i - 1));
    lim.setContrasts(1, SBBZEBKernel::maxContrasts, 1, 1);
    lim.setTI(0, 1000, 8000000, 1000, 300000);
    lim.setTR(0, 1000, 10000000, 100, 100000);
    lim.setTD(0, 0, 30000000, 1000, 0);
    lim.setSlices(1, 128, 1, 1);
    setSliceAndFieldOfViewLimits(lim, sys.fovMax, maxSliceThickness, smallestFov_mm);
}

void setContrastAndPhysiology(SeqLim& lim, const GradientEchoSystem& sys)
{
    lim.setAverages(1, 32, 1, 1);
    // The upper limit of 2100000000 still fits a signed 32-bit long, whose maximum is 2147483647.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    lim.setPhases(1, 128, 1, 1);
    lim.setCardiacScanWindowDialog(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING, 1, 1);
    lim.addPhysioMode(SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_TRIGGERING, 1, 1);
    lim.enableCaptureCycle();
    // Counts the repetitions after the first measurement: 0 means one measurement and 511 means
    // 512, which is why checkReconstructionBlocks adds 1.
    lim.setRepetitions(0, 511, 1, 0);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, SEQ::RECONMODE_PHASE, SEQ::RECONMODE_MAGN_PHASE, 0, 0);
    setImagingOptionLimits(lim, sys.lowField, declaredContrasts);
}

} // namespace

// Declares the limits first, then prepares the loop and, on the host, the dialog. The system's
// properties are read once and passed on, so all limits rest on the same field strength and
// gradient data.
extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    const GradientEchoSystem sys = readGradientEchoSystem();
    // Each saturation band enters itself in the shared block list. The loop gets the same bands
    // further down, together with their count.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&SBB);
    describeSequence(*lim, eSequence, __DATE__, sourceFile, owner);
    (void)RTControl.init(lim);
    setResolutionAndTiming(*lim, sys);
    setSliceGeometryAndPulseLimits(*lim, SEQ::MSM_INTERLEAVED, SEQ::MSM_SEQUENTIAL);
    setGradientEchoPreparationLimits(*lim, sys.lowField);
    setContrastAndPhysiology(*lim, sys);
    // The limit is stored in lMaxReconstructionBlocks, against which the preparation later checks
    // the protocol. If it cannot be read, the initialisation stops here.
    if constexpr (build::isHost) {
        const Status s = readReconstructionBlockLimit(lMaxReconstructionBlocks);
        if (s != status::ok)
            return s;
    }
    RunLoop.initRegistryEntries();
    // The condition is settled at compile time, so a build for another target needs no definition
    // of bindDialog.
    if constexpr (build::isHost)
        bindDialog(*lim, sys.lowField);
    const Status loop = initialiseBreathHoldLoop(RunLoop, *lim, RSat, regionalSaturationCount);
    if (loop != status::ok)
        return loop;
    // On the host the result of the handler registration becomes the result of the whole
    // initialisation; other targets end with ok.
    if constexpr (build::isHost)
        return registerParallelAcquisitionHandlers(*lim);
    return status::ok;
}
