// The dialog's parameters: each tag with its protocol field, its declared limit, its unit and, for selections, the
// option ids the dialog speaks and the readable names the operator types.

#include "platform/dialog/ParameterBinding.h"

#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/ProtocolBinding.h"
#include "platform/protocol/ProtocolDefaults.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cmath>

namespace {

// Goes into a row's scale member and is not applied by read or write, which stay in µs: a TE of
// 2500 µs is read as 2500, and the scale makes it 2.5 ms for the editor.
constexpr double microsecondsToMs = 0.001;
constexpr double noScale = 1.0;
// The same length sizes the array rows and caps the contrast count in setContrasts, so an echo
// index written there stays inside the range that the array rows offer.
constexpr long protocolArray = protocolArraySize;
// Phase and slice resolution: the share of the base resolution encoded, without a declared limit of their own.
constexpr double minResolution = 0.25;
// Together with the minimum of 0.25 and the upper end of 1.0 this gives 76 settings, from 0.25 and
// 0.26 up to 1.00.
constexpr double resolutionStep = 0.01;

// Values arrive as double, often after a unit conversion. Rounding to the nearest whole number
// turns 2299.9999 into 2300, where a plain cast would cut it to 2299.
long toLong(double value)
{
    return std::lround(value);
}
// Switches cross the binding as numbers, so a bool field of the protocol has to be translated here
// on reading and by isOn on writing.
long switchValue(bool on)
{
    return on ? SEQ::SWITCH_ON : SEQ::SWITCH_OFF;
}
// Compares after rounding, and a number other than SWITCH_ON counts as off, so a bool field never
// depends on how close a double came to the switch value.
bool isOn(double value)
{
    return toLong(value) == SEQ::SWITCH_ON;
}

// The dwell times follow the base resolution, so that the bandwidths stay as the operator set them.
void keepBandwidths(MrProt& prot, const SeqLim& limits, long oldBase)
{
    // Runs over the whole array and not just the contrasts in use, so the entries behind the
    // current contrast count are converted to the new base resolution as well.
    for (long& dwell : prot.rxSpec().dwellTime_ns) {
        // An entry of zero or less holds no dwell time that a bandwidth could be worked out from,
        // so it stays as it is.
        if (dwell <= 0)
            continue;
        // The bandwidth has to come from the resolution under which the dwell time was set, hence
        // oldBase as a parameter: by now the protocol already holds the new resolution, which the
        // next line uses to turn the same bandwidth back into a dwell time.
        const double bandwidth = bandwidthFor(dwell, oldBase, limits.getReadoutOSFactor());
        dwell = dwellTimeFor(bandwidth, prot.kSpace().baseResolution, limits.getReadoutOSFactor());
    }
}

// ---- option tables ----------------------------------------------------------------------------------------------
constexpr OptionName dimensionOptions[] = {{66, SEQ::DIM_1, "1D"}, {67, SEQ::DIM_2, "2D"}, {68, SEQ::DIM_3, "3D"}};
// The ids follow no rule that could be calculated, and the order of the rows here carries no
// meaning for the default: ids, numbers and names are found by searching the table, and the
// default is the first option that the sequence declared.
constexpr OptionName multiSliceOptions[] = {{189, SEQ::MSM_SEQUENTIAL, "sequential"},
                                            {188, SEQ::MSM_INTERLEAVED, "interleaved"},
                                            {186, SEQ::MSM_SINGLESHOT, "single-shot"}};
constexpr OptionName flowCompOptions[] = {{301, SEQ::FLOW_COMPENSATION_NO, "none"},
                                          {302, SEQ::FLOW_COMPENSATION_READ_SLICE, "read-slice"},
                                          {303, SEQ::FLOW_COMPENSATION_READ, "read"},
                                          {304, SEQ::FLOW_COMPENSATION_SLICE, "slice"}};

// The "inv" selection offers the inversion and the saturation recovery together; its values are those of the
// inversion, and of the saturation recovery shifted past them.
constexpr long satRecShift = 16;
// The factor keeps the two sets of numbers apart as long as the inversion's own numbers stay below
// 16 and the recovery's real modes are at least 1, because setInversion tells them apart by that
// threshold alone.
constexpr long invSatRecSelective = SEQ::SATREC_SLICE_SELECTIVE * satRecShift;
constexpr long invSatRecVolume = SEQ::SATREC_VOLUME_SELECTIVE * satRecShift;
// One row "none" covers both preparations: choosing it writes INVERSION_OFF and clears the
// saturation recovery too. A shifted SATREC_NONE has no row, and inversionDeclared does not
// produce one.
constexpr OptionName inversionOptions[] = {{193, SEQ::SLICE_SELECTIVE, "inversion-selective"},
                                           {194, SEQ::VOLUME_SELECTIVE, "inversion-nonselective"},
                                           {195, invSatRecSelective, "satrec-selective"},
                                           {196, invSatRecVolume, "satrec-nonselective"},
                                           {197, SEQ::INVERSION_OFF, "none"}};
// Ids 195 to 197 appear in the table above as well, but the numbers here are not shifted: 195
// means SATREC_SLICE_SELECTIVE for "sat_mode" and 16 times that for "inv". An id therefore has to
// be looked up through the binding it came with.
constexpr OptionName saturationRecoveryOptions[] = {{197, SEQ::SATREC_NONE, "none"},
                                                    {195, SEQ::SATREC_SLICE_SELECTIVE, "selective"},
                                                    {196, SEQ::SATREC_VOLUME_SELECTIVE, "nonselective"}};

// Physiological modes: value = signal x 256 + method.
constexpr long physioShift = 256;
// Packs two protocol fields into one option number. The method must lie between 0 and 255 for
// setPhysio to get both parts back: signal 4 with method 2 gives 4 x 256 + 2 = 1026.
constexpr long physio(long signal, long method)
{
    return signal * physioShift + method;
}
// Pairs without a row, such as respiration with retrogating, have no id and no name: idOf answers
// false for them even if a sequence declares the mode.
constexpr OptionName physioOptions[] = {
    {236, physio(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE), "none"},
    {240, physio(SEQ::SIGNAL_EKG, SEQ::METHOD_TRIGGERING), "ecg-trigger"},
    {241, physio(SEQ::SIGNAL_PULSE, SEQ::METHOD_TRIGGERING), "pulse-trigger"},
    {242, physio(SEQ::SIGNAL_EXT, SEQ::METHOD_TRIGGERING), "ext-trigger"},
    {246, physio(SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_TRIGGERING), "respiration-trigger"},
    {247, physio(SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_GATING), "respiration-gate"},
    {250, physio(SEQ::SIGNAL_EKG, SEQ::METHOD_RETROGATING), "ecg-retro"},
    {251, physio(SEQ::SIGNAL_PULSE, SEQ::METHOD_RETROGATING), "pulse-retro"},
    {252, physio(SEQ::SIGNAL_EXT, SEQ::METHOD_RETROGATING), "ext-retro"},
    {253, physio(SEQ::SIGNAL_EKG, SEQ::METHOD_GATING), "ecg-gate"},
    {254, physio(SEQ::SIGNAL_PULSE, SEQ::METHOD_GATING), "pulse-gate"},
    {255, physio(SEQ::SIGNAL_EXT, SEQ::METHOD_GATING), "ext-gate"},
};
constexpr OptionName fatSuppressionOptions[] = {{33, SEQ::FAT_SATURATION, "saturation"},
                                                {701, SEQ::WATER_EXCITATION, "water-excitation"},
                                                {35, SEQ::FAT_SUPPRESSION_OFF, "none"},
                                                {469, SEQ::FAT_SATURATION_QUICK, "quick"},
                                                {704, SEQ::WATER_EXCITATION_FAST, "water-excitation-fast"}};
constexpr OptionName waterSuppressionOptions[] = {{710, SEQ::WATER_SATURATION, "saturation"},
                                                  {711, SEQ::FAT_EXCITATION, "fat-excitation"},
                                                  {712, SEQ::WATER_SUPPRESSION_NO, "none"},
                                                  {713, SEQ::WATER_SATURATION_QUICK, "quick"}};
constexpr OptionName fatSatModeOptions[] = {{614, SEQ::FAT_SAT_WEAK, "weak"}, {615, SEQ::FAT_SAT_STRONG, "strong"}};
constexpr OptionName gradientModeOptions[] = {{720, SEQ::GRAD_FAST, "fast"},
                                              {721, SEQ::GRAD_NORMAL, "normal"},
                                              {722, SEQ::GRAD_WHISPER, "whisper"},
                                              {723, SEQ::GRAD_FAST_GSWD_RISETIME, "fast-gswd"},
                                              {724, SEQ::GRAD_NORMAL_GSWD_RISETIME, "normal-gswd"},
                                              {725, SEQ::GRAD_WHISPER_GSWD_RISETIME, "whisper-gswd"}};
constexpr OptionName rfPulseTypeOptions[] = {
    {730, SEQ::RF_FAST, "fast"}, {731, SEQ::RF_NORMAL, "normal"}, {732, SEQ::RF_LOW_SAR, "low-sar"}};
constexpr OptionName excitationOptions[] = {{740, SEQ::EXCITATION_SLICE_SELECTIVE, "selective"},
                                            {741, SEQ::EXCITATION_VOLUME_SELECTIVE, "non-selective"}};
// For an on/off parameter that is presented as a selection, as "aecho" is. The rows built by
// toggle carry no option table.
constexpr OptionName switchOptions[] = {{850, SEQ::SWITCH_OFF, "off"}, {851, SEQ::SWITCH_ON, "on"}};
// Shared by the phase and the slice direction. The names are the fractions an operator types, and
// optionByName compares them as text, so "6/8" is found and "3/4" is not.
constexpr OptionName partialFourierOptions[] = {{750, SEQ::PF_HALF, "4/8"},
                                                {751, SEQ::PF_5_8, "5/8"},
                                                {752, SEQ::PF_6_8, "6/8"},
                                                {753, SEQ::PF_7_8, "7/8"},
                                                {754, SEQ::PF_OFF, "off"}};
constexpr OptionName seriesOptions[] = {
    {770, SEQ::ASCENDING, "ascending"}, {771, SEQ::DESCENDING, "descending"}, {772, SEQ::INTERLEAVED, "interleaved"}};
constexpr OptionName averagingOptions[] = {{780, SEQ::INNER_LOOP, "inner"}, {781, SEQ::OUTER_LOOP, "outer"}};
constexpr OptionName reorderingOptions[] = {{890, SEQ::REORDERING_LINEAR, "linear"},
                                            {891, SEQ::REORDERING_CENTRIC, "centric"}};
constexpr OptionName taggingOptions[] = {
    {790, SEQ::TAGGING_NONE, "none"}, {791, SEQ::TAGGING_GRID, "grid"}, {792, SEQ::TAGGING_LINE, "line"}};
constexpr OptionName rsatModeOptions[] = {{800, SEQ::RSAT_REG, "regular"}, {801, SEQ::RSAT_QUICK, "quick"}};
constexpr OptionName psatModeOptions[] = {{810, SEQ::PSAT_NONE, "none"},
                                          {811, SEQ::PSAT_SINGLE_REG, "single"},
                                          {812, SEQ::PSAT_DOUBLE_REG, "double"},
                                          {813, SEQ::PSAT_SINGLE_QUICK, "single-quick"},
                                          {814, SEQ::PSAT_DOUBLE_QUICK, "double-quick"}};
// PAT_MODE_NONE is also the number that withoutParallelAcquisition tests, so choosing "off" here
// hides the two reference line rows.
constexpr OptionName patOptions[] = {
    {544, SEQ::PAT_MODE_NONE, "off"}, {542, SEQ::PAT_MODE_LINES, "lines"}, {543, SEQ::PAT_MODE_VELDA, "velda"}};
constexpr OptionName refScanOptions[] = {{560, SEQ::PAT_REF_SCAN_UNDEFINED, "undefined"},
                                         {561, SEQ::PAT_REF_SCAN_INPLACE, "inplace"},
                                         {563, SEQ::PAT_REF_SCAN_EXTRA, "extra"}};
constexpr OptionName shimOptions[] = {{131, SEQ::ADJSHIM_TUNEUP, "tune-up"}, {132, SEQ::ADJSHIM_STANDARD, "standard"}};
constexpr OptionName simultaneousOptions[] = {{111, SEQ::SIMULTANEOUS_EXCITATION_OFF, "off"},
                                              {112, SEQ::SIMULTANEOUS_EXCITATION_HADAMARD, "hadamard"}};
constexpr OptionName respCompOptions[] = {{820, SEQ::RESP_COMP_OFF, "off"},
                                          {821, SEQ::RESP_COMP_BREATH_HOLD, "breath-hold"}};
constexpr OptionName arrhythmiaOptions[] = {
    {870, SEQ::AD_NONE, "none"}, {871, SEQ::AD_TIMEBASED, "time-based"}, {872, SEQ::AD_PATTERNBASED, "pattern-based"}};
constexpr OptionName flowDirectionOptions[] = {{880, SEQ::FLOW_DIR_PHASE, "phase"},
                                               {881, SEQ::FLOW_DIR_READ, "read"},
                                               {882, SEQ::FLOW_DIR_SLICE, "slice"},
                                               {883, SEQ::FLOW_DIR_NONE, "none"}};
constexpr OptionName reconModeOptions[] = {{830, SEQ::RECONMODE_MAGNITUDE, "magnitude"},
                                           {831, SEQ::RECONMODE_PHASE, "phase"},
                                           {832, SEQ::RECONMODE_REAL_PART, "real"},
                                           {833, SEQ::RECONMODE_MAGN_PHASE, "magnitude-phase"},
                                           {834, SEQ::RECONMODE_REAL_PHASE, "real-phase"}};

// ---- declared options that are not one plain list ---------------------------------------------------------------
void inversionDeclared(const SeqLim& limits, long, std::vector<long>& values)
{
    // The inversion's options go in first, so when an inversion is declared its first option is
    // the default of the combined selection. Either limit may be missing and then adds nothing.
    if (const ParLim* inversion = limits.find(tags::inversion))
        values.insert(values.end(), inversion->options.begin(), inversion->options.end());
    // The recovery's options are shifted to match the rows of inversionOptions: a declared
    // SATREC_SLICE_SELECTIVE becomes invSatRecSelective, which is id 195. Its "none" is left out
    // because INVERSION_OFF stands for no preparation in this selection.
    if (const ParLim* recovery = limits.find(tags::saturationRecovery))
        for (long option : recovery->options)
            if (option != SEQ::SATREC_NONE)
                values.push_back(option * satRecShift);
}

// Each declared physiological mode offers every signal of its mask with its method.
void physioDeclared(const SeqLim& limits, long, std::vector<long>& values)
{
    // The order matters: within one declared mode the signals are offered in this sequence, and
    // the first number of the whole list is the default.
    constexpr long signals[] = {SEQ::SIGNAL_NONE, SEQ::SIGNAL_EKG, SEQ::SIGNAL_PULSE, SEQ::SIGNAL_EXT,
                                SEQ::SIGNAL_RESPIRATION};
    // The signals are tested as bits of the mask, so one mode can yield several options: a mask
    // with the EKG and pulse bits and METHOD_TRIGGERING gives "ecg-trigger" and then
    // "pulse-trigger". "None" also needs its own bit in a declared mask.
    for (const PhysioMode& mode : limits.getPhysioModes())
        for (long signal : signals)
            if ((mode.signalMask & signal) != 0)
                values.push_back(physio(signal, mode.method));
}

// ---- accessors --------------------------------------------------------------------------------------------------
double getInversion(const MrProt& p, const SeqLim&, long)
{
    // The selection can show one preparation at a time, so an inversion takes precedence if the
    // protocol holds both.
    if (p.preparations().inversion != SEQ::INVERSION_OFF)
        return static_cast<double>(p.preparations().inversion);
    // Multiplied by the same 16 as the option table, so that idOf finds the row:
    // SATREC_VOLUME_SELECTIVE is reported as invSatRecVolume, id 196.
    if (p.preparations().saturationRecovery != SEQ::SATREC_NONE)
        return static_cast<double>(p.preparations().saturationRecovery * satRecShift);
    // Reached when neither preparation is set, which is the row "none".
    return SEQ::INVERSION_OFF;
}
void setInversion(MrProt& p, const SeqLim&, long, double value)
{
    const long v = toLong(value);
    // Numbers from 16 upwards can only be shifted recovery modes; below that they are the
    // inversion's own numbers, INVERSION_OFF included.
    const bool recovery = v >= satRecShift;
    // Both fields are written on each call, so choosing one preparation switches the other off.
    // Writing just the chosen field would leave the old inversion in place, and getInversion would
    // go on reporting it.
    p.preparations().inversion = recovery ? long(SEQ::INVERSION_OFF) : v;
    // The division undoes the shift: invSatRecSelective / 16 is SATREC_SLICE_SELECTIVE again.
    p.preparations().saturationRecovery = recovery ? v / satRecShift : long(SEQ::SATREC_NONE);
}

// Reports the first signal and its method as the single number that physioOptions lists; both
// fields have to be read together, since neither identifies an option alone.
double getPhysio(const MrProt& p, const SeqLim&, long)
{
    return static_cast<double>(physio(p.physiology().signal1, p.physiology().method1));
}
void setPhysio(MrProt& p, const SeqLim&, long, double value)
{
    const long v = toLong(value);
    // Reverses the packing: 1026 / 256 gives signal 4, and 1026 % 256 gives method 2. The window
    // and delay rows look up their field through signal1, so after this write they show and change
    // the settings of the newly chosen signal.
    p.physiology().signal1 = v / physioShift;
    p.physiology().method1 = v % physioShift;
}

// Between 2D and 3D the thickness changes its meaning, slice or slab: it starts from the declared default of the new
// meaning, in 3D the partition thickness times the images per slab.
void setDimension(MrProt& p, const SeqLim& l, long, double value)
{
    // Has to be read before the dimension is overwritten. If is3D gives the same answer
    // afterwards, the thickness keeps its meaning and the operator's value is left alone.
    const bool was3D = p.is3D();
    p.kSpace().dimension = toLong(value);
    if (p.is3D() == was3D)
        return;
    // is3D now answers for the new dimension, so this picks the limit of the meaning that the
    // thickness is about to take on.
    const char* thicknessTag = p.is3D() ? tags::partitionThickness : tags::sliceThickness;
    const ParLim* declared = l.find(thicknessTag);
    // The value goes through the protocol's own binding and not straight into a field, so the
    // conversion for slice or slab stays in one place. Without a declared limit or a binding the
    // thickness is not touched.
    const ProtocolBinding* field = ::findBinding(thicknessTag);
    if (declared && field)
        field->set(p, 0, declared->defaultValue, l);
}

// The dwell times are adjusted inside the setter itself, so this happens on writeOnly as well as
// on write.
void setBaseResolution(MrProt& p, const SeqLim& l, long, double value)
{
    // Kept before the overwrite, because the bandwidths in force can be worked out only with the
    // resolution that the dwell times belong to.
    const long oldBase = p.kSpace().baseResolution;
    p.kSpace().baseResolution = toLong(value);
    // Must follow the assignment: keepBandwidths takes the new resolution from the protocol and
    // the old one from its argument.
    keepBandwidths(p, l, oldBase);
}

// A new echo gets a TE it can reach: its default or, if later, the previous echo's TE with both readouts and a gap
// after it; its dwell time and flow compensation are the declared defaults of its index where the sequence declared
// several, else those of the echo before. An echo that goes keeps the default TE of its index.
constexpr long echoGap_us = 2000;
// Calculated echo times are rounded up to a multiple of this.
constexpr long teRaster_us = 10;
// Dwell times are kept in ns and echo times in µs, so a readout length has to be divided by this
// before the two can be added.
constexpr double nsPerUs = 1000.0;

// The number of samples, base resolution times oversampling, multiplied by the dwell time of the
// given contrast. With 256 points, oversampling 2 and 5000 ns this is 2,560,000 ns, so 2560 µs.
long readoutDuration_us(const MrProt& prot, const SeqLim& limits, std::size_t contrast)
{
    return std::lround(static_cast<double>(prot.kSpace().baseResolution) * limits.getReadoutOSFactor() *
                       static_cast<double>(prot.rxSpec().dwellTime_ns[contrast]) / nsPerUs);
}

// Needs an echo index of at least 1, and the dwell times of this echo and the one before must
// already be set, as must the TE of the one before. It changes nothing itself; setContrasts stores
// the result.
long reachableTE(const MrProt& prot, const SeqLim& limits, std::size_t echo)
{
    const ParLim* te = limits.find(tags::te, static_cast<long>(echo));
    // With a previous TE of 5000 µs and two readouts of 2560 µs, the new echo comes at 5000 + 2560
    // + 2560 + 2000 = 12120 µs at the earliest.
    const long afterPrevious = prot.te()[echo - 1] + readoutDuration_us(prot, limits, echo - 1) +
                               readoutDuration_us(prot, limits, echo) + echoGap_us;
    // A default that is late enough is kept. Without a declared limit the default counts as 0, so
    // the spacing alone decides.
    long value = std::max(te ? std::lround(te->defaultValue) : 0L, afterPrevious);
    // Integer division after adding 9 rounds up: 12123 becomes 12130, while 12120 stays. Rounding
    // down would eat into the gap.
    value = (value + teRaster_us - 1) / teRaster_us * teRaster_us;
    // The declared maximum has the last word over both the default and the spacing; without a
    // limit there is no cap.
    return te ? std::min(value, std::lround(te->maximum())) : value;
}

void setContrasts(MrProt& p, const SeqLim& l, long, double value)
{
    // Keeps at least one contrast and no more than the arrays hold: 0 or a negative number becomes
    // 1. The loops below rely on this range for their indices.
    const long wanted = std::clamp(toLong(value), 1L, protocolArray);
    // A single declared bandwidth says nothing specific about later echoes, so in that case a new
    // echo takes over the dwell time in force at its predecessor, including one the operator has
    // changed. The flow compensation below follows the same rule.
    const bool ownBandwidths = l.declaredCount(tags::bandwidth) > 1;
    const bool ownFlowComp = l.declaredCount(tags::flowComp) > 1;
    // Runs only when the count goes down: from 4 to 2 it resets the TE at indices 2 and 3. Their
    // dwell times and flow compensation keep their values, and a TE without a declared limit does
    // too.
    for (long echo = wanted; echo < p.contrasts; ++echo)
        if (const ParLim* te = l.find(tags::te, echo))
            p.te()[static_cast<std::size_t>(echo)] = std::lround(te->defaultValue);
    // Runs only when the count goes up, and in ascending order, because each new echo builds on
    // the one before: from 1 to 3 it fills index 1 and then index 2. Starting at 1 or later makes
    // sure that i - 1 exists even if the protocol held a count of 0.
    for (long echo = std::max(p.contrasts, 1L); echo < wanted; ++echo) {
        const auto i = static_cast<std::size_t>(echo);
        const ParLim* bandwidth = l.find(tags::bandwidth, echo);
        // Set before the TE of the same echo, since reachableTE works out this echo's readout
        // length from it.
        p.rxSpec().dwellTime_ns[i] =
            ownBandwidths && bandwidth
                ? dwellTimeFor(bandwidth->defaultValue, p.kSpace().baseResolution, l.getReadoutOSFactor())
                : p.rxSpec().dwellTime_ns[i - 1];
        const ParLim* flowComp = l.find(tags::flowComp, echo);
        p.flowCompensation()[i] = ownFlowComp && flowComp ? flowComp->defaultOption() : p.flowCompensation()[i - 1];
        // Last of the three settings, as it depends on the dwell time just stored and on the
        // finished TE of the previous echo.
        p.te()[i] = reachableTE(p, l, i);
    }
    // Stored after both loops, which compare with the old count to find out which echoes leave and
    // which are new.
    p.contrasts = wanted;
}

// ---- rows -------------------------------------------------------------------------------------------------------
using Get = double (*)(const MrProt&, const SeqLim&, long);
using Set = void (*)(MrProt&, const SeqLim&, long, double);

// The row keeps a pointer to the option table, so the table must live as long as the bindings do,
// as the constants above do. Its length is deduced from the array, so a row added to a table is
// counted without a change here.
template <std::size_t N>
ParameterBinding selection(const char* tag, const char* limitTag, Get get, Set set, const OptionName (&options)[N],
                           const char* label, void (*declared)(const SeqLim&, long, std::vector<long>&) = nullptr)
{
    // The values are matched to the members of ParameterBinding by position, here and in the other
    // row builders. A member inserted in the middle of the struct means changing each of them; the
    // members after the unit keep their defaults.
    return {tag, LinkKind::Selection, limitTag, 0, noScale, get, set, options, N, declared, 0, 0, 0, label, ""};
}
// A selection whose options have no names of their own: the option ids are the protocol's numbers.
ParameterBinding identitySelection(const char* tag, const char* limitTag, const char* label)
{
    // With an option count of 0, valueOf and idOf hand numbers straight through: id 3 is protocol
    // number 3 and the other way round.
    return {tag, LinkKind::Selection, limitTag, 0, noScale, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0, label, ""};
}
// A text the editor shows: the measurement time.
ParameterBinding text(const char* tag, const char* label)
{
    // With no accessors and no limit tag, read gives 0.0 and writeOnly does nothing, so the number
    // behind this row is not the measurement time.
    return {tag, LinkKind::Text, nullptr, 0, noScale, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0, label, ""};
}
// Carries SWITCH_OFF and SWITCH_ON as plain numbers. As there is no option table, optionByName
// finds neither "on" nor "off" for such a row.
ParameterBinding toggle(const char* tag, const char* limitTag, Get get, Set set, const char* label)
{
    return {tag, LinkKind::Switch, limitTag, 0, noScale, get, set, nullptr, 0, nullptr, 0, 0, 0, label, ""};
}
// The range comes from the limit tag, so the fixed range stays at 0. Null accessors are fine as
// long as the protocol has a binding under that tag.
ParameterBinding number(const char* tag, LinkKind kind, const char* limitTag, Get get, Set set, const char* label,
                        const char* unit, double scale = noScale)
{
    return {tag, kind, limitTag, 0, scale, get, set, nullptr, 0, nullptr, 0, 0, 0, label, unit};
}
// There is no limit tag to fall back on, so both accessors must be given; with a null one, read
// would give 0.0 and a write would have no effect. The range is in protocol units: for
// "trig_delay1" a step of 1000 µs is 1 ms and the end of 30000000 µs is 30000 ms.
ParameterBinding fixedNumber(const char* tag, LinkKind kind, Get get, Set set, double first, double last, double step,
                             const char* label, const char* unit, double scale = noScale)
{
    return {tag, kind, nullptr, 0, scale, get, set, nullptr, 0, nullptr, first, last, step, label, unit};
}
// A setting of the first physiological signal: it exists only while a signal is selected.
ParameterBinding signalNumber(const char* tag, Get get, Set set, double first, double last, double step,
                              const char* label, const char* unit, double scale = noScale)
{
    ParameterBinding binding = fixedNumber(tag, LinkKind::Long, get, set, first, last, step, label, unit, scale);
    // Set on the finished row, because the builders fill only the members up to the unit and leave
    // this one false.
    binding.needsSignal = true;
    return binding;
}
// The accessors receive the element's index, so an array row differs from a plain one by its
// element count alone. The scale has no default here and must be stated, noScale included.
ParameterBinding array(const char* tag, LinkKind kind, const char* limitTag, Get get, Set set, const char* label,
                       const char* unit, double scale)
{
    return {tag, kind, limitTag, protocolArray, scale, get, set, nullptr, 0, nullptr, 0, 0, 0, label, unit};
}
// Combines an option table with one value per index. As no function for declared options is given,
// the options of each index come from the limit tag.
template <std::size_t N>
ParameterBinding selectionArray(const char* tag, const char* limitTag, Get get, Set set, const OptionName (&options)[N],
                                const char* label)
{
    return {tag, LinkKind::Selection, limitTag, protocolArray, noScale, get, set, options, N, nullptr, 0, 0, 0, label,
            ""};
}

// A long protocol field reached by a path of members.
#define LONG_FIELD(expr)                                                                                               \
    [](const MrProt& p, const SeqLim&, long) { return static_cast<double>(p.expr); },                                  \
        [](MrProt& p, const SeqLim&, long, double v) { p.expr = toLong(v); }
// Each of these macros expands to two lambdas separated by a comma and so fills the get and set
// arguments of a row builder at once. They capture nothing, which lets them convert to the plain
// function pointers of the binding. The parameter must keep the name p, because some paths mention
// it inside the expression.
#define DOUBLE_FIELD(expr)                                                                                             \
    [](const MrProt& p, const SeqLim&, long) { return p.expr; },                                                       \
        [](MrProt& p, const SeqLim&, long, double v) { p.expr = v; }
// For fields of type bool: the number passes through switchValue and isOn, so the protocol's
// switch numbers do not have to match 0 and 1 of a bool.
#define BOOL_FIELD(expr)                                                                                               \
    [](const MrProt& p, const SeqLim&, long) { return static_cast<double>(switchValue(p.expr)); },                     \
        [](MrProt& p, const SeqLim&, long, double v) { p.expr = isOn(v); }

// Capturing the cardiac cycle is offered by the sequences that enable it.
void captureCycleOptions(const SeqLim& limits, long, std::vector<long>& values)
{
    // The list stays empty for sequences that do not enable the capture. Where they do, off comes
    // first and is therefore the default.
    if (limits.isCaptureCycleEnabled())
        values = {SEQ::SWITCH_OFF, SEQ::SWITCH_ON};
}
ParameterBinding captureCycle()
{
    // No limit tag exists for this switch, so the function set on the next line is the row's sole
    // source of declared options.
    ParameterBinding binding = toggle("capture_rr", nullptr, BOOL_FIELD(physiology().captureCycle), "Capture cycle");
    binding.declaredOptions = captureCycleOptions;
    return binding;
}

// Each coil element of the protocol is switched on or off for the measurement; an entry without an element is none.
bool hasCoilElement(const MrProt& p, long index)
{
    // The index is checked before the array is touched, and the order of the conditions must stay
    // that way. The same test decides whether the row is shown and guards both accessors below.
    return index >= 0 && index < maxCoilElements &&
           !p.coilSelect().elements[static_cast<std::size_t>(index)].id.empty();
}
void offOrOn(const SeqLim&, long, std::vector<long>& values)
{
    // Replaces the list with the same two choices for each element, whatever the sequence
    // declares, with off first.
    values = {SEQ::SWITCH_OFF, SEQ::SWITCH_ON};
}
double getCoilElement(const MrProt& p, const SeqLim&, long index)
{
    // An index without an element reads as off and is not looked up in the array. For an existing
    // element a nonzero entry counts as selected.
    const bool on = hasCoilElement(p, index) && p.coilSelect().elements[static_cast<std::size_t>(index)].selected != 0;
    return static_cast<double>(switchValue(on));
}
void setCoilElement(MrProt& p, const SeqLim&, long index, double value)
{
    // A write to an index without an element is dropped, so the empty entries of the protocol's
    // list stay empty.
    if (hasCoilElement(p, index))
        p.coilSelect().elements[static_cast<std::size_t>(index)].selected = isOn(value) ? 1 : 0;
}
ParameterBinding coilElements()
{
    ParameterBinding binding = toggle("coil_elements", nullptr, getCoilElement, setCoilElement, "Coil elements");
    // toggle builds a plain parameter, so the element count is added here to turn the row into an
    // array, one switch per possible coil element.
    binding.elements = maxCoilElements;
    binding.declaredOptions = offOrOn;
    // Judged per index: of all the possible elements, those that the protocol names are shown.
    binding.shownWhen = hasCoilElement;
    return binding;
}

// The transmitter amplitude belongs to every protocol; it can be set where a sequence declares its limits.
bool always(const MrProt&, long)
{
    // Ignores the protocol and the index; it serves as a shownWhen that makes a row visible even
    // where the sequence declared no limit for it.
    return true;
}
ParameterBinding transmitterAmplitude()
{
    // Has its own accessors and a limit tag as well: the value is read and written directly in the
    // protocol, while the tag leads to the limits and is the one write passes to
    // keepDependentValues.
    ParameterBinding binding = number("tx_ampl", LinkKind::Long, tags::txAmplitude, LONG_FIELD(txSpec().amplitude_V),
                                      "Transmitter amplitude", "V");
    binding.shownWhen = always;
    return binding;
}

// The reference lines of parallel acquisition: its handlers write 0 while it is off, and the dialog shows them only
// while it is on.
bool withoutParallelAcquisition(const MrProt& p)
{
    // Asked anew for the current protocol and not stored, so the rows follow a change of the PAT
    // mode.
    return p.pat().mode == SEQ::PAT_MODE_NONE;
}
ParameterBinding referenceLines(const char* tag, const char* limitTag, const char* label)
{
    // Both accessors are null, so the values go through the protocol's binding of the limit tag
    // and the rules it applies.
    ParameterBinding binding = number(tag, LinkKind::Long, limitTag, nullptr, nullptr, label, "");
    binding.hiddenWhen = withoutParallelAcquisition;
    return binding;
}

// Tags must be unique, as findParameterBinding returns the first row that matches. Protocol fields
// need not be: "slices" and "sg.size" share one limit tag and so one value, both acquisition
// window rows use the same field, and "inv" and "sat_mode" both set the saturation recovery, with
// differently numbered options.
std::vector<ParameterBinding> makeBindings()
{
    using K = LinkKind;
    return {
        // Times and receive bandwidth, per contrast or index.
        array("te", K::Double, tags::te, nullptr, nullptr, "TE", "ms", microsecondsToMs),
        array("tr", K::Double, tags::tr, nullptr, nullptr, "TR", "ms", microsecondsToMs),
        array("ti", K::Double, tags::ti, nullptr, nullptr, "TI", "ms", microsecondsToMs),
        array("td", K::Double, tags::td, nullptr, nullptr, "TD", "ms", microsecondsToMs),
        array("bw", K::Double, tags::bandwidth, nullptr, nullptr, "Bandwidth", "Hz/Px", noScale),
        selectionArray("flow_comp", tags::flowComp, nullptr, nullptr, flowCompOptions, "Flow compensation"),
        // Resolution.
        number("matrix", K::Long, tags::baseResolution, nullptr, setBaseResolution, "Base resolution", ""),
        number("lines", K::Long, tags::peLines, nullptr, nullptr, "Phase lines", ""),
        fixedNumber("ph_res", K::Double, DOUBLE_FIELD(kSpace().phaseResolution), minResolution, 1.0, resolutionStep,
                    "Phase resolution", ""),
        fixedNumber("sl_res", K::Double, DOUBLE_FIELD(kSpace().sliceResolution), minResolution, 1.0, resolutionStep,
                    "Slice resolution", ""),
        number("ph_os", K::Double, tags::phaseOversampling, nullptr, nullptr, "Phase oversampling", ""),
        number("sl_os", K::Double, tags::sliceOversampling, nullptr, nullptr, "Slice oversampling", ""),
        number("partitions", K::Long, tags::partitions, nullptr, nullptr, "Slices per slab", ""),
        number("ips", K::Long, tags::imagesPerSlab, nullptr, nullptr, "Images per slab", ""),
        number("segments", K::Long, tags::segments, nullptr, nullptr, "Segments", ""),
        number("turbo", K::Long, tags::turbo, LONG_FIELD(fastImaging().turboFactor), "Turbo factor", ""),
        number("contrasts", K::Long, tags::contrasts, nullptr, setContrasts, "Contrasts", ""),
        selection("dim", tags::dimension, nullptr, setDimension, dimensionOptions, "Dimension"),
        selection("ppff", tags::phasePF, nullptr, nullptr, partialFourierOptions, "Phase partial Fourier"),
        selection("spff", tags::slicePF, nullptr, nullptr, partialFourierOptions, "Slice partial Fourier"),
        selection("aecho", tags::asymmetricEcho, nullptr, nullptr, switchOptions, "Asymmetric echo"),
        toggle("es", tags::elliptical, nullptr, nullptr, "Elliptical scanning"),
        toggle("dravik", tags::dravik, nullptr, nullptr, "View sharing"),
        selection("reorder", tags::reorderingMode, nullptr, nullptr, reorderingOptions, "Reordering"),
        selection("avg_mode", tags::averagingMode, nullptr, nullptr, averagingOptions, "Averaging mode"),
        // Geometry.
        number("slices", K::Long, tags::slices, nullptr, nullptr, "Slices", ""),
        number("concatenations", K::Long, tags::concatenations, nullptr, nullptr, "Concatenations", ""),
        // The size of the slice group: its slices, under the slices' limits.
        number("sg.size", K::Long, tags::slices, nullptr, nullptr, "Slice group size", ""),
        number("sl_thick", K::Double, tags::sliceThickness, nullptr, nullptr, "Slice thickness", "mm"),
        number("sg_thick", K::Double, tags::slabThickness, nullptr, nullptr, "Slab thickness", "mm"),
        number("part_thickness", K::Double, tags::partitionThickness, nullptr, nullptr, "Partition thickness", "mm"),
        number("dist_factor", K::Double, tags::distanceFactor, nullptr, nullptr, "Distance factor", ""),
        number("readout_fov", K::Double, tags::readoutFOV, nullptr, nullptr, "FoV read", "mm"),
        number("phase_fov", K::Double, tags::phaseFOV, nullptr, nullptr, "FoV phase", "mm"),
        selection("msm", tags::multiSliceMode, nullptr, nullptr, multiSliceOptions, "Multi-slice mode"),
        selection("series", tags::seriesMode, nullptr, nullptr, seriesOptions, "Series"),
        // Pulses.
        number("flip", K::Double, tags::flipAngle, nullptr, nullptr, "Flip angle", "deg"),
        transmitterAmplitude(),
        toggle("rf_spoiling", tags::rfSpoiling, nullptr, nullptr, "RF spoiling"),
        selection("rf_type", tags::rfPulseType, nullptr, nullptr, rfPulseTypeOptions, "RF pulse type"),
        selection("excit_pulse", tags::excitationPulse, nullptr, nullptr, excitationOptions, "Excitation"),
        selection("grad_mode", tags::gradientMode, nullptr, nullptr, gradientModeOptions, "Gradient mode"),
        toggle("intro", tags::intro, nullptr, nullptr, "Intro"),
        number("meas_pause", K::Double, tags::measPause, nullptr, nullptr, "Measurement pause", "ms", microsecondsToMs),
        // Preparations.
        selection("fat_sat", tags::fatSuppression, nullptr, nullptr, fatSuppressionOptions, "Fat suppression"),
        selection("h2o_sat", tags::waterSuppression, nullptr, nullptr, waterSuppressionOptions, "Water suppression"),
        selection("fat_sat_mode", tags::fatSatMode, nullptr, nullptr, fatSatModeOptions, "Fat saturation mode"),
        toggle("mtc", tags::mtc, nullptr, nullptr, "MTC"),
        selection("inv", tags::inversion, getInversion, setInversion, inversionOptions, "Magnetization preparation",
                  inversionDeclared),
        selection("sat_mode", tags::saturationRecovery, nullptr, nullptr, saturationRecoveryOptions,
                  "Saturation recovery"),
        toggle("db", tags::darkBlood, nullptr, nullptr, "Dark blood"),
        selection("tagging", tags::tagging, nullptr, nullptr, taggingOptions, "Tagging"),
        number("grid_tag_distance", K::Double, tags::gridTagDistance, nullptr, nullptr, "Grid tag distance", "mm"),
        number("line_tag_distance", K::Double, tags::lineTagDistance, nullptr, nullptr, "Line tag distance", "mm"),
        selection("rsat_mode", tags::rsatMode, nullptr, nullptr, rsatModeOptions, "Saturation mode"),
        number("rsats", K::Long, tags::rsats, nullptr, nullptr, "Saturation regions", ""),
        number("rsat_thickness", K::Double, tags::rsatThickness, nullptr, nullptr, "Saturation thickness", "mm"),
        number("tsats", K::Long, tags::tsats, nullptr, nullptr, "Travelling saturation", ""),
        number("tsat_thickness", K::Double, tags::tsatThickness, nullptr, nullptr, "Travelling saturation thickness",
               "mm"),
        number("tsat_gap", K::Double, tags::tsatGap, nullptr, nullptr, "Travelling saturation gap", "mm"),
        selection("psat_mode", tags::psatMode, nullptr, nullptr, psatModeOptions, "Parallel saturation"),
        number("psat_thickness", K::Double, tags::psatThickness, nullptr, nullptr, "Parallel saturation thickness",
               "mm"),
        number("psat_gap", K::Double, tags::psatGap, nullptr, nullptr, "Parallel saturation gap", "mm"),
        // Repetitions and physiology.
        number("averages", K::Long, tags::averages, nullptr, nullptr, "Averages", ""),
        number("repetitions", K::Long, tags::repetitions, nullptr, nullptr, "Measurements", ""),
        number("rep_delay", K::Double, tags::repetitionsDelay, nullptr, nullptr, "Delay in TR", "ms", microsecondsToMs),
        number("phys_phas", K::Long, tags::phases, nullptr, nullptr, "Phases", ""),
        selection("sig_mode1", nullptr, getPhysio, setPhysio, physioOptions, "1st signal/mode", physioDeclared),
        signalNumber("acq_win1", LONG_FIELD(physiology().signal(p.physiology().signal1).acquisitionWindow_ms), 1, 10000,
                     1, "Acquisition window", "ms"),
        signalNumber("acq_win1_for_Capture_RR",
                     LONG_FIELD(physiology().signal(p.physiology().signal1).acquisitionWindow_ms), 1, 10000, 1,
                     "Acquisition window", "ms"),
        signalNumber("trig_delay1", LONG_FIELD(physiology().signal(p.physiology().signal1).triggerDelay_us), 0,
                     30000000, 1000, "Trigger delay", "ms", microsecondsToMs),
        signalNumber("trig_win", LONG_FIELD(physiology().signal(p.physiology().signal1).triggerWindow), 1, 10000, 1,
                     "Trigger window", ""),
        captureCycle(),
        toggle("cardiac_scan_window", tags::cardiacScanWindow, nullptr, nullptr, "Scan window"),
        selection("arrhythmia", tags::arrhythmia, nullptr, nullptr, arrhythmiaOptions, "Arrhythmia detection"),
        number("retro_images", K::Long, tags::retroGatedImages, nullptr, nullptr, "Calculated phases", ""),
        toggle("endless", tags::endless, nullptr, nullptr, "Endless measurement"),
        selection("resp_comp", tags::rspCompMode, nullptr, nullptr, respCompOptions, "Respiratory compensation"),
        // Reconstruction and adjustments.
        toggle("phase_stab", tags::phaseStab, nullptr, nullptr, "Phase stabilisation"),
        toggle("2d_interp", tags::interpolation2D, nullptr, nullptr, "2D interpolation"),
        selection("recon_mode", tags::reconMode, nullptr, nullptr, reconModeOptions, "Reconstruction"),
        toggle("multiple_series", tags::multipleSeries, nullptr, nullptr, "Multiple series"),
        toggle("magn_images", tags::magnitudeImages, nullptr, nullptr, "Magnitude images"),
        toggle("phase_images", tags::phaseImages, nullptr, nullptr, "Phase images"),
        toggle("rephased_image", tags::rephasedImage, nullptr, nullptr, "Rephased image"),
        selection("shim_mode", tags::adjShim, nullptr, nullptr, shimOptions, "Shim mode"),
        coilElements(),
        selection("simult_excit", tags::simultaneousExcitation, nullptr, nullptr, simultaneousOptions,
                  "Simultaneous excitation"),
        // Phase-contrast flow encoding.
        number("pcangio_vel", K::Long, tags::velocity, nullptr, nullptr, "Velocity encoding", "cm/s"),
        number("velocities", K::Long, tags::noOfVelocities, nullptr, nullptr, "Velocity encodings", ""),
        selection("pcangio_dir", tags::flowDir, nullptr, nullptr, flowDirectionOptions, "Flow direction"),
        identitySelection("flow_sensitivity", tags::flowSensitivity, "Flow sensitivity"),
        identitySelection("pcangio_mode", tags::pcFlowMode, "Flow mode"),
        text("time", "Measurement time"),
        // Parallel acquisition.
        selection("pat", tags::patMode, nullptr, nullptr, patOptions, "PAT mode"),
        selection("pat_ref_scan", tags::refScanMode, nullptr, nullptr, refScanOptions, "Reference scan mode"),
        number("pat_acc_pe", K::Long, tags::accelFactorPE, nullptr, nullptr, "Acceleration PE", ""),
        number("pat_acc_3d", K::Long, tags::accelFactor3D, nullptr, nullptr, "Acceleration 3D", ""),
        referenceLines("pat_lines_pe", tags::refLinesPE, "Reference lines PE"),
        referenceLines("pat_lines_3d", tags::refLines3D, "Reference lines 3D"),
    };
}

#undef LONG_FIELD
#undef DOUBLE_FIELD
#undef BOOL_FIELD

// Returns a pointer into the option table itself, so it stays valid after the call. The first
// match wins, and a row without a table has a count of 0, so its null options pointer is never
// followed.
template <class Match> const OptionName* findOption(const ParameterBinding& binding, Match match)
{
    for (std::size_t i = 0; i < binding.optionCount; ++i)
        if (match(binding.options[i]))
            return &binding.options[i];
    return nullptr;
}

} // namespace

