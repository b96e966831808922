#pragma once
// The sequence's limits: for every protocol parameter it offers, the values the editor may choose (ranges with an
// increment, or an option list whose first entry is the default) and its default; plus the sequence's texts and file
// names, the preparation context, the debug mask and the coil context. A sequence fills it in fSEQInit.
//
// Parameters are kept by the dialog's tag (the table in SeqLimTags.h). Array parameters (te, tr, ti, td, bw, bw_total,
// flow_comp) keep one limit per declared index; an undeclared index answers with the last declared one's limit, while
// declaredCount() still tells how many were declared. Every setter may be called again, and accepts an increment of 0.

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/Status.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

// Search modes of a limit: how the editor finds the values that prepare.
enum LimitSearchMode : long
{
    SEARCH_BISECT = 1,  // binary search by trial preparations
    SEARCH_TRY_ALL = 2, // try every value
    SEARCH_TRUST = 4,   // the declared limits are the allowed values ("verify" off)
};

// One interval of allowed values: first, first + step, ..., last. A step of 0 admits every value from first to last.
struct LimitRange
{
    double first = 0.0;
    double last = 0.0;
    double step = 0.0;

    bool contains(double value) const;
    // The nearest allowed value of the interval.
    double nearest(double value) const;
};

// The limit of one parameter (or of one index of an array parameter).
struct ParLim
{
    enum Kind
    {
        Numeric,
        Options,
    };
    Kind kind = Numeric;
    std::vector<LimitRange> ranges; // numeric
    double defaultValue = 0.0;      // numeric
    std::vector<long> options;      // option list without the unused slots; the first is the default
    long displayMode = 0;           // as the dialog shows it; 0 = normal
    long searchMode = SEARCH_BISECT;

    bool allows(double value) const;
    double minimum() const;
    double maximum() const;
    // The increment of the first range (0 for option lists).
    double increment() const { return ranges.empty() ? 0.0 : ranges.front().step; }
    long defaultOption() const { return options.empty() ? 0 : options.front(); }
    // Changes the increment of every range.
    void setInc(double increment);
    void setDisplayMode(long mode) { displayMode = mode; }
};

// The declared indices of an array parameter (TE, TR, ...), as the handlers read them; valid until the next
// declaration of that parameter.
class ParLimArray
{
public:
    explicit ParLimArray(const std::vector<ParLim>* indices) : m_indices(indices) {}

    long size() const { return m_indices == nullptr ? 0 : static_cast<long>(m_indices->size()); }
    // An index outside the declared ones traces "ParLimArray::checkArrayIndex: ..." and fails with 0xEE14000D.
    Status checkArrayIndex(long index) const;
    // Entry `index`; an index that fails the check gives entry 0 (a neutral limit when nothing was declared).
    const ParLim& operator[](long index) const;

private:
    const std::vector<ParLim>* m_indices;
};

// A physiological mode that the sequence admits: a mask of signals with one method.
struct PhysioMode
{
    long signalMask;
    long method;
};

// The preparation context: a word of bits (SEQ::PrepContext).
class SeqBuffContext
{
public:
    long word() const { return m_lWord; }
    void set(long word) { m_lWord = word; }
    bool isContextPrepForBinarySearch() const { return (m_lWord & 1) != 0; }
    bool mayChangeProtocol() const { return (m_lWord & 2) != 0; }
    bool isTimeEstimate() const { return (m_lWord & 8) != 0; }

private:
    long m_lWord = 0;
};

class SeqLim
{
public:
    SeqLim();

    // ---- Generic access, by tag ----------------------------------------------------------------------------------
    // The limit of a parameter (index for array parameters), or nullptr when the sequence did not declare it.
    const ParLim* find(const std::string& tag, long index = 0) const;
    ParLim* find(const std::string& tag, long index = 0);
    // How many indices of an array parameter were declared (1 for a plain declared parameter, 0 undeclared).
    long declaredCount(const std::string& tag) const;
    // The declared indices of an array parameter.
    ParLimArray limitArray(const std::string& tag) const;
    ParLimArray getTR() const { return limitArray(tags::tr); }
    ParLimArray getTD() const { return limitArray(tags::td); }
    // Every declared tag, in the order of first declaration.
    const std::vector<std::string>& declaredTags() const { return m_tagOrder; }
    // Declares or replaces a limit.
    void setNumeric(const std::string& tag, long index, double minimum, double maximum, double increment,
                    double defaultValue);
    void setRanges(const std::string& tag, long index, std::vector<LimitRange> ranges, double defaultValue);
    void setOptions(const std::string& tag, long index, std::initializer_list<long> options);
    void setOptions(const std::string& tag, long index, const std::vector<long>& options);
    void setDisplayMode(const std::string& tag, long mode);
    void setSearchMode(const std::string& tag, long mode);

