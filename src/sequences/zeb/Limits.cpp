// fSEQInit: the limits and defaults of every parameter the sequence offers, its texts, and the loop and real-time
// control that the measurement needs.

#include "src/sequences/zeb/Limits.h"
#include "src/acquisition/GradientEchoLimits.h"
#include "src/acquisition/LimitValues.h"
#include "src/acquisition/ReconstructionBlockLimit.h"

#include "src/sequences/zeb/Globals.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

constexpr const char* functionName = "fSEQInit";

// The comparison is a strict greater-than, so a field of exactly 2.5 gets no measurement pause.
constexpr double measPauseField_T = 2.5;
constexpr double maxSliceThickness = 250.0;
constexpr double maxSliceThicknessPositioning = 100.0;
// The bandwidth is declared for both contrasts.
constexpr long declaredContrasts = 2;

constexpr long displayHidden = 1;
constexpr long displayShown = 4;

// The three variants are built from the sources of this folder.
constexpr const char* sourcePath = "src/sequences/zeb/Limits.cpp";
// Indexed by ZEB_VARIANT in fSEQInit, so the order has to match the numbers of the variants, and a
// further variant needs an entry of its own here.
constexpr const char* sequenceOwners[] = {"Gradient echo", "Gradient echo real time", "Gradient echo positioning"};

// Serves both sequence types. The real-time block at the end repeats some of the general calls
// with other defaults, so it has to stay last.
void setResolutionAndTiming(SeqLim& lim, const GradientEchoSystem& sys, bool realTime)
{
    // Protons resonate at about 42.6 MHz per tesla. The positioning range of 120 to 175 MHz
    // therefore leaves out 1.5 T at about 64 MHz, while the other range, 8 to 130 MHz, includes
    // it.
    if (zebVariant == ZebVariant::positioning)
        lim.setAllowedFrequency(120000000, 175000000);
    else
        lim.setAllowedFrequency(8000000, 130000000);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(5.0);
    if (zebVariant == ZebVariant::positioning)
        lim.setNotSupportedSystemTypes("091");
    setGradientModes(lim, sys.fullGradientModes);
    if (realTime)
        lim.setDimension(SEQ::DIM_2, 0, 0);
    else
        lim.setDimension(SEQ::DIM_2, SEQ::DIM_3, 0);
    lim.setBaseResolution(64, sys.lowField ? 512 : 1024, SEQ::INC_BASE2, 128);
    setBandwidthLimits(lim, sys.lowField, declaredContrasts);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setPELines(64, sys.lowField ? 512 : 1024, realTime ? SEQ::INC_SINGLE : SEQ::INC_NORMAL, 128);
    // Starting at 1 in steps of 2, the count stays odd: 1, 3, 5 and so on up to 127. Real time is
    // fixed at one segment.
    if (realTime)
        lim.setSegments(1, 1, 1, 1);
    else
        lim.setSegments(1, 127, 2, 1);
    lim.setPhaseOversampling(0, 1, 0.01, 0);
    lim.setPhasePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setPartition(16, 256, 2, 32);
    lim.setImagesPerSlab(16, 512, 2, 32);
    lim.setSliceOversampling(0, 1, 0.01, 0);
    lim.setSlicePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    // The index of the contrast comes first, then microseconds: 0.5 to 60 ms in steps of 10 us,
    // with 10 ms as the default. The second contrast reaches twice as far and defaults to 20 ms.
    lim.setTE(0, 500, 60000, 10, 10000);
    lim.setTE(1, 500, 120000, 10, 20000);
    lim.setContrasts(1, 2, 1, 1);
    lim.setTI(0, 1000, 8000000, 1000, 300000);
    lim.setTR(0, 1000, 10000000, 100, 100000);
    lim.setTD(0, 0, 30000000, 1000, 0);
    if (!realTime)
        lim.setSlices(1, 128, 1, 1);
    setSliceAndFieldOfViewLimits(
        lim, sys.fovMax, zebVariant == ZebVariant::positioning ? maxSliceThicknessPositioning : maxSliceThickness);
    if (realTime) {
        // One slice, measured again and again with a short TR.
        lim.setSlices(1, 1, 1, 1);
        // The ranges equal the general ones above; only the defaults drop, TE from 10 to 5 ms and
        // TR from 100 to 10 ms. Placed before the general calls, these values would be replaced by
        // the longer ones.
        lim.setTE(0, 500, 60000, 10, 5000);
        lim.setTR(0, 1000, 10000000, 100, 10000);
    }
}

