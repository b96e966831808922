// fSEQInit: the limits and defaults of every parameter the field map offers, its echo times one fat/water in-phase
// period apart (or free with the control mask), its texts, the kernels' masks and, on the host, the dialog handlers.

#include "src/sequences/zeb_tolvik/Globals.h"
#include "src/sequences/zeb_tolvik/HostDialog.h"
#include "src/sequences/zeb_tolvik/InPhase.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/acquisition/LimitValues.h"
#include "src/common/BuildTarget.h"
#include "src/common/EntryTraces.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* functionName = "fSEQInit";
constexpr const char* sequenceOwner = "Field mapping";
constexpr const char* unsupportedSystemTypes = "007";

constexpr double lowFieldLimit_T = 0.5;
constexpr double fullGradientModes_mTm = 15.0;
constexpr double minimumFrequency_Hz = 8000000.0;
constexpr double maximumFrequency_Hz = 130000000.0;
constexpr long displayHidden = 1; // "read-only" hides, as everywhere

// The smallest field of view from the smallest base resolution.
constexpr double minimumBaseResolution = 64.0;
// Times the smallest base resolution of 64 this gives 13.75, the value declareGeometry hands to
// fieldOfViewLimits.
constexpr double fovPerBaseResolution = 55.0 / 256.0;

constexpr long firstEchoDefault_us = 10000;
constexpr long echoTimeStep_us = 10;
constexpr long shortestEchoTime_us = 100;
// Each ceiling lies 100 ms above the one before, so the later echoes still fit when the first
// stands at its maximum, provided the period stays below 100 ms. At 0.2 T it is about 35.6 ms for
// protons. The array is sized by maxEchoes: raising that without adding a value here would leave a
// ceiling of 0.
constexpr long longestEchoTime_us[maxEchoes] = {500000, 600000, 700000};
constexpr long standardEchoes = 2;

constexpr int hintBlankLine = 48;
constexpr const char* hintLines[] = {
    "      Application: Gradient echo sequence for field mapping.",
    "           Basics: 2D gradient echo with 1 or 2 echoes;",
    "                   each echo acquired with separate excitation;",
    "                   first echo-time flexible; second echo-time fixed relative to first;",
    "                   asymmetric echo sampling optional;",
    "                   read and slice gradient moment nulling optional.",
};

// The site's properties that decide which limits are offered. readSystem fills it by position, so
// the order of the fields must match the order of its initialisers; the two flags could be swapped
// without a complaint from the compiler.
struct System
{
    bool lowField;
    bool fullGradientModes;
    double fovMax;
};

System readSystem()
{
    // The boundaries are uneven: a field of exactly 0.5 T does not count as low, while a gradient
    // amplitude of exactly 15 mT/m already counts as full.
    return {fieldmap::nominalField_T() < lowFieldLimit_T, GPAProxy().getGradMaxAmplNominal() >= fullGradientModes_mTm,
            static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax())};
}

// Works in two passes: the first finds the longest hint line, the second pads every line with
// blanks to that width, so a line added to hintLines needs no manual alignment. The heading blank
// line and the closing date line keep their own lengths. The date is that of the compilation, so
// the text differs between builds made on different days.
std::string hintText()
{
    std::size_t width = 0;
    for (const char* line : hintLines)
        width = std::max(width, std::string(line).size());
    std::string text(hintBlankLine, ' ');
    text += '\n';
    for (const char* line : hintLines) {
        std::string padded(line);
        padded.resize(width, ' ');
        text += padded + '\n';
    }
    text += std::string("        CreatedOn: ") + __DATE__ + '\n';
    return text;
}

void declareSequence(SeqLim& lim)
{
    lim.setNotSupportedSystemTypes(unsupportedSystemTypes);
    lim.setSequenceHintText(hintText());
    lim.setMyOrigFilename(fieldMapSourcePath);
    lim.setSequenceOwner(sequenceOwner);
    // Protons at 3 T, at about 127.7 MHz, still lie inside this range.
    lim.setAllowedFrequency(minimumFrequency_Hz, maximumFrequency_Hz);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(10.0);
    lim.setAsymmetricEcho(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_READ_SLICE, SEQ::FLOW_COMPENSATION_NO, 0, 0);
}