    // ---- Resolution and timing ---------------------------------------------------------------------------------
    // The increment of these two is an increment code (SEQ::Increment): 8 any count, 11 multiples of 64; other values
    // are plain steps.
    void setBaseResolution(long minimum, long maximum, long incrementCode, long defaultValue);
    void setPELines(long minimum, long maximum, long incrementCode, long defaultValue);
    void setSegments(long minimum, long maximum, long increment, long defaultValue);
    void setPartition(long minimum, long maximum, long increment, long defaultValue);
    void setImagesPerSlab(long minimum, long maximum, long increment, long defaultValue);
    void setContrasts(long minimum, long maximum, long increment, long defaultValue);
    void setPhaseOversampling(double minimum, double maximum, double increment, double defaultValue);
    void setSliceOversampling(double minimum, double maximum, double increment, double defaultValue);
    void setBandWidthPerPixel(long index, double minimum, double maximum, double increment, double defaultValue);
    // The receiver's bandwidth over the whole readout (Hz), per contrast.
    void setBandWidth(long index, double minimum, double maximum, double increment, double defaultValue);
    void setTE(long index, long minimum, long maximum, long increment, long defaultValue);
    void setTR(long index, long minimum, long maximum, long increment, long defaultValue);
    void setTI(long index, long minimum, long maximum, long increment, long defaultValue);
    void setTD(long index, long minimum, long maximum, long increment, long defaultValue);
    // Read by a scanner's own editor only; the stand-in's editor works from the limits above.
    void setMaxPhaseResolution(double /*maximum*/) {}

    // ---- Geometry ----------------------------------------------------------------------------------------------
    void setSlices(long minimum, long maximum, long increment, long defaultValue);
    void setConcatenations(long minimum, long maximum, long increment, long defaultValue);
    void setSliceThickness(double minimum, double maximum, double increment, double defaultValue);
    void setSlabThickness(double minimum, double maximum);
    void setSliceDistanceFactor(double minimum, double maximum, double increment, double defaultValue);
    void set3DPartThickness(double minimum, double maximum, double increment, double defaultValue);
    void setReadoutFOV(double minimum, double maximum, double increment, double defaultValue);
    void setPhaseFOV(double minimum, double maximum, double increment, double defaultValue);
    // The geometry switches and bounds below are read by a scanner's own editor only; the stand-in's editor places
    // slices from the protocol's own values.
    void setMinSliceResolution(double /*minimum*/) {}
    void setAllowedSliceOrientation(long /*orientation*/) {}
    void enableSliceShift() {}
    void disableSliceShift() {}
    void enableMSMA() {}
    void disableMSMA() {}
    void enableOffcenter() {}
    void disableOffcenter() {}

    // ---- Pulses, preparations, contrast: numeric ----------------------------------------------------------------
    void setFlipAngle(double minimum, double maximum, double increment, double defaultValue);
    void setMeasPause(long minimum, long maximum, long increment, long defaultValue);
    void setRSats(long minimum, long maximum, long increment, long defaultValue);
    void setRSatThickness(double minimum, double maximum, double increment, double defaultValue);
    void setTSats(long minimum, long maximum, long increment, long defaultValue);
    void setTSatThickness(double minimum, double maximum, double increment, double defaultValue);
    void setTSatGapToSlice(double minimum, double maximum, double increment, double defaultValue);
    void setPSatThickness(double minimum, double maximum, double increment, double defaultValue);
    void setPSatGapToSlice(double minimum, double maximum, double increment, double defaultValue);
    void setGridTagDistance(double minimum, double maximum, double increment, double defaultValue);
    void setLineTagDistance(double minimum, double maximum, double increment, double defaultValue);
    void setAverages(long minimum, long maximum, long increment, long defaultValue);
    void setRepetitions(long minimum, long maximum, long increment, long defaultValue);
    void setRepetitionsDelayTime(long minimum, long maximum, long increment, long defaultValue);
    void setPhases(long minimum, long maximum, long increment, long defaultValue);
    void setAccelFactorPE(long minimum, long maximum, long increment, long defaultValue);
    void setRefLinesPE(long minimum, long maximum, long increment, long defaultValue);
    void setVelocity(double minimum, double maximum, double increment, double defaultValue);
    void setNoOfVelocities(long minimum, long maximum, long increment, long defaultValue);
    void setRetroGatedImages(long minimum, long maximum, long increment, long defaultValue);

