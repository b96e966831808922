// fSEQInit: the limits and defaults of every parameter the sequence offers, its texts, and on the host its dialog.

#include "src/acquisition/LimitValues.h"
#include "src/sequences/kad_urm/Globals.h"
#include "src/sequences/kad_urm/HostDialog.h"

#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/BuildTarget.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* functionName = "fSEQInit";
constexpr const char* sourcePath = "src/sequences/kad_urm/Limits.cpp";
constexpr const char* sequenceOwner = "Contrast-enhanced angiography";

// Below this field the sequence offers smaller matrices, lower bandwidths and no fat suppression.
constexpr double lowFieldLimit_T = 0.5;
// From this nominal amplitude upward the normal and whisper gradient modes are offered beside the
// fast one.
constexpr double fullGradientModes_mTm = 15.0;
constexpr long displayHidden = 1;

constexpr double defaultPartitionThickness = 2.0;

constexpr const char* hintLines[] = {
    "            Application: Angiography of abdominal vasculature with contrast agent enhancement.",
    "                 Basics: Rapid 3D gradient echo sequence with sinc interpolation in slice select",
    "                         direction to speed up imaging time. When CSat is selected, a quick-",
    "                         fatsat is performed, giving one CSat pulse for each set of npar",
    "                         partitions (partitions loop inside lines loop).",
    "                 Build : Jul 24 2004",
};
constexpr int hintLineWidth = 98;
constexpr int lastHintLineWidth = 99;

// Builds one string with a leading newline and each line padded with blanks on the right. The
// width is a minimum, so longer text is not cut by it; the 160-byte buffer is the actual limit, at
// 159 characters with the newline.
std::string hint()
{
    std::string text = "\n";
    constexpr int count = static_cast<int>(sizeof hintLines / sizeof hintLines[0]);
    for (int i = 0; i < count; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%-*s\n", i == count - 1 ? lastHintLineWidth : hintLineWidth, hintLines[i]);
        text += line;
    }
    return text;
}

// The hardware facts that the limits depend on, read once so that all groups of limits work from
// the same values.
struct System
{
    bool lowField;
    bool fullGradientModes;
    double fovMax;
};

System readSystem()
{
    const MSUProxy magnet;
    const GPAProxy gradients;
    return {magnet.getNominalB0() < lowFieldLimit_T, gradients.getGradMaxAmplNominal() >= fullGradientModes_mTm,
            static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax())};
}

// Must run before setGeometry, which looks up the default number of partitions set here.
void setResolution(SeqLim& lim, const System& sys)
{
    lim.setAllowedFrequency(8000000, 130000000);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(5.0);
    if (sys.fullGradientModes)
        lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                         SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    else
        lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_FAST_GSWD_RISETIME, 0, 0, 0, 0);
    lim.setDimension(SEQ::DIM_3, SEQ::DIM_2, 0);
    lim.setBaseResolution(64, sys.lowField ? 512 : 1024, SEQ::INC_BASE2, 128);
    if (sys.lowField)
        lim.setBandWidthPerPixel(0, 130, 520, 10, 260);
    else
        lim.setBandWidthPerPixel(0, 130, 1560, 10, 490);
    lim.setAsymmetricEcho(SEQ::SWITCH_ON, 0);
    lim.setPELines(64, sys.lowField ? 512 : 1024, SEQ::INC_NORMAL, 128);
    // From 1 in steps of 2, so only odd counts are offered. A linear shot then has a true middle
    // line: with 7 segments the preparation takes offset 3, with three lines on either side.
    lim.setSegments(1, 127, 2, 1);
    lim.setPhaseOversampling(0.0, 1.0, 0.01, 0.0);
    // Each value offered here needs an entry in the phasePartialFourier table of the kernel setup,
    // or the reordering refuses the protocol.
    lim.setPhasePartialFourierFactor(SEQ::PF_6_8, SEQ::PF_7_8, SEQ::PF_OFF, 0, 0);
    lim.setReorderMode(SEQ::REORDERING_CENTRIC, SEQ::REORDERING_LINEAR, 0, 0, 0, 0, 0, 0);
    lim.setPartition(4, 256, 2, 32);
    lim.setImagesPerSlab(4, 512, 2, 32);
    lim.setSliceOversampling(0.0, 1.0, 0.01, 0.0);
    lim.setSlicePartialFourierFactor(SEQ::PF_6_8, 0, 0, 0, 0);
    lim.setMinSliceResolution(0.6);
    lim.setTE(0, 500, 50000, 10, 5000);
    lim.setTI(0, 1000, 1500000, 1000, 300000);
    lim.setTR(0, 1000, 2000000, 10, 20000);
    lim.setTD(0, 0, 30000000, 1000, 0);
}

// Gives 2.0 unless the default partitions would then overfill the thickest slab. With 32
// partitions the slab needs 64, which fits into 200; a maximum of 48 would give 48 / 32 = 1.5.
// Missing limits or a default of zero partitions also give 2.0, which avoids dividing by zero.
double partitionThicknessDefault(const SeqLim& lim)
{
    const ParLim* slab = lim.find(tags::slabThickness);
    const ParLim* partitions = lim.find(tags::partitions);
    if (slab == nullptr || partitions == nullptr || partitions->defaultValue <= 0.0)
        return defaultPartitionThickness;
    if (slab->maximum() < 2.0 * partitions->defaultValue)
        return slab->maximum() / partitions->defaultValue;
    return defaultPartitionThickness;
}

