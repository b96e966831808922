// fSEQInit: the limits and defaults of every parameter the cardiac cine sequence offers, its texts, the dialog
// handlers on the host, and the breath-hold loop.

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/HostDialog.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/acquisition/LimitValues.h"
#include "src/common/BuildTarget.h"
#include "src/common/MaskReading.h"
#include "src/common/Trace.h"

namespace {

constexpr const char* functionName = "fSEQInit";
constexpr const char* debugMaskName = "DEBUG_SEQ_CARDIAC";
constexpr const char* sequenceOwner = "Cardiac cine";

constexpr double lowFieldLimit_T = 0.5;
constexpr double simultaneousExcitationField_T = 2.5;
constexpr double fullGradientModes_mTm = 15.0;
constexpr double maximumFrequency_Hz = 130000000.0;
constexpr long displayHidden = 1;

// Field of view: the smallest from the smallest base resolution, on the 1-mm grid that ends at the largest.
constexpr double minimumBaseResolution = 64.0;
constexpr double fovPerBaseResolution = 55.0 / 256.0;
// 64 * 55 / 256 = 13.75 mm, the lower bound handed to fieldOfViewLimits before it is fitted to the
// grid.
constexpr double smallestFov = minimumBaseResolution * fovPerBaseResolution;

constexpr const char* hintLines[] = {
    "Application: Flexible sequence for fast imaging;",
    "Application requires superior shim quality.",
    "Basics: 2D gradient echo; single echo; asymmetric",
    "echo sampling; read and slice gradient moment nulling.",
    "Flexible echo time.",
};

// What the limits need to know about the scanner, read once per fSEQInit so that the setters share
// one set of answers and do not query the hardware themselves.
struct System
{
    bool lowField;
    bool simultaneousExcitation;
    bool fullGradientModes;
    double fovMax;
};

System readSystem()
{
    const double field = theMSUProxy.getNominalB0();
    // Both field tests are strict: a system of exactly 0.5 T keeps the wide limits, and one of
    // exactly 2.5 T gets no simultaneous excitation. A gradient maximum of exactly 15 mT/m still
    // counts as full. The braces fill the members by position, so their order must follow the
    // struct.
    return {field < lowFieldLimit_T, field < simultaneousExcitationField_T,
            theGPAProxy.getGradMaxAmplNominal() >= fullGradientModes_mTm,
            static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax())};
}

// The constant shares its name with the namespace cine. A name in front of :: is looked up among
// namespaces and types only, so cine::giveCalculationLimits below still finds the namespace.
constexpr bool cine = cardiacVariant == CardiacVariant::cine;
constexpr bool sharedPhases = cardiacVariant == CardiacVariant::sharedPhases;
constexpr bool variableFlip = cardiacVariant == CardiacVariant::variableFlipAngle;

