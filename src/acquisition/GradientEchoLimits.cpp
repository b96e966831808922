/*
 * Writes the ranges, defaults and option lists of the gradient-echo protocol into the caller's
 * SeqLim and initialises the loop against that same object. The hardware is read in one place, and
 * the setters take such values as plain arguments and keep no state of their own. Larger setters
 * are built from smaller ones, so a change to the pulse, echo, parallel-acquisition or shim limits
 * also reaches the callers of the combined ones. The loop helpers turn the loop's boolean results
 * into a status and stop at the first failure.
 */
#include "src/acquisition/GradientEchoLimits.h"

#include "src/acquisition/LimitValues.h"
#include "src/common/Trace.h"

#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/SeqEnums.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/HardwareProxies.h"

#include <algorithm>

namespace {

constexpr const char* functionName = "fSEQInit";
constexpr double minimumSlab = 5.0;
constexpr long displayHidden = 1;
constexpr double lowFieldLimit_T = 0.5;
constexpr double fullGradientModes_mTm = 15.0;
constexpr long lowFieldBandwidthContrasts = 2;

} // namespace

GradientEchoSystem readGradientEchoSystem()
{
    const MSUProxy magnet;
    const GPAProxy gradients;
    // One reading feeds both the field and the low-field flag, so the two cannot disagree. The
    // thresholds differ at their edges: exactly 0.5 T is not low field, while exactly 15 mT/m
    // already offers all gradient modes.
    const double field = magnet.getNominalB0();
    return {field, field < lowFieldLimit_T, gradients.getGradMaxAmplNominal() >= fullGradientModes_mTm,
            static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax())};
}

void describeSequence(SeqLim& lim, long sequenceType, const char* buildDate, const char* source, const char* owner)
{
    lim.setSequenceHintText(hintText(sequenceType, buildDate));
    lim.setMyOrigFilename(source);
    lim.setSequenceOwner(owner);
}

void setGradientModes(SeqLim& lim, bool fullGradientModes)
{
    // The call takes six places, the modes first and then their rise-time variants; 0 fills the
    // places that offer nothing.
    if (fullGradientModes)
        lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                         SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    else
        lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_FAST_GSWD_RISETIME, 0, 0, 0, 0);
}

void setSliceAndFieldOfViewLimits(SeqLim& lim, double fovMax, double maxSliceThickness, double smallestFov)
{
    // The four numbers are minimum, maximum, increment and default, in the same order as in the
    // field-of-view calls below.
    lim.setSliceThickness(1, maxSliceThickness, 0.5, 5);
    lim.setConcatenations(1, 128, 1, 1);
    // The smaller value keeps the range from inverting: a largest field of view of 500 mm gives 5
    // to 500, one of 4 mm gives 4 to 4.
    lim.setSlabThickness(std::min(minimumSlab, fovMax), fovMax);
    lim.setSliceDistanceFactor(0, 8, 0.01, 0.2);
    lim.set3DPartThickness(0.05, 5, 0.01, 2);
    lim.setMinSliceResolution(0.5);
    // Readout and phase share one result, so both directions offer the same range and default.
    const FieldOfViewLimits fov = fieldOfViewLimits(fovMax, smallestFov);
    lim.setReadoutFOV(fov.minimum, fov.maximum, 1, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, fov.maximum, 1, fov.defaultValue);
}

void setPulseLimits(SeqLim& lim)
{
    lim.setSliceSeriesMode(SEQ::INTERLEAVED, SEQ::ASCENDING, SEQ::DESCENDING);
    lim.enableMSMA();
    lim.setAllowedSliceOrientation(4);
    lim.setFlipAngle(10, 90, 1, 25);
    lim.setExtSrfFilename("%MEASDAT%/extrf.dat");
    lim.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setRFPulseType(SEQ::RF_NORMAL, SEQ::RF_FAST, 0);
    lim.setExcitationPulse(SEQ::EXCITATION_SLICE_SELECTIVE, SEQ::EXCITATION_VOLUME_SELECTIVE);
    lim.setIntro(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setAveragingMode(SEQ::INNER_LOOP, SEQ::OUTER_LOOP);
    lim.setEllipticalScanning(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
}

void setSliceGeometryAndPulseLimits(SeqLim& lim, long multiSliceMode, long otherMultiSliceMode)
{
    lim.setMultiSliceMode(multiSliceMode, otherMultiSliceMode, 0);
    lim.enableSliceShift();
    lim.enableOffcenter();
    setPulseLimits(lim);
}

void setEchoLimits(SeqLim& lim, bool lowField, long contrasts)
{
    // The option listed first is the default; both branches offer the same two choices and differ
    // only in that order.
    if (lowField)
        lim.setPhaseStabilisation(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    else
        lim.setPhaseStabilisation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_NO, SEQ::FLOW_COMPENSATION_READ, SEQ::FLOW_COMPENSATION_SLICE,
                            SEQ::FLOW_COMPENSATION_READ_SLICE);
    // Starts at 1 because contrast 0 has its full list from the call above. With three contrasts
    // it sets 1 and 2, with one it does not run.
    for (long i = 1; i < contrasts; ++i)
        lim.setFlowCompensation(i, SEQ::FLOW_COMPENSATION_NO, 0, 0, 0);
}

void setParallelAcquisitionLimits(SeqLim& lim)
{
    lim.setPATMode(SEQ::PAT_MODE_NONE, SEQ::PAT_MODE_VELDA, SEQ::PAT_MODE_LINES);
    lim.setRefScanMode(SEQ::PAT_REF_SCAN_INPLACE, 0, 0, 0);
    lim.setAccelFactorPE(2, 4, 1, 2);
    lim.setRefLinesPE(2, 256, 1, 24);
}

void setShimAndSeriesLimits(SeqLim& lim)
{
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setDisplayMode(tags::multipleSeries, displayHidden);
}

void setImagingOptionLimits(SeqLim& lim, bool lowField, long contrasts)
{
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    setEchoLimits(lim, lowField, contrasts);
    setParallelAcquisitionLimits(lim);
    setShimAndSeriesLimits(lim);
}

void setBandwidthLimits(SeqLim& lim, bool lowField, long contrasts)
{
    // Below 0.5 T a fixed pair of indices is set whatever `contrasts` says; otherwise the loop
    // follows `contrasts`.
    if (lowField)
        for (long i = 0; i < lowFieldBandwidthContrasts; ++i)
            lim.setBandWidthPerPixel(i, 20, 130, 10, 130);
    else
        for (long i = 0; i < contrasts; ++i)
            lim.setBandWidthPerPixel(i, 30, 1560, 10, 260);
}

Status initialiseLoop(SeqLoop& loop, SeqLim& lim)
{
    if (loop.init(&lim))
        return status::ok;
    SEQ_TRACE_ERROR("%s: SeqLoopBH::initPost failed.", functionName);
    return loop.getNLSStatus();
}

Status placeRegionalBands(SeqLoopBH& loop, SeqBuildBlockRSat* bands, long count)
{
    if (loop.adaptRSatPos(bands, count))
        return status::ok;
    SEQ_TRACE_ERROR("%s: SeqLoopBH::adaptRSatPos failed.", functionName);
    return loop.getNLSStatus();
}

Status initialiseBreathHoldLoop(SeqLoopBH& loop, SeqLim& lim, SeqBuildBlockRSat* bands, long count)
{
    // The bands are placed only after an initialisation that returned exactly status::ok; any
    // other status goes back unchanged and the bands are not touched.
    const Status s = initialiseLoop(loop, lim);
    return s == status::ok ? placeRegionalBands(loop, bands, count) : s;
}