void setGeometry(SeqLim& lim, const System& sys)
{
    lim.setSlices(1, 128, 1, 1);
    lim.setConcatenations(1, 128, 1, 1);
    lim.setSliceThickness(1.0, 200.0, 1.0, 100.0);
    lim.setSlabThickness(5.0, 200.0);
    lim.setSliceDistanceFactor(0.0, 8.0, 0.01, 0.2);
    // Reads back the slab limit, so setSlabThickness has to come first.
    lim.set3DPartThickness(0.1, 20.0, 0.01, partitionThicknessDefault(lim));
    const FieldOfViewLimits fov = fieldOfViewLimits(sys.fovMax);
    lim.setReadoutFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    lim.setMultiSliceMode(SEQ::MSM_SEQUENTIAL, SEQ::MSM_INTERLEAVED, 0);
    lim.setSliceSeriesMode(SEQ::ASCENDING, SEQ::DESCENDING, SEQ::INTERLEAVED);
    lim.enableSliceShift();
    lim.enableMSMA();
    lim.enableOffcenter();
    lim.setAllowedSliceOrientation(4);
}

void setPulsesAndPreparations(SeqLim& lim, const System& sys)
{
    lim.setFlipAngle(5.0, 90.0, 1.0, 25.0);
    lim.setExtSrfFilename("%MEASDAT%/extrf.dat");
    lim.setRFSpoiling(SEQ::SWITCH_ON, 0);
    // These are the two types fSelectAndPrepRFPulse has a shape for; another one would be refused
    // there as unknown.
    lim.setRFPulseType(SEQ::RF_NORMAL, SEQ::RF_FAST, 0);
    lim.setIntro(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setAveragingMode(SEQ::INNER_LOOP, 0);
    lim.setEllipticalScanning(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setRSats(0, 2, 1, 0);
    lim.setRSatThickness(3.0, 150.0, 1.0, 50.0);
    // No travelling saturation is offered, in step with the preparation, which refuses it because
    // its time would not be counted.
    lim.setTSats(0, 0, 0, 0);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, 0, 0);
    lim.setPSatThickness(3.0, 150.0, 1.0, 50.0);
    lim.setPSatGapToSlice(5.0, 50.0, 0.1, 10.0);
    // At low field the single remaining choice is off, so the control is hidden as well. Otherwise
    // fat saturation is offered for every dimension, and checkRules turns it down for 2D.
    if (sys.lowField) {
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, 0, 0, 0, 0, 0, 0);
        lim.setDisplayMode(tags::fatSuppression, displayHidden);
    } else {
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, SEQ::WATER_EXCITATION_FAST, 0, 0, 0, 0);
    }
    lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, 0, 0, 0);
    if (sys.lowField)
        lim.setDisplayMode(tags::waterSuppression, displayHidden);
    // Inversion is offered without regard to segments; checkRules refuses it when the protocol has
    // only one.
    lim.setInversion(SEQ::INVERSION_OFF, SEQ::VOLUME_SELECTIVE, SEQ::SLICE_SELECTIVE);
}

void setContrastAndPhysiology(SeqLim& lim)
{
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitions(0, 511, 1, 0);
    // The upper end stays just below 2147483647, the largest signed 32-bit value.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    lim.setDravik(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    // Fixed at one phase, matching the preparation, which works out time and energy for a single
    // phase and refuses more.
    lim.setPhases(1, 1, 1, 1);
    lim.setCardiacScanWindowDialog(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    // Choosing this method makes isTriggered true, which excludes Dravik in 3D and the unsegmented
    // quick saturation.
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC | SEQ::SIGNAL_PULSE | SEQ::SIGNAL_EXT, SEQ::METHOD_TRIGGERING, 1, 1);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setPATMode(SEQ::PAT_MODE_NONE, SEQ::PAT_MODE_VELDA, SEQ::PAT_MODE_LINES);
    lim.setRefScanMode(SEQ::PAT_REF_SCAN_INPLACE, 0, 0, 0);
    lim.setAccelFactorPE(2, 4, 1, 2);
    // The default of 24 equals the minimum number of reference lines that the reordering asks for
    // on the host.
    lim.setRefLinesPE(2, 256, 1, 24);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.enableChangeStoreImages();
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
    lim.setDisplayMode(tags::adjShim, displayHidden);
}

} // namespace

// Reads the hardware first, then sets the limits group by group, resolution before geometry. The
// pointer is used without a test, so the caller must pass a valid SeqLim.
extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    const System sys = readSystem();
    // Puts the regional saturation bands on the shared block list, which the preparation later
    // prepares as a whole through prepSBBAll.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&SBB);
    lim->setSequenceHintText(hint());
    lim->setMyOrigFilename(sourcePath);
    lim->setSequenceOwner(sequenceOwner);
    setResolution(*lim, sys);
    setGeometry(*lim, sys);
    setPulsesAndPreparations(*lim, sys);
    setContrastAndPhysiology(*lim);
    lim->disableSAFEConsistencyCheck();
    RunLoop.initRegistryEntries();
    // The dialog is bound last, when the limits are in place, and its status becomes the result.
    // Other builds drop this branch and return ok.
    if constexpr (build::isHost)
        return bindDialog(*lim);
    return status::ok;
}