void setTimingAndContrasts(SeqLim& lim)
{
    lim.setAllowedFrequency(cardiacTraits.minimumFrequency_Hz, maximumFrequency_Hz);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(10.0);
    lim.setSequenceCard(2);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    if constexpr (variableFlip)
        lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_READ_SLICE, 0, 0, 0);
    else
        lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_READ_SLICE, SEQ::FLOW_COMPENSATION_NO, 0, 0);
    // The contrast comes first, then minimum, maximum, step and default in microseconds: echo
    // times from 0.5 to 60 ms in steps of 0.1 ms, with 10 ms as default.
    lim.setTE(0, 500, 60000, 100, 10000);
    lim.setBandWidthPerPixel(0, 19, 1560, 1, 260);
    lim.setTI(0, 1000, 9500000, 100, 110000);
    lim.setTD(0, 0, 30000000, 1000, 0);
    if constexpr (cine) {
        lim.setConcatenations(1, 128, 1, 1);
        lim.setSliceSeriesMode(SEQ::INTERLEAVED, SEQ::ASCENDING, SEQ::DESCENDING);
        lim.setMultiSliceMode(SEQ::MSM_INTERLEAVED, SEQ::MSM_SEQUENTIAL, 0);
        lim.setContrasts(1, 2, 1, 1);
        // Index 1 is the second contrast. Only this variant allows two contrasts, so only here
        // does the second one need a bandwidth and an echo time.
        lim.setBandWidthPerPixel(1, 19, 1560, 1, 65);
        lim.setTE(1, 10000, 90000, 100, 10000);
        lim.setDimension(SEQ::DIM_2, SEQ::DIM_3, 0);
        lim.setEllipticalScanning(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    } else {
        // One concatenation, sequential slices, one contrast, 2D; no simultaneous excitation on any system.
        lim.setConcatenations(1, 1, 1, 1);
        lim.setSimultaneousExcitation(SEQ::SIMULTANEOUS_EXCITATION_OFF, 0);
        lim.setSliceSeriesMode(SEQ::ASCENDING, SEQ::DESCENDING, SEQ::INTERLEAVED);
        lim.setMultiSliceMode(SEQ::MSM_SEQUENTIAL, 0, 0);
        lim.setContrasts(1, 1, 0, 1);
        lim.setDimension(SEQ::DIM_2, 0, 0);
        // With 2D as the single choice there is nothing to select, so the dimension is hidden, and
        // with it the elliptical scanning that this branch does not offer.
        lim.setDisplayMode(tags::dimension, displayHidden);
        lim.setDisplayMode(tags::elliptical, displayHidden);
    }
}

void setResolution(SeqLim& lim, const System& sys)
{
    // 252 lines divide evenly over the 7 default segments of the shared-phases variant, 36 for
    // each, whereas 256 would leave a remainder.
    const long peLinesDefault = sharedPhases ? 252 : 256;
    lim.setBaseResolution(64, 1024, SEQ::INC_BASE2, 256);
    lim.setPELines(32, 1024, SEQ::INC_NORMAL, peLinesDefault);
    // Both ranges start at an odd number and step by 2, so only odd segment counts can be chosen:
    // 5, 7 or 9 with shared phases, otherwise 1, 3, 5 and so on up to 25.
    if constexpr (sharedPhases)
        lim.setSegments(5, 9, 2, 7);
    else
        lim.setSegments(1, 25, 2, 1);
    lim.setPhaseOversampling(0, 1, 0.01, 0);
    lim.setPartition(8, 256, 2, 32);
    lim.setImagesPerSlab(8, 512, 2, 32);
    constexpr double slabMaximum = 160.0;
    constexpr double partitionsDefault = 32.0;
    lim.setSlabThickness(5, slabMaximum);
    // The default is 160 / 32 = 5 mm, which is also the upper limit of the range; raising the slab
    // maximum or lowering the default partitions would push the default out of it.
    lim.set3DPartThickness(0.1, 5, 0.01, slabMaximum / partitionsDefault);
    lim.setSliceOversampling(0, 1, 0.01, 0);
    lim.setMinSliceResolution(0.5);
    lim.setTR(0, 5000, 10000000, 100, 100000);
    lim.setSlices(1, 128, 1, 1);
    lim.setSliceThickness(2, cine ? 100 : 10, 0.5, 5);
    lim.setSliceDistanceFactor(0, 8, 0.01, 0.2);
    lim.setAveragingMode(SEQ::INNER_LOOP, SEQ::OUTER_LOOP);
    const FieldOfViewLimits fov = fieldOfViewLimits(sys.fovMax, smallestFov);
    lim.setReadoutFOV(fov.minimum, sys.fovMax, 1, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, sys.fovMax, 1, fov.defaultValue);
    lim.enableSliceShift();
    lim.enableMSMA();
    lim.enableOffcenter();
    lim.setAllowedSliceOrientation(4);
}