// The second and third echo lie one and two in-phase periods after the first.
void declareEchoTimes(SeqLim& lim, long inPhasePeriod_us, bool independent)
{
    // The sum is rounded, not the period, so the rounding error does not grow with the echo
    // number. With a period of 4744 us the defaults are 10000, 14740 (from 14744) and 19490 (from
    // 19488); doubling a rounded period of 4740 would give 19480. fFMSetTE places the echoes by
    // the same rule, so the defaults agree with what the dialog computes.
    const long defaults[maxEchoes] = {
        firstEchoDefault_us,
        fieldmap::roundToEchoGrid(static_cast<double>(firstEchoDefault_us + inPhasePeriod_us)),
        fieldmap::roundToEchoGrid(static_cast<double>(firstEchoDefault_us + 2 * inPhasePeriod_us)),
    };
    lim.setContrasts(standardEchoes, independent ? maxEchoes : standardEchoes, 1, standardEchoes);
    // Must equal the maximum given to setContrasts: fFMSetContrasts takes the default echo time of
    // each removed contrast from these limits, so every echo that can be added needs its own
    // entry.
    const long declared = independent ? maxEchoes : standardEchoes;
    for (long i = 0; i < declared; ++i)
        lim.setTE(i, shortestEchoTime_us, longestEchoTime_us[i], echoTimeStep_us, defaults[i]);
}

void declareResolution(SeqLim& lim)
{
    lim.setBandWidthPerPixel(0, 19, 1560, 1, 260);
    lim.setConcatenations(1, 128, 1, 1);
    lim.setDimension(SEQ::DIM_2, 0, 0);
    lim.setSliceSeriesMode(SEQ::INTERLEAVED, SEQ::ASCENDING, SEQ::DESCENDING);
    lim.setMultiSliceMode(SEQ::MSM_INTERLEAVED, SEQ::MSM_SEQUENTIAL, 0);
    lim.setBaseResolution(64, 1024, SEQ::INC_BASE2, 256);
    lim.setPELines(32, 1024, SEQ::INC_NORMAL, 256);
    lim.setPhaseOversampling(0.0, 1.0, 0.01, 0.0);
    constexpr double slabMaximum = 160.0;
    constexpr long partitionsDefault = 32;
    lim.setPartition(8, 256, 2, partitionsDefault);
    lim.setImagesPerSlab(8, 512, 2, 32);
    lim.setSlabThickness(5.0, slabMaximum);
    // The default is 160 / 32 = 5.0, exactly the maximum in the same call. A larger slabMaximum or
    // a smaller partitionsDefault would push the default beyond its own range unless that maximum
    // is raised too.
    lim.set3DPartThickness(0.1, 5.0, 0.01, slabMaximum / static_cast<double>(partitionsDefault));
    lim.setSliceOversampling(0.0, 1.0, 0.01, 0.0);
    lim.setMinSliceResolution(0.5);
}

void declareGeometry(SeqLim& lim, const System& sys)
{
    lim.setTR(0, 0, 5000000, 100, 1000000);
    lim.setSlices(1, 128, 1, 1);
    lim.setSliceThickness(2.0, 10.0, 0.5, 5.0);
    lim.setSliceDistanceFactor(0.0, 8.0, 0.01, 0.2);
    lim.setAveragingMode(SEQ::INNER_LOOP, SEQ::OUTER_LOOP);
    const FieldOfViewLimits fov = fieldOfViewLimits(sys.fovMax, minimumBaseResolution * fovPerBaseResolution);
    lim.setReadoutFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    lim.enableSliceShift();
    lim.enableMSMA();
    lim.enableOffcenter();
    lim.setAllowedSliceOrientation(4);
}

void declarePulsesAndMeasurements(SeqLim& lim)
{
    lim.setFlipAngle(1.0, 90.0, 1.0, 90.0);
    lim.setExtSrfFilename("%MEASDAT%/extrf.dat");
    lim.setRFPulseType(SEQ::RF_NORMAL, SEQ::RF_FAST, 0);
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitions(0, 512, 1, 0);
    // The ceiling of 2100000000 stays below 2147483647, the largest value of a 32-bit long, which
    // is the width of long on Windows.
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    // No physiological signal is offered.
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, 1, 1);
    lim.setPhases(1, 128, 1, 1);
}

void declarePreparations(SeqLim& lim)
{
    // The maximum of 8 has to stay within regionalSaturationCount, since the RSat array holds that
    // many blocks and playSaturations runs through exactly those.
    lim.setRSats(0, 8, 1, 0);
    lim.setRSatThickness(3.0, 150.0, 1.0, 50.0);
    lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, 0, 0, 0, 0, 0);
    lim.setMTC(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setTSats(0, 1, 1, 0);
    lim.setTSatThickness(3.0, 150.0, 1.0, 40.0);
    lim.setTSatGapToSlice(0.0, 50.0, 1.0, 10.0);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, 0, 0);
    lim.setPSatThickness(3.0, 150.0, 1.0, 50.0);
    lim.setPSatGapToSlice(5.0, 50.0, 1.0, 10.0);
}