void setGeometryAndPulses(SeqLim& lim, const GradientEchoSystem& sys, bool realTime)
{
    if (realTime)
        lim.setMultiSliceMode(SEQ::MSM_SEQUENTIAL, 0, 0);
    else
        lim.setMultiSliceMode(SEQ::MSM_INTERLEAVED, SEQ::MSM_SEQUENTIAL, 0);
    // The positioning variant places its slice itself: no shifted or off-centre slices.
    if (zebVariant == ZebVariant::positioning) {
        lim.disableSliceShift();
        lim.disableOffcenter();
    } else {
        lim.enableSliceShift();
        lim.enableOffcenter();
    }
    setPulseLimits(lim);
    if (sys.field_T > measPauseField_T && !realTime && zebVariant != ZebVariant::positioning)
        lim.setMeasPause(0, 180000000, 1000000, 0);
}

void setPreparations(SeqLim& lim, const GradientEchoSystem& sys, bool realTime)
{
    lim.setRSatMode(SEQ::RSAT_REG, SEQ::RSAT_QUICK);
    lim.setRSats(0, 8, 1, 0);
    lim.setRSatThickness(3, 150, 1, 50);
    if (realTime) {
        // With a maximum of zero bands there is nothing to dimension, so thickness and gap get no
        // limits in this branch.
        lim.setTSats(0, 0, 1, 0);
    } else {
        lim.setTSats(0, 1, 1, 0);
        lim.setTSatThickness(3, 150, 1, 40);
        lim.setTSatGapToSlice(0, 50, 1, 10);
        lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, SEQ::PSAT_SINGLE_QUICK,
                        SEQ::PSAT_DOUBLE_QUICK);
        lim.setPSatThickness(3, 150, 1, 50);
        lim.setPSatGapToSlice(5, 50, 0.1, 10);
    }
    // Low field offers water excitation but no fat saturation pulse, and so declares no strong or
    // weak mode for one either.
    if (sys.lowField) {
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::WATER_EXCITATION, 0, 0, 0, 0, 0);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, 0, 0, 0);
        // With a single choice left there is nothing to select, so the parameter is hidden.
        lim.setDisplayMode(tags::waterSuppression, displayHidden);
    } else {
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, SEQ::FAT_SATURATION_QUICK,
                              SEQ::WATER_EXCITATION_FAST, SEQ::WATER_EXCITATION, 0, 0);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, SEQ::WATER_SATURATION, SEQ::WATER_SATURATION_QUICK,
                                SEQ::FAT_EXCITATION);
        lim.setFatSatMode(SEQ::FAT_SAT_STRONG, SEQ::FAT_SAT_WEAK);
    }
    lim.setMTC(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    // Each preparation keeps only its off value. Real time has one segment, and the rules in
    // PreparationRules.cpp refuse inversion, saturation recovery and dark blood below two
    // segments, so any other choice offered here would be refused at preparation.
    if (realTime) {
        lim.setInversion(SEQ::INVERSION_OFF, 0, 0);
        lim.setSaturationRecovery(SEQ::SATREC_NONE, SEQ::SATREC_NONE, SEQ::SATREC_NONE);
        lim.setDarkBlood(SEQ::SWITCH_OFF, 0);
        lim.setTagging(SEQ::TAGGING_NONE, 0, 0);
    } else {
        lim.setInversion(SEQ::INVERSION_OFF, SEQ::VOLUME_SELECTIVE, SEQ::SLICE_SELECTIVE);
        lim.setSaturationRecovery(SEQ::SATREC_NONE, SEQ::SATREC_SLICE_SELECTIVE, SEQ::SATREC_VOLUME_SELECTIVE);
        lim.setDarkBlood(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
        lim.setTagging(SEQ::TAGGING_NONE, SEQ::TAGGING_GRID, SEQ::TAGGING_LINE);
        lim.setGridTagDistance(4, 20, 1, 8);
        lim.setLineTagDistance(4, 150, 1, 20);
    }
}

void setContrastAndPhysiology(SeqLim& lim, const GradientEchoSystem& sys, bool realTime)
{
    lim.setAverages(1, 32, 1, 1);
    // The upper limit stays just below 2147483647, the largest value of a signed 32-bit integer; a
    // larger one could overflow where long has 32 bits.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    if (realTime) {
        lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    } else {
        lim.setPhases(1, 128, 1, 1);
        lim.setCardiacScanWindowDialog(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
        lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
        lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING, 1, 1);
        lim.addPhysioMode(SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_TRIGGERING, 1, 1);
        if (zebVariant != ZebVariant::positioning)
            lim.enableCaptureCycle();
    }
    // The value counts the measurements after the first, so the real-time default of 1999 means
    // 2000 measurements. checkRealTimeLimits looks up the maximum of this parameter, 31999 in real
    // time, as the count that an endless measurement must have.
    if (realTime)
        lim.setRepetitions(0, 31999, 1, 1999);
    else
        lim.setRepetitions(0, 511, 1, 0);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    if (realTime)
        lim.setPhaseStabilisation(SEQ::SWITCH_OFF, 0);
    else if (sys.lowField)
        lim.setPhaseStabilisation(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    else
        lim.setPhaseStabilisation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_NO, SEQ::FLOW_COMPENSATION_READ, SEQ::FLOW_COMPENSATION_SLICE,
                            SEQ::FLOW_COMPENSATION_READ_SLICE);
    lim.setFlowCompensation(1, SEQ::FLOW_COMPENSATION_NO, 0, 0, 0);
    if (!realTime)
        setParallelAcquisitionLimits(lim);
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
    if (realTime) {
        lim.disableSAFEConsistencyCheck();
        lim.setMultipleSeries(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    } else {
        lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    }
    lim.setDisplayMode(tags::multipleSeries, displayHidden);
}

// The real-time flag is set before init, so that it is already in place when the control is
// initialised. Both sequence types run init; the options after the early return are for real time
// alone.
void initialiseRealTimeControl(SeqLim& lim, bool realTime)
{
    if (realTime)
        RTControl.setbRealTime(true);
    (void)RTControl.init(&lim);
    if (!realTime)
        return;
    lim.enableChangeStoreImages();
    lim.disableStoreImages();
    lim.setEndlessMeasurement(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setDisplayMode(tags::endless, displayShown);
}

// Only the breath-hold loop places the regional bands.
template <class Loop> Status placeSaturationBands(Loop& loop)
{
    // Inside a template the discarded branch of if constexpr is not instantiated. A loop type that
    // does not derive from SeqLoopBH therefore needs no matching placeRegionalBands; in an
    // ordinary function the call would have to compile for it too.
    if constexpr (std::is_base_of_v<SeqLoopBH, Loop>)
        return placeRegionalBands(loop, RSat, regionalSaturationCount);
    else
        return status::ok;
}

// The steps of the breath-hold loop: only the standard build has them.
Status initialiseBreathHoldLoop(SeqLim& lim)
{
    const Status s = initialiseLoop(RunLoop, lim);
    if (s != status::ok)
        return s;
    return placeSaturationBands(RunLoop);
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    const bool realTime = eSequence == 1;
    const GradientEchoSystem sys = readGradientEchoSystem();
    // The positioning variant's bands joined the list when they were constructed; joining again changes nothing.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&SBB);
    // Only 0 and 1 are valid. The check comes before the texts and limits, so an unknown type
    // leaves them unset.
    if (eSequence != 0 && eSequence != 1) {
        SEQ_TRACE_ERROR("%s: Unknown sequence type = %d  ", functionName, static_cast<int>(eSequence));
        return status::general;
    }
    describeSequence(*lim, eSequence, __DATE__, sourcePath, sequenceOwners[ZEB_VARIANT]);
    initialiseRealTimeControl(*lim, realTime);
    setResolutionAndTiming(*lim, sys, realTime);
    setGeometryAndPulses(*lim, sys, realTime);
    setPreparations(*lim, sys, realTime);
    setContrastAndPhysiology(*lim, sys, realTime);

    // The value read here is the bound that checkReconstructionBlocks compares with during
    // preparation, under the same two conditions. A failed read ends the initialisation.
    if constexpr (build::isHost && zebTraits.reconstructionBlockLimit) {
        const Status s = readReconstructionBlockLimit(lMaxReconstructionBlocks);
        if (s != status::ok)
            return s;
    }
    RunLoop.initRegistryEntries();
    if constexpr (build::isHost) {
        bindDialog(*lim, sys.lowField);
        setDefaultEvaluationProtocol(*lim);
    }
    // The other variants end here, yet the rest still has to compile for them, because fSEQInit is
    // not a template. That is why the bands below are placed through the template
    // placeSaturationBands.
    if constexpr (zebVariant != ZebVariant::standard)
        return status::ok;
    const Status loop = initialiseBreathHoldLoop(*lim);
    if (loop != status::ok)
        return loop;
    if constexpr (build::isHost)
        return registerParallelAcquisitionHandlers(*lim);
    return status::ok;
}