void setPulses(SeqLim& lim)
{
    if constexpr (variableFlip) {
        // Minimum, maximum and default are all 90, and the field is hidden, because the kernel
        // varies the angle itself. The kernel and the limits each hold their own flag for this,
        // and the two have to agree.
        lim.setFlipAngle(90, 90, 1, 90);
        lim.setDisplayMode(tags::flipAngle, displayHidden);
        Kernel.setVariableFlipAngle(true);
        lim.setUsesVariableFlipAngle(true);
    } else {
        lim.setFlipAngle(1, 90, 1, 30);
    }
    lim.setExtSrfFilename("%MEASDAT%/extrf.dat");
    lim.setRFPulseType(SEQ::RF_NORMAL, SEQ::RF_FAST, 0);
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitions(0, 512, 1, 0);
    // The longest delay is 2100 s in microseconds. It stays below 2147483647, the largest value of
    // a 32-bit long, so the limit also holds where long has 32 bits.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
}

void setPhysiology(SeqLim& lim)
{
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING, 1, 1);
    lim.setPhases(1, 128, 1, 1);
    // Offered only where the variant's trait allows it. The limits do not exclude its combination
    // with phase stabilisation; setUpKernel refuses that during preparation.
    if constexpr (cardiacTraits.retrospectiveGating) {
        lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_RETROGATING, 1, 1);
        lim.setRetroGatedImages(2, 128, 1, 20);
    }
    lim.enableCaptureCycle();
}

void setPreparations(SeqLim& lim)
{
    lim.setRSats(0, 8, 1, 0);
    lim.setRSatThickness(3, 150, 1, 50);
    lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, 0, 0, 0, 0, 0);
    lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, SEQ::WATER_SATURATION, 0, 0);
    lim.setMTC(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    // With OFF as the only choice, a shared-phases protocol within these limits has an inversion
    // factor of 0 in the preparation, and the TI terms of the fill times drop out.
    if constexpr (sharedPhases)
        lim.setInversion(SEQ::INVERSION_OFF);
    else
        lim.setInversion(SEQ::INVERSION_OFF, SEQ::SLICE_SELECTIVE, SEQ::VOLUME_SELECTIVE);
    if constexpr (cine) {
        lim.setDarkBlood(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    } else {
        lim.setDarkBlood(SEQ::SWITCH_OFF);
        lim.setDisplayMode(tags::darkBlood, displayHidden);
    }
    if constexpr (cardiacTraits.phaseStabBeforeRO)
        Kernel.setPhaseStabilizationBeforeROAllowed(true);
    lim.setTSats(0, 1, 1, 0);
    lim.setTSatThickness(3, 150, 1, 40);
    lim.setTSatGapToSlice(0, 50, 1, 10);
    lim.setTagging(SEQ::TAGGING_NONE, SEQ::TAGGING_GRID, SEQ::TAGGING_LINE);
    lim.setGridTagDistance(4, 20, 1, 8);
    lim.setLineTagDistance(4, 150, 1, 8);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, 0, 0);
    lim.setPSatThickness(3, 150, 1, 50);
    lim.setPSatGapToSlice(5, 50, 1, 10);
}

void setImaging(SeqLim& lim)
{
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                     SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    lim.setIntro(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    if constexpr (sharedPhases) {
        lim.setPhasePartialFourierFactor(SEQ::PF_OFF);
        lim.setDisplayMode(tags::phasePF, displayHidden);
    } else {
        lim.setPhasePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    }
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    if constexpr (sharedPhases) {
        lim.setPhaseStabilisation(SEQ::SWITCH_OFF);
        // Narrows the pair offered a few lines above to OFF alone, so this call has to stay after
        // the general one.
        lim.setMultipleSeries(SEQ::SWITCH_OFF, 0);
    } else {
        lim.setPhaseStabilisation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    }
    lim.setDisplayMode(tags::multipleSeries, displayHidden);
    lim.setDisplayMode(tags::retroGatedImages, displayHidden);
}

// Low fields offer smaller matrices, a narrower bandwidth and no chemical saturations; simultaneous excitation needs
// a field below 2.5 T; a weak gradient system offers its fast mode only.
void setSystemRestrictions(SeqLim& lim, const System& sys)
{
    if (sys.lowField) {
        lim.setBaseResolution(64, 512, SEQ::INC_BASE2, 256);
        lim.setPELines(32, 512, SEQ::INC_NORMAL, sharedPhases ? 252 : 256);
        lim.setBandWidthPerPixel(0, 16, 130, 1, 130);
        // Both settings stay on offer, but ON now comes first, the place of the default. The
        // shared-phases variant is left out because it offers OFF only.
        if constexpr (!sharedPhases)
            lim.setPhaseStabilisation(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF);
        lim.setDisplayMode(tags::fatSuppression, displayHidden);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO);
        lim.setDisplayMode(tags::waterSuppression, displayHidden);
        lim.setDarkBlood(SEQ::SWITCH_OFF);
        lim.setDisplayMode(tags::darkBlood, displayHidden);
    }
    if (cine && sys.simultaneousExcitation)
        lim.setSimultaneousExcitation(SEQ::SIMULTANEOUS_EXCITATION_OFF, SEQ::SIMULTANEOUS_EXCITATION_HADAMARD);
    // A single gradient mode leaves nothing to select, so the field is hidden together with the
    // narrowing.
    if (!sys.fullGradientModes) {
        lim.setGradients(SEQ::GRAD_FAST);
        lim.setDisplayMode(tags::gradientMode, displayHidden);
    }
}