    // ---- Option lists: the first entry is the default, 0 an unused slot
    // ----------------------------------------------
    template <class... O> void setDimension(O... o) { setOptions(tags::dimension, 0, {long(o)...}); }
    template <class... O> void setAsymmetricEcho(O... o) { setOptions(tags::asymmetricEcho, 0, {long(o)...}); }
    template <class... O> void setPhasePartialFourierFactor(O... o) { setOptions(tags::phasePF, 0, {long(o)...}); }
    template <class... O> void setSlicePartialFourierFactor(O... o) { setOptions(tags::slicePF, 0, {long(o)...}); }
    template <class... O> void setMultiSliceMode(O... o) { setOptions(tags::multiSliceMode, 0, {long(o)...}); }
    template <class... O> void setSliceSeriesMode(O... o) { setOptions(tags::seriesMode, 0, {long(o)...}); }
    template <class... O> void setRFSpoiling(O... o) { setOptions(tags::rfSpoiling, 0, {long(o)...}); }
    template <class... O> void setRFPulseType(O... o) { setOptions(tags::rfPulseType, 0, {long(o)...}); }
    template <class... O> void setExcitationPulse(O... o) { setOptions(tags::excitationPulse, 0, {long(o)...}); }
    template <class... O> void setIntro(O... o) { setOptions(tags::intro, 0, {long(o)...}); }
    template <class... O> void setAveragingMode(O... o) { setOptions(tags::averagingMode, 0, {long(o)...}); }
    template <class... O> void setEllipticalScanning(O... o) { setOptions(tags::elliptical, 0, {long(o)...}); }
    template <class... O> void setRSatMode(O... o) { setOptions(tags::rsatMode, 0, {long(o)...}); }
    template <class... O> void setPSatMode(O... o) { setOptions(tags::psatMode, 0, {long(o)...}); }
    template <class... O> void setFatSuppression(O... o) { setOptions(tags::fatSuppression, 0, {long(o)...}); }
    template <class... O> void setWaterSuppression(O... o) { setOptions(tags::waterSuppression, 0, {long(o)...}); }
    template <class... O> void setFatSatMode(O... o) { setOptions(tags::fatSatMode, 0, {long(o)...}); }
    template <class... O> void setMTC(O... o) { setOptions(tags::mtc, 0, {long(o)...}); }
    template <class... O> void setInversion(O... o) { setOptions(tags::inversion, 0, {long(o)...}); }
    template <class... O> void setSaturationRecovery(O... o) { setOptions(tags::saturationRecovery, 0, {long(o)...}); }
    template <class... O> void setDarkBlood(O... o) { setOptions(tags::darkBlood, 0, {long(o)...}); }
    template <class... O> void setTagging(O... o) { setOptions(tags::tagging, 0, {long(o)...}); }
    template <class... O> void setCardiacScanWindowDialog(O... o)
    {
        setOptions(tags::cardiacScanWindow, 0, {long(o)...});
    }
    template <class... O> void setReconstructionMode(O... o) { setOptions(tags::reconMode, 0, {long(o)...}); }
    template <class... O> void set2DInterpolation(O... o) { setOptions(tags::interpolation2D, 0, {long(o)...}); }
    template <class... O> void setPhaseStabilisation(O... o) { setOptions(tags::phaseStab, 0, {long(o)...}); }
    template <class... O> void setFlowCompensation(long index, O... o)
    {
        setOptions(tags::flowComp, index, {long(o)...});
    }
    template <class... O> void setPATMode(O... o) { setOptions(tags::patMode, 0, {long(o)...}); }
    template <class... O> void setRefScanMode(O... o) { setOptions(tags::refScanMode, 0, {long(o)...}); }
    template <class... O> void setAdjShim(O... o) { setOptions(tags::adjShim, 0, {long(o)...}); }
    template <class... O> void setMultipleSeries(O... o) { setOptions(tags::multipleSeries, 0, {long(o)...}); }
    template <class... O> void setGradients(O... o) { setOptions(tags::gradientMode, 0, {long(o)...}); }
    template <class... O> void setDravik(O... o) { setOptions(tags::dravik, 0, {long(o)...}); }
    template <class... O> void setReorderMode(O... o) { setOptions(tags::reorderingMode, 0, {long(o)...}); }
    template <class... O> void setArrhythmiaDetection(O... o) { setOptions(tags::arrhythmia, 0, {long(o)...}); }
    template <class... O> void setRspCompMode(O... o) { setOptions(tags::rspCompMode, 0, {long(o)...}); }
    template <class... O> void setSimultaneousExcitation(O... o)
    {
        setOptions(tags::simultaneousExcitation, 0, {long(o)...});
    }
    template <class... O> void setFlowDir(O... o) { setOptions(tags::flowDir, 0, {long(o)...}); }
    template <class... O> void setFlowSensitivity(O... o) { setOptions(tags::flowSensitivity, 0, {long(o)...}); }
    template <class... O> void setPCAngioFlowMode(O... o) { setOptions(tags::pcFlowMode, 0, {long(o)...}); }
    template <class... O> void setMagnitudeImages(O... o) { setOptions(tags::magnitudeImages, 0, {long(o)...}); }
    template <class... O> void setPhaseImages(O... o) { setOptions(tags::phaseImages, 0, {long(o)...}); }
    template <class... O> void setRephasedImage(O... o) { setOptions(tags::rephasedImage, 0, {long(o)...}); }
    template <class... O> void setEndlessMeasurement(O... o) { setOptions(tags::endless, 0, {long(o)...}); }