void declareImaging(SeqLim& lim)
{
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                     SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    lim.setIntro(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setPhasePartialFourierFactor(SEQ::PF_OFF, SEQ::PF_7_8, SEQ::PF_6_8, 0, 0);
    lim.setAdjShim(SEQ::ADJSHIM_STANDARD, SEQ::ADJSHIM_TUNEUP, 0, 0, 0, 0);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    // Phase images by default; magnitude, or both.
    lim.setReconstructionMode(SEQ::RECONMODE_PHASE, SEQ::RECONMODE_MAGNITUDE, SEQ::RECONMODE_MAGN_PHASE, 0, 0);
}

// Low fields offer smaller matrices, a narrower bandwidth and no suppression; a weak gradient system its fast mode.
void restrictForSystem(SeqLim& lim, const System& sys)
{
    // These calls set again what the general declarations have already set, so they have to come
    // after them; in the reverse order the wider ranges would win.
    if (sys.lowField) {
        lim.setBaseResolution(64, 512, SEQ::INC_BASE2, 256);
        lim.setPELines(32, 512, SEQ::INC_NORMAL, 256);
        lim.setBandWidthPerPixel(0, 16, 130, 1, 130);
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, 0, 0, 0, 0, 0, 0);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, 0, 0, 0);
        lim.setDisplayMode(tags::fatSuppression, displayHidden);
        lim.setDisplayMode(tags::waterSuppression, displayHidden);
    }
    // Tested independently of the field, so a low-field system with weak gradients gets both
    // restrictions.
    if (!sys.fullGradientModes) {
        lim.setGradients(SEQ::GRAD_FAST, 0, 0, 0, 0, 0);
        lim.setDisplayMode(tags::gradientMode, displayHidden);
    }
}

// Hands the one shared myCalcLimits to all three kernels and stops at the first failure, whose
// status it returns; the kernels after it are then left without the limits. A further echo kernel
// needs an entry here, in the mask loop of fSEQInit and in kernelOfEcho.
Status giveCalculationLimits()
{
    struct Entry
    {
        // A reference, so that the limits reach the global kernel itself and not a copy in the
        // table.
        SeqBuildBlockZEBFCKernelFieldMapping& kernel;
        const char* failure;
    };
    const Entry entries[] = {{Kernel1, "Kernel1.setPointerToCalculationLimits failed"},
                             {Kernel2, "Kernel2.setPointerToCalculationLimits failed"},
                             {Kernel3, "Kernel3.setPointerToCalculationLimits failed"}};
    for (const Entry& e : entries) {
        const Status s = cine::giveCalculationLimits(e.kernel, myCalcLimits, e.failure);
        if (s != status::ok)
            return s;
    }
    return status::ok;
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    traceEntry(*lim, functionName);
    // Read once for the whole initialisation, so the contrast range and the echo limits agree. The
    // dialog handlers read the mask on each call, but a changed mask alters the declared number of
    // echoes only when fSEQInit runs again.
    const bool independent = fieldmap::independentEchoTimes();
    for (SeqBuildBlockZEBFCKernelFieldMapping* kernel : {&Kernel1, &Kernel2, &Kernel3})
        kernel->setDebugMaskRegistry();
    const System sys = readSystem();
    declareSequence(*lim);

    // Without a proton entry in the site's table there is no in-phase period to keep the echoes apart.
    const double larmor = fieldmap::siteLarmorConstant("1H");
    // Comparing with exactly 0.0 works because siteLarmorConstant returns that literal when no
    // entry matches; an entry whose constant is 0 is refused in the same way. Stopping here also
    // keeps a zero period from placing all echoes at the same default.
    if (larmor == 0.0) {
        SEQ_TRACE_ERROR("%s: no Larmor constant of 1H in the site's nucleus table", functionName);
        return status::general;
    }
    declareEchoTimes(*lim, fieldmap::integerInPhasePeriod_us(larmor, fieldmap::nominalField_T()), independent);
    declareResolution(*lim);
    declareGeometry(*lim, sys);
    declarePulsesAndMeasurements(*lim);
    declarePreparations(*lim);
    declareImaging(*lim);
    restrictForSystem(*lim, sys);

    RunLoop.initRegistryEntries();
    RunLoop.setPerformOscBit(false);
    const Status limits = giveCalculationLimits();
    if (limits != status::ok)
        return limits;
    // The handlers are attached to parameters found by their tags, and a tag that is not found is
    // skipped without an error, so this step follows the declarations. In other builds the branch
    // is discarded, and initialiseHost needs a declaration there but no definition.
    if constexpr (build::isHost) {
        const Status host = initialiseHost(*lim);
        if (host != status::ok)
            return host;
    }
    RunLoop.setbHandleTRTIConflict(true);
    traceExit(*lim, functionName);
    return status::ok;
}