double ParameterBinding::read(const MrProt& prot, const SeqLim& limits, long index) const
{
    // An own accessor takes precedence even if the row also names a limit tag, as with "inv" and
    // "turbo".
    if (get)
        return get(prot, limits, index);
    // A row without a limit tag must not reach the lookup with a null pointer. The result 0.0 then
    // means that there is nothing to read and cannot be told from a stored 0.
    const ProtocolBinding* field = limitTag ? ::findBinding(limitTag) : nullptr;
    return field ? field->get(prot, index, limits) : 0.0;
}

void ParameterBinding::writeOnly(MrProt& prot, const SeqLim& limits, long index, double value) const
{
    // Getter and setter are chosen independently: "matrix" reads through the protocol's binding
    // but writes through its own setter. A row with neither a setter nor a binding ignores the
    // write without a report.
    if (set) {
        set(prot, limits, index, value);
    } else if (const ProtocolBinding* field = limitTag ? ::findBinding(limitTag) : nullptr) {
        // The protocol's binding takes the limits last, whereas the row's own setter takes them
        // second.
        field->set(prot, index, value, limits);
    }
}

void ParameterBinding::write(MrProt& prot, const SeqLim& limits, long index, double value) const
{
    // The order matters: the dependent values are brought into line with the new value, so it must
    // be in the protocol first.
    writeOnly(prot, limits, index, value);
    // The dependencies are looked up under the limit tag where there is one, so a change to
    // "sg.size" is handled as a change to the slices. Rows without one pass their dialog tag, for
    // example "ph_res".
    keepDependentValues(prot, limits, limitTag ? limitTag : tag);
}