void readDebugMask()
{
    Kernel.setDebugMaskRegistry();
}

// Initialises the loop from the limits, so it runs after all of them are set, and then hands it
// the regional saturation bands. Their number goes along because the array is passed without its
// length.
Status initialiseLoop(SeqLim& lim)
{
    RunLoop.setbHandleTRTIConflict(true);
    if (!RunLoop.init(&lim)) {
        SEQ_TRACE_INFO("%s RunLoop.initPost(...) returned NLS error!_NLS_0x%lx", functionName,
                       static_cast<unsigned long>(RunLoop.getNLSStatus()));
        return RunLoop.getNLSStatus();
    }
    if (!RunLoop.adaptRSatPos(RSat, regionalSaturationCount)) {
        SEQ_TRACE_ERROR("%s: SeqLoopBH::adaptRSatPos failed.", functionName);
        return RunLoop.getNLSStatus();
    }
    return status::ok;
}

} // namespace

// C linkage keeps the exported name unmangled, so that the host can find the entry point by name.
// The limits are set first, then the loop, the kernel's calculation limits and the dialog are tied
// to them; the first failure is returned as it is.
extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    traceEntry(*lim, functionName);
    readDebugMask();
    // The preparation prepares blocks through mySBBList.prepSBBAll, so a band missing from this
    // list would not be covered by that call.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&mySBBList);
    lim->setSequenceHintText(cineHintText(hintLines, __DATE__));
    const System sys = readSystem();
    lim->setMyOrigFilename(cardiacTraits.sourcePath);
    lim->setSequenceOwner(sequenceOwner);
    setTimingAndContrasts(*lim);
    setResolution(*lim, sys);
    setPulses(*lim);
    setPhysiology(*lim);
    setPreparations(*lim);
    setImaging(*lim);
    // Overwrites limits that the setters above have just written, such as the base resolution,
    // bandwidth and gradient modes. Moved before them, its restrictions would be lost on weaker
    // systems.
    setSystemRestrictions(*lim, sys);

    RunLoop.initRegistryEntries();
    RunLoop.setPerformOscBit(false);
    // The kernel is given a pointer to myCalcLimits, so that object has to live for as long as the
    // kernel uses it.
    const Status limits =
        cine::giveCalculationLimits(Kernel, myCalcLimits, "Kernel.setPointerToCalculationLimits failed");
    if (limits != status::ok)
        return limits;
    if constexpr (build::isHost) {
        // Passes on the same field test that decided the limits, so the handlers for simultaneous
        // excitation are registered just where the option is offered.
        registerCardiacDialog(*lim, sys.simultaneousExcitation);
        lim->setDefaultEVAProt(L"%ValdrinEvaDefProt%\\Inline\\Inline.evp");
    }
    const Status loop = initialiseLoop(*lim);
    if (loop != status::ok)
        return loop;
    traceExit(*lim, functionName);
    return status::ok;
}