    // ---- Physiology --------------------------------------------------------------------------------------------
    // Admits a mask of signals with one method; the first admitted mode is the default.
    void addPhysioMode(long signalMask, long method, long reserved1 = 1, long reserved2 = 1);
    const std::vector<PhysioMode>& getPhysioModes() const { return m_physioModes; }
    bool isPhysioModeAllowed(long signal, long method) const;
    void enableCaptureCycle() { m_bCaptureCycle = true; }
    bool isCaptureCycleEnabled() const { return m_bCaptureCycle; }

    // ---- System requirements -------------------------------------------------------------------------------------
    void setAllowedFrequency(double minimum, double maximum);
    double getMinAllowedFrequency() const { return m_dMinFrequency; }
    double getMaxAllowedFrequency() const { return m_dMaxFrequency; }
    void setRequiredGradAmpl(double amplitude) { m_dRequiredGradAmpl = amplitude; }
    void setRequiredGradSlewRate(double slewRate) { m_dRequiredGradSlewRate = slewRate; }
    void setNotSupportedSystemTypes(const std::string& types) { m_notSupportedSystemTypes = types; }
    // True when the scanner's system type, nominal field and gradients meet the declared requirements.
    bool isSystemSupported() const;

    // ---- Texts and file names ------------------------------------------------------------------------------------
    void setMyOrigFilename(const std::string& path) { m_origFilename = path; }
    const std::string& getMyOrigFilename() const { return m_origFilename; }
    void setRAVAProgramFilename(const std::string& path) { m_ravaProgram = path; }
    const std::string& getRAVAProgramFilename() const { return m_ravaProgram; }
    // For a scanner's own user interface and installation; the stand-in shows and installs nothing of these.
    void setSequenceHintText(const std::string& /*text*/) {}
    void setSequenceOwner(const std::string& /*owner*/) {}
    void setDefaultEVAProt(const std::wstring& /*path*/) {}
    void setExtSrfFilename(const std::string& /*path*/) {}
    void setSequenceCard(long /*card*/) {}

    // ---- Switches of a scanner's own editor: the stand-in's editor has none of them --------------------------------
    void enableChangeStoreImages() {}
    void disableStoreImages() {}
    void disableSAFEConsistencyCheck() {}
    void setUsesVariableFlipAngle(bool /*uses*/) {}
    void setPhaseStabilizationBeforeROAllowed(bool /*allowed*/) {}

    // ---- Preparation -------------------------------------------------------------------------------------------
    SeqBuffContext& getSeqBuffContext() { return m_context; }
    const SeqBuffContext& getSeqBuffContext() const { return m_context; }
    void setContext(long word) { m_context.set(word); }
    bool isContextPrepForBinarySearch() const { return m_context.isContextPrepForBinarySearch(); }
    // The debug mask: from the registry on the host, the environment on the controller.
    void setDebugMaskRegistry(unsigned long mask) { m_ulDebugMask = mask; }
    unsigned long getDebugMaskRegistry() const { return m_ulDebugMask; }
    unsigned long getSeqDebugMode() const { return m_ulDebugMask; }
    // Each column of the readout is sampled this many times.
    double getReadoutOSFactor() const { return readoutOversampling; }
    // The coils of the scanner.
    const MeasCoilContext& getCoilContext() const { return m_coilContext; }

private:
    static constexpr double readoutOversampling = 2.0;

    struct Entry
    {
        std::string tag;
        std::vector<ParLim> indices; // one per declared index
    };
    Entry* entry(const std::string& tag);
    const Entry* entry(const std::string& tag) const;
    Entry& declare(const std::string& tag, long index);

    // By tag: the editor's handlers look a limit up thousands of times an edit. The order of declaration is kept apart.
    std::unordered_map<std::string, Entry> m_entries;
    std::vector<std::string> m_tagOrder;
    std::vector<PhysioMode> m_physioModes;
    SeqBuffContext m_context;
    MeasCoilContext m_coilContext;
    std::string m_origFilename;
    std::string m_ravaProgram;
    std::string m_notSupportedSystemTypes;
    double m_dMinFrequency = 0.0;
    double m_dMaxFrequency = 0.0;
    double m_dRequiredGradAmpl = 0.0;
    double m_dRequiredGradSlewRate = 0.0;
    unsigned long m_ulDebugMask = 0;
    bool m_bCaptureCycle = false;
};