bool ParameterBinding::valueOf(unsigned id, long& value) const
{
    const OptionName* option = optionById(id);
    // The output is written even when the answer is false, so the caller must check the result
    // before using it. For "dim", id 67 gives DIM_2 and true; id 99 gives 99 and false. Without a
    // table each id is accepted as the number itself.
    value = option ? option->value : static_cast<long>(id);
    return option || !hasOptionNames();
}

bool ParameterBinding::idOf(long value, unsigned& id) const
{
    const OptionName* option = optionByValue(value);
    id = option ? option->id : static_cast<unsigned>(value);
    // Without a table a number is its own id, but a negative one has no unsigned counterpart: -1
    // would turn into a huge id, so the answer is false.
    return option || (!hasOptionNames() && value >= 0);
}

const OptionName* ParameterBinding::optionById(unsigned id) const
{
    return findOption(*this, [id](const OptionName& o) { return o.id == id; });
}
const OptionName* ParameterBinding::optionByValue(long value) const
{
    // Searches by protocol number, so for the combined selections the value must already be
    // shifted or packed, as their getters deliver it.
    return findOption(*this, [value](const OptionName& o) { return o.value == value; });
}
const OptionName* ParameterBinding::optionByName(const std::string& name) const
{
    // The whole name has to match, including upper and lower case: "2D" is found and "2d" is not.
    // Each table row needs a name that is not null, as the comparison reads it.
    return findOption(*this, [&name](const OptionName& o) { return name == o.name; });
}

const std::vector<ParameterBinding>& parameterBindings()
{
    // Built on the first call and then kept until the program ends. The list does not change
    // afterwards, so pointers and references to its rows can be held on to.
    static const std::vector<ParameterBinding> bindings = makeBindings();
    return bindings;
}

const ParameterBinding* findParameterBinding(const std::string& tag)
{
    // A linear search that compares the full tag with case. It returns null for an unknown tag, so
    // the caller has to test the pointer before using it.
    for (const ParameterBinding& binding : parameterBindings())
        if (tag == binding.tag)
            return &binding;
    return nullptr;
}
