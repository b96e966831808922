// fSEQInit: the limits and defaults of every parameter the flow-quantification cine sequence offers, its flow
// declarations, its texts, the dialog handlers and the site's limits on the host, and the plain loop.

#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/HostInit.h"
#include "src/sequences/kad_bel_lumo/Traces.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/acquisition/LimitValues.h"
#include "src/common/BuildTarget.h"

namespace {

constexpr const char* functionName = "fSEQInit";
constexpr const char* sequenceOwner = "Flow quantification";

constexpr double lowFieldLimit_T = 0.5;
constexpr double fullGradientModes_mTm = 15.0;
constexpr double minimumFrequency_Hz = 40000000.0;
constexpr double maximumFrequency_Hz = 130000000.0;
constexpr long displayHidden = 1;
constexpr long noFurtherLoop = 1;
constexpr double noThicknessFactor = -1.0;

// Field of view: the smallest from the smallest base resolution, on the 1-mm grid that ends at the largest.
constexpr double minimumBaseResolution = 64.0;
constexpr double fovPerBaseResolution = 55.0 / 256.0;
// The product is 64 * 55 / 256 = 13.75 mm. It is not offered as it stands: setResolution hands it
// to fieldOfViewLimits with the system's largest field of view and takes the minimum and the
// default from the result.
constexpr double smallestFov = minimumBaseResolution * fovPerBaseResolution;

constexpr const char* hintLines[] = {
    "Application: Flexible sequence for fast imaging;",
    "Application requires superior shim quality.",
    "Basics: 2D gradient echo; single echo; asymmetric",
    "echo sampling; read and slice gradient moment nulling.",
    "Flexible echo time. Variable velocity encoding can be selected.",
};

// Read once at the start of fSEQInit and then passed on, so that the resolution limits and the
// later restrictions rest on the same readings.
struct System
{
    bool lowField;
    bool fullGradientModes;
    double fovMax;
};

System readSystem()
{
    // The two comparisons treat their bounds differently: a field of exactly 0.5 T does not count
    // as low, while an amplitude of exactly 15 mT/m already counts as full.
    return {theMSUProxy.getNominalB0() < lowFieldLimit_T, theGPAProxy.getGradMaxAmplNominal() >= fullGradientModes_mTm,
            static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax())};
}

void setTwoDimensionalOnly(SeqLim& lim)
{
    lim.setDimension(SEQ::DIM_2, 0, 0);
    lim.setDisplayMode(tags::dimension, displayHidden);
    lim.setDisplayMode("es", displayHidden);
}

// The loop's own settings: no further loop level, and no thickness factors of its own for the inversion and the
// dark-blood pulse (the flow cine offers neither).
void setLoopDefaults()
{
    RunLoop.setlFurtherLoopLength(noFurtherLoop);
    RunLoop.setdIRThicknessFactor(noThicknessFactor);
    RunLoop.setdDBThicknessFactor(noThicknessFactor);
}

void setTimingAndContrasts(SeqLim& lim)
{
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(10.0);
    lim.setSequenceCard(2);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_NO, 0, 0, 0);
    lim.setTE(0, 500, 60000, 100, 10000);
    lim.setBandWidthPerPixel(0, 19, 1560, 1, 260);
    lim.setConcatenations(1, 1, 1, 1);
    lim.setSliceSeriesMode(SEQ::ASCENDING, SEQ::DESCENDING, SEQ::INTERLEAVED);
    setTwoDimensionalOnly(lim);
    lim.setMultiSliceMode(SEQ::MSM_SEQUENTIAL, 0, 0);
    lim.setContrasts(1, 1, 1, 1);
}

void setResolution(SeqLim& lim, const System& sys)
{
    // The lower limit of 64 is the same number as minimumBaseResolution, from which the smallest
    // field of view is derived, so the two have to change together.
    lim.setBaseResolution(64, 1024, SEQ::INC_BASE2, 256);
    lim.setPELines(32, 1024, SEQ::INC_NORMAL, 256);
    // Steps of two from 3 give 3, 5, 7 and 9, which keeps the count odd; checkRules in the
    // preparation refuses an even one. The default of 7 segments gives measuredSlots = 7 / 2 + 1 =
    // 4 and leaves 3 further slots.
    lim.setSegments(3, 9, 2, 7);
    lim.setPhaseOversampling(0, 1, 0.01, 0);
    lim.setPartition(8, 256, 2, 32);
    lim.setImagesPerSlab(8, 512, 2, 32);
    constexpr double slabMaximum = 160.0;
    constexpr double partitionsDefault = 32.0;
    lim.setSlabThickness(5, slabMaximum);
    // The default is 160 / 32 = 5, which is also the upper limit here; a larger slab maximum or
    // fewer default partitions would push the default out of the range.
    lim.set3DPartThickness(0.1, 5, 0.01, slabMaximum / partitionsDefault);
    lim.setSliceOversampling(0, 1, 0.01, 0);
    lim.setMinSliceResolution(0.5);
    lim.setTR(0, 100, 5000000, 100, 150000);
    // The maximum of 128 equals slicePositionCount, the size of the asSLC array that the
    // preparation hands over for the slice positions, so raising it means enlarging that array
    // too.
    lim.setSlices(1, 128, 1, 1);
    lim.setFlowDir(SEQ::FLOW_DIR_SLICE, SEQ::FLOW_DIR_PHASE, SEQ::FLOW_DIR_READ, 0, 0);
    lim.setSliceThickness(2, 10, 0.5, 5);
    lim.setSliceDistanceFactor(-1, 8, 0.01, 0.2);
    setTwoDimensionalOnly(lim);
    lim.setAllowedFrequency(minimumFrequency_Hz, maximumFrequency_Hz);
    setLoopDefaults();
    lim.setAveragingMode(SEQ::INNER_LOOP, SEQ::OUTER_LOOP);
    const FieldOfViewLimits fov = fieldOfViewLimits(sys.fovMax, smallestFov);
    lim.setReadoutFOV(fov.minimum, sys.fovMax, 1, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, sys.fovMax, 1, fov.defaultValue);
    lim.enableSliceShift();
    lim.disableMSMA();
    lim.enableOffcenter();
    lim.setAllowedSliceOrientation(4);
    lim.setFlipAngle(1, 90, 1, 15);
    lim.setExtSrfFilename("%MEASDAT%/extrf.dat");
    lim.setRFPulseType(SEQ::RF_NORMAL, SEQ::RF_FAST, 0);
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitions(0, 512, 1, 0);
    // 2100000000 us is 2100 s. It stays below 2^31 - 1 = 2147483647 and so fits a long of 32 bits,
    // with little room above it.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
}

void setPhysiologyAndPreparations(SeqLim& lim)
{
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING, 1, 1);
    // The trigger delay is never set by the sequence, but its limits are read by the dialog.
    lim.setTD(0, 0, 30000000, 1000, 0);
    lim.setPhases(1, 128, 1, 1);
    lim.enableCaptureCycle();
    // Eight is regionalSaturationCount, the number of RSat blocks constructed in Globals.cpp; a
    // higher limit would let a protocol ask for bands that have no block.
    lim.setRSats(0, 8, 1, 0);
    lim.setRSatThickness(3, 150, 1, 50);
    lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, 0, 0, 0, 0, 0, 0);
    lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, 0, 0, 0);
    lim.setMTC(SEQ::SWITCH_OFF, 0);
    lim.setInversion(SEQ::INVERSION_OFF, 0, 0);
    lim.setDarkBlood(SEQ::SWITCH_OFF, 0);
    lim.setTSats(0, 0, 1, 0);
    lim.setTSatThickness(3, 150, 1, 40);
    lim.setTSatGapToSlice(0, 50, 1, 10);
    lim.setTagging(SEQ::TAGGING_NONE, 0, 0);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, 0, 0);
    lim.setPSatThickness(3, 150, 1, 50);
    lim.setPSatGapToSlice(5, 50, 1, 10);
}

void setImaging(SeqLim& lim)
{
    lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                     SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    lim.setIntro(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setRFSpoiling(SEQ::SWITCH_OFF, 0);
    lim.setPhasePartialFourierFactor(SEQ::PF_OFF, 0, 0, 0, 0);
    lim.setDisplayMode(tags::phasePF, displayHidden);
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
    lim.setMultipleSeries(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setPhaseImages(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setMagnitudeImages(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setRephasedImage(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    lim.setPCAngioFlowMode(2, 0, 0);
    lim.setNoOfVelocities(1, 1, 1, 1);
    // In cm/s: setEncodings converts through a short and multiplies by 10, so the default of 90
    // reaches the kernel as 900 mm/s. The maximum of 999 lies well within the range of a short.
    lim.setVelocity(2, 999, 1, 90);
    // Hidden: what this sequence leaves at a single value (reconstruction mode, no travelling saturation, one
    // velocity) or does not offer.
    for (const char* tag :
         {tags::multipleSeries, tags::reconMode, tags::inversion, tags::darkBlood, tags::tsats, tags::noOfVelocities,
          tags::fatSuppression, tags::waterSuppression, tags::mtc, tags::tagging})
        lim.setDisplayMode(tag, displayHidden);
}

// Low fields offer smaller matrices and a narrower bandwidth; a weak gradient system offers its fast mode only.
void setSystemRestrictions(SeqLim& lim, const System& sys)
{
    // These calls replace the limits given before. The default matrix of 256 still fits under 512,
    // but the bandwidth default has to drop from 260 to 130 because the new maximum lies below the
    // old default.
    if (sys.lowField) {
        lim.setBaseResolution(64, 512, SEQ::INC_BASE2, 256);
        lim.setPELines(32, 512, SEQ::INC_NORMAL, 256);
        lim.setBandWidthPerPixel(0, 16, 130, 1, 130);
    }
    if (!sys.fullGradientModes) {
        lim.setGradients(SEQ::GRAD_FAST);
        lim.setDisplayMode(tags::gradientMode, displayHidden);
    }
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    traceEntry(*lim, functionName);
    Kernel.setDebugMaskRegistry();
    Kernel.setRegularSat(true);
    lim->setSequenceHintText(cineHintText(hintLines, __DATE__));
    const System sys = readSystem();
    lim->setMyOrigFilename(flowSourcePath);
    lim->setSequenceOwner(sequenceOwner);
    setTimingAndContrasts(*lim);
    setResolution(*lim, sys);
    setPhysiologyAndPreparations(*lim);
    setImaging(*lim);
    // Has to follow the general setters: it replaces their matrix, bandwidth and gradient limits,
    // and if it ran earlier they would replace its own.
    setSystemRestrictions(*lim, sys);

    RunLoop.initRegistryEntries();
    RunLoop.setPerformOscBit(false);
    const Status limits =
        cine::giveCalculationLimits(Kernel, myCalcLimits, "Kernel.setPointerToCalculationLimits failed");
    if (limits != status::ok)
        return limits;
    // initialiseHost fails when the registry key for the reconstruction blocks cannot be opened,
    // and fSEQInit then fails too, although the parameter limits are already set. It also hands
    // calculateTRTIFillTimes to the dialog handlers, which ties them to the timing that the
    // preparation leaves in flowTiming.
    if constexpr (build::isHost) {
        const Status host = initialiseHost(*lim);
        if (host != status::ok)
            return host;
    }
    traceExit(*lim, functionName);
    return status::ok;
}
