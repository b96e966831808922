/*
 * Connects tags to places in the protocol: each binding holds a getter and a setter that carry the
 * value as a double, so an editor can handle fields without knowing their types. Small templates
 * make the plain bindings from a group and a member pointer, while values that are derived, shared
 * or stored in another form have their own lambdas in makeBindings. The table is built once and
 * findBinding indexes it by tag on first use. A derived setter uses other fields as they stand, so
 * base resolution goes before bandwidth and images per slab before partition thickness.
 */
#include "platform/protocol/ProtocolBinding.h"

#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace {

using Prot = MrProt;
using Lim = SeqLim;

double fromSwitch(bool on)
{
    return on ? SEQ::SWITCH_ON : SEQ::SWITCH_OFF;
}
bool toSwitch(double option)
{
    // Options arrive as enum numbers, on being 2 and off 1, not as 1 and 0. Whatever is not on, 0
    // and 1 included, gives false.
    return static_cast<long>(option) == SEQ::SWITCH_ON;
}
long toLong(double value)
{
    // Rounds to the nearest integer, halves away from zero, so 2.9999999 from earlier arithmetic
    // becomes 3 and not 2 as a cast would give.
    return std::lround(value);
}

std::size_t slot(long index)
{
    // An index outside the array is moved to its nearest end: -1 uses entry 0 and 20 uses entry
    // 15. The clamp runs on long, before the conversion to size_t could turn -1 into a huge
    // number.
    return static_cast<std::size_t>(std::clamp(index, 0L, static_cast<long>(protocolArraySize - 1)));
}

// Multiple series is stored inverted: the option "on" reads 0.
constexpr long multipleSeriesStoredOn = 0;
constexpr long multipleSeriesStoredOff = 1;

// The groups of the protocol, for the field bindings below; Whole is the protocol itself.
struct Whole
{
    // Returning the protocol itself lets members held directly in MrProt, such as contrasts, use
    // the same templates as grouped ones.
    static Prot& of(Prot& p) { return p; }
    static const Prot& of(const Prot& p) { return p; }
};
// This struct and those after it serve as template arguments: of() selects the group, in a const
// form for getters and a plain one for setters.
struct KSpace
{
    static MrKSpace& of(Prot& p) { return p.kSpace(); }
    static const MrKSpace& of(const Prot& p) { return p.kSpace(); }
};
struct FastImaging
{
    static MrFastImaging& of(Prot& p) { return p.fastImaging(); }
    static const MrFastImaging& of(const Prot& p) { return p.fastImaging(); }
};
struct TxSpec
{
    static MrTxSpec& of(Prot& p) { return p.txSpec(); }
    static const MrTxSpec& of(const Prot& p) { return p.txSpec(); }
};
struct GradSpec
{
    static MrGradSpec& of(Prot& p) { return p.gradSpec(); }
    static const MrGradSpec& of(const Prot& p) { return p.gradSpec(); }
};
struct SliceGroup
{
    static MrProtSliceGroup& of(Prot& p) { return p.sliceGroup(); }
    static const MrProtSliceGroup& of(const Prot& p) { return p.sliceGroup(); }
};
struct SliceSeries
{
    static MrSliceSeries& of(Prot& p) { return p.sliceSeries(); }
    static const MrSliceSeries& of(const Prot& p) { return p.sliceSeries(); }
};
struct Preparations
{
    static MrPreparations& of(Prot& p) { return p.preparations(); }
    static const MrPreparations& of(const Prot& p) { return p.preparations(); }
};
struct Physiology
{
    static MrPhysiology& of(Prot& p) { return p.physiology(); }
    static const MrPhysiology& of(const Prot& p) { return p.physiology(); }
};
struct Recon
{
    static MrRecon& of(Prot& p) { return p.recon(); }
    static const MrRecon& of(const Prot& p) { return p.recon(); }
};
struct Pat
{
    static MrPat& of(Prot& p) { return p.pat(); }
    static const MrPat& of(const Prot& p) { return p.pat(); }
};
struct Flow
{
    static MrFlow& of(Prot& p) { return p.flow(); }
    static const MrFlow& of(const Prot& p) { return p.flow(); }
};

// A long, double or switch field of a group.
template <class Group, auto member> ProtocolBinding longField(const char* tag)
{
    // The entries are the tag, whether the index counts, the getter and the setter. Index and
    // limits belong to the common signature and go unused here. Group and member are template
    // arguments, so the lambdas need no capture.
    return {tag, false, [](const Prot& p, long, const Lim&) { return static_cast<double>(Group::of(p).*member); },
            [](Prot& p, long, double v, const Lim&) { Group::of(p).*member = toLong(v); }};
}

template <class Group, auto member> ProtocolBinding doubleField(const char* tag)
{
    return {tag, false, [](const Prot& p, long, const Lim&) { return Group::of(p).*member; },
            [](Prot& p, long, double v, const Lim&) { Group::of(p).*member = v; }};
}

template <class Group, auto member> ProtocolBinding switchField(const char* tag)
{
    // Here the stored bool meets the option number: true reads as 2, and writing 1 stores false.
    return {tag, false, [](const Prot& p, long, const Lim&) { return fromSwitch(Group::of(p).*member); },
            [](Prot& p, long, double v, const Lim&) { Group::of(p).*member = toSwitch(v); }};
}

// A time array (te, tr, ...), by its accessor.
template <ProtocolLongs& (MrProt::*array)(), const ProtocolLongs& (MrProt::*constArray)() const>
ProtocolBinding timeArray(const char* tag)
{
    // The flag is true because the index picks the entry. The accessor is passed twice, as in
    // timeArray<&MrProt::te, &MrProt::te>, since it has a plain and a const overload; the type of
    // each template parameter picks the right one.
    return {tag, true,
            [](const Prot& p, long i, const Lim&) { return static_cast<double>((p.*constArray)()[slot(i)]); },
            [](Prot& p, long i, double v, const Lim&) { (p.*array)()[slot(i)] = toLong(v); }};
}

std::vector<ProtocolBinding> makeBindings()
{
    // For findBinding the order matters only if a tag occurs twice, as the earlier entry is then
    // taken. The velocity and flow direction tags reach just the first of the four encodings.
    return {
        timeArray<&MrProt::te, &MrProt::te>(tags::te),
        timeArray<&MrProt::tr, &MrProt::tr>(tags::tr),
        timeArray<&MrProt::ti, &MrProt::ti>(tags::ti),
        timeArray<&MrProt::td, &MrProt::td>(tags::td),
        timeArray<&MrProt::flowCompensation, &MrProt::flowCompensation>(tags::flowComp),
        // The bandwidth is the dwell time seen per pixel.
        {tags::bandwidth, true,
         [](const Prot& p, long i, const Lim& lim) {
             // Only the dwell time is stored, so the bandwidth read here moves with the base
             // resolution: 15000 ns with factor 2 is 260.4 Hz at 128 columns and 130.2 Hz at 256.
             return bandwidthFor(p.rxSpec().dwellTime_ns[slot(i)], p.kSpace().baseResolution, lim.getReadoutOSFactor());
         },
         [](Prot& p, long i, double v, const Lim& lim) {
             // The dwell time is rounded to 100 ns and kept within its limits, so a value can read
             // back changed: 260 Hz at 128 columns and factor 2 is 15024 ns, stored as 15000 and
             // read as 260.4 Hz. A later change of base resolution leaves the dwell time as it is.
             p.rxSpec().dwellTime_ns[slot(i)] = dwellTimeFor(v, p.kSpace().baseResolution, lim.getReadoutOSFactor());
         }},

        longField<KSpace, &MrKSpace::baseResolution>(tags::baseResolution),
        longField<KSpace, &MrKSpace::phaseEncodingLines>(tags::peLines),
        longField<KSpace, &MrKSpace::partitions>(tags::partitions),
        longField<KSpace, &MrKSpace::imagesPerSlab>(tags::imagesPerSlab),
        longField<KSpace, &MrKSpace::dimension>(tags::dimension),
        doubleField<KSpace, &MrKSpace::phaseOversampling>(tags::phaseOversampling),
        doubleField<KSpace, &MrKSpace::sliceOversampling>(tags::sliceOversampling),
        longField<KSpace, &MrKSpace::phasePartialFourier>(tags::phasePF),
        longField<KSpace, &MrKSpace::slicePartialFourier>(tags::slicePF),
        switchField<KSpace, &MrKSpace::asymmetricEcho>(tags::asymmetricEcho),
        switchField<KSpace, &MrKSpace::ellipticalScanning>(tags::elliptical),
        longField<KSpace, &MrKSpace::averagingMode>(tags::averagingMode),
        longField<KSpace, &MrKSpace::multiSliceMode>(tags::multiSliceMode),
        switchField<KSpace, &MrKSpace::dravik>(tags::dravik),
        longField<KSpace, &MrKSpace::reorderingMode>(tags::reorderingMode),
        longField<FastImaging, &MrFastImaging::segments>(tags::segments),
        switchField<FastImaging, &MrFastImaging::rfSpoiling>(tags::rfSpoiling),
        longField<Whole, &MrProt::contrasts>(tags::contrasts),

        longField<SliceSeries, &MrSliceSeries::slices>(tags::slices),
        longField<SliceSeries, &MrSliceSeries::concatenations>(tags::concatenations),
        longField<SliceSeries, &MrSliceSeries::seriesMode>(tags::seriesMode),
        doubleField<SliceGroup, &MrProtSliceGroup::thickness>(tags::sliceThickness),
        doubleField<SliceGroup, &MrProtSliceGroup::thickness>(tags::slabThickness),
        // The partition thickness is the slab's share of one image.
        {tags::partitionThickness, false, [](const Prot& p, long, const Lim&) { return partitionThickness(p); },
         [](Prot& p, long, double v, const Lim&) {
             // The slab's thickness is what is stored: 2 mm with 32 images gives 64 mm. The slice
             // and slab thickness tags write the same field, so the last write of the three holds.
             // Counting at least 1 image keeps a count of 0 from making the thickness 0.
             p.sliceGroup().thickness = v * static_cast<double>(std::max(1L, p.kSpace().imagesPerSlab));
         }},
        doubleField<SliceGroup, &MrProtSliceGroup::distanceFactor>(tags::distanceFactor),
        doubleField<SliceGroup, &MrProtSliceGroup::readoutFOV>(tags::readoutFOV),
        doubleField<SliceGroup, &MrProtSliceGroup::phaseFOV>(tags::phaseFOV),

        doubleField<TxSpec, &MrTxSpec::flipAngle>(tags::flipAngle),
        longField<TxSpec, &MrTxSpec::rfPulseType>(tags::rfPulseType),
        longField<TxSpec, &MrTxSpec::excitation>(tags::excitationPulse),
        longField<GradSpec, &MrGradSpec::mode>(tags::gradientMode),
        longField<Whole, &MrProt::measPause>(tags::measPause),
        switchField<Whole, &MrProt::intro>(tags::intro),

        longField<Preparations, &MrPreparations::fatSuppression>(tags::fatSuppression),
        longField<Preparations, &MrPreparations::waterSuppression>(tags::waterSuppression),
        longField<Preparations, &MrPreparations::fatSatMode>(tags::fatSatMode),
        switchField<Preparations, &MrPreparations::mtc>(tags::mtc),
        longField<Preparations, &MrPreparations::inversion>(tags::inversion),
        longField<Preparations, &MrPreparations::saturationRecovery>(tags::saturationRecovery),
        switchField<Preparations, &MrPreparations::darkBlood>(tags::darkBlood),
        longField<Preparations, &MrPreparations::tagging>(tags::tagging),
        doubleField<Preparations, &MrPreparations::gridTagDistance>(tags::gridTagDistance),
        doubleField<Preparations, &MrPreparations::lineTagDistance>(tags::lineTagDistance),
        longField<Preparations, &MrPreparations::rsats>(tags::rsats),
        // Mode and thickness of the regional bands apply to every band.
        {tags::rsatMode, false,
         [](const Prot& p, long, const Lim&) {
             // Band 0 stands for the others, which holds as long as the bands are set through this
             // binding and not singly.
             return static_cast<double>(p.preparations().rsat[0].quick ? SEQ::RSAT_QUICK : SEQ::RSAT_REG);
         },
         [](Prot& p, long, double v, const Lim&) {
             // Writes the eight bands, not just the first rsats, so a band switched on later
             // already has the chosen mode. A value other than quick gives regular.
             for (MrRSat& band : p.preparations().rsat) {
                 band.quick = toLong(v) == SEQ::RSAT_QUICK;
             }
         }},
        {tags::rsatThickness, false, [](const Prot& p, long, const Lim&) { return p.preparations().rsat[0].thickness; },
         [](Prot& p, long, double v, const Lim&) {
             for (MrRSat& band : p.preparations().rsat) {
                 band.thickness = v;
             }
         }},
        longField<Preparations, &MrPreparations::tsats>(tags::tsats),
        doubleField<Preparations, &MrPreparations::tsatThickness>(tags::tsatThickness),
        doubleField<Preparations, &MrPreparations::tsatGapToSlice>(tags::tsatGap),
        longField<Preparations, &MrPreparations::psatMode>(tags::psatMode),
        doubleField<Preparations, &MrPreparations::psatThickness>(tags::psatThickness),
        doubleField<Preparations, &MrPreparations::psatGapToSlice>(tags::psatGap),

        longField<Whole, &MrProt::averages>(tags::averages),
        longField<Whole, &MrProt::repetitions>(tags::repetitions),
        longField<Whole, &MrProt::repetitionsDelayTime>(tags::repetitionsDelay),
        switchField<Whole, &MrProt::endlessMeasurement>(tags::endless),
        longField<Physiology, &MrPhysiology::phases>(tags::phases),
        switchField<Physiology, &MrPhysiology::cardiacScanWindow>(tags::cardiacScanWindow),
        longField<Physiology, &MrPhysiology::rspCompMode>(tags::rspCompMode),
        {tags::arrhythmia, false,
         [](const Prot& p, long, const Lim&) {
             // The setting belongs to the signal now in signal1: with signal 4 it comes from
             // signals[1], and with no signal it reads as zero.
             return static_cast<double>(p.physiology().signal(p.physiology().signal1).arrhythmiaDetection);
         },
         [](Prot& p, long, double v, const Lim&) {
             // Choose the signal before this setting: without one the write lands in the scratch
             // entry of MrPhysiology::signal and is lost.
             p.physiology().signal(p.physiology().signal1).arrhythmiaDetection = toLong(v);
         }},
        longField<Recon, &MrRecon::retroGatedImages>(tags::retroGatedImages),

        longField<Recon, &MrRecon::mode>(tags::reconMode),
        switchField<Recon, &MrRecon::interpolation2D>(tags::interpolation2D),
        switchField<Whole, &MrProt::phaseStabilisation>(tags::phaseStab),
        {tags::multipleSeries, false,
         [](const Prot& p, long, const Lim&) { return fromSwitch(p.recon().multipleSeries == multipleSeriesStoredOn); },
         [](Prot& p, long, double v, const Lim&) {
             // Stores 0 for on and 1 for off. The getter tests for 0, so any other stored number
             // reads as off.
             p.recon().multipleSeries = toSwitch(v) ? multipleSeriesStoredOn : multipleSeriesStoredOff;
         }},
        longField<Whole, &MrProt::adjShim>(tags::adjShim),
        switchField<Recon, &MrRecon::magnitudeImages>(tags::magnitudeImages),
        switchField<Recon, &MrRecon::phaseImages>(tags::phaseImages),
        switchField<Recon, &MrRecon::rephasedImage>(tags::rephasedImage),

        longField<Pat, &MrPat::mode>(tags::patMode),
        longField<Pat, &MrPat::refScanMode>(tags::refScanMode),
        longField<Pat, &MrPat::accelFactorPE>(tags::accelFactorPE),
        longField<Pat, &MrPat::accelFactor3D>(tags::accelFactor3D),
        longField<Pat, &MrPat::refLinesPE>(tags::refLinesPE),
        longField<Pat, &MrPat::refLines3D>(tags::refLines3D),

        longField<Whole, &MrProt::simultaneousExcitation>(tags::simultaneousExcitation),
        {tags::velocity, false, [](const Prot& p, long, const Lim&) { return p.flow().venc[0]; },
         [](Prot& p, long, double v, const Lim&) { p.flow().venc[0] = v; }},
        longField<Flow, &MrFlow::count>(tags::noOfVelocities),
        {tags::flowDir, false,
         [](const Prot& p, long, const Lim&) { return static_cast<double>(p.flow().direction[0]); },
         [](Prot& p, long, double v, const Lim&) { p.flow().direction[0] = toLong(v); }},
        longField<Flow, &MrFlow::sensitivity>(tags::flowSensitivity),
        longField<Flow, &MrFlow::pcAngioFlowMode>(tags::pcFlowMode),
    };
}

} // namespace

const std::vector<ProtocolBinding>& protocolBindings()
{
    // Built on the first call, once even if several threads arrive together, and const from then
    // on. Its entries therefore keep their addresses, which findBinding relies on when it hands
    // out pointers to them.
    static const std::vector<ProtocolBinding> bindings = makeBindings();
    return bindings;
}

// Gives nullptr for an unknown tag, which the caller has to test. The pointer refers to the shared
// table and must not be deleted.
const ProtocolBinding* findBinding(const std::string& tag)
{
    // The editor reads and writes fields by tag thousands of times an edit: the table is indexed once, the first
    // binding of a tag kept.
    static const std::unordered_map<std::string_view, const ProtocolBinding*> byTag = [] {
        // The keys are views without text of their own; they rely on the tags of the static table,
        // which outlives this index.
        std::unordered_map<std::string_view, const ProtocolBinding*> index;
        // The loop variable must be a reference, as the address of a copy would dangle after the
        // loop. emplace leaves an existing key alone, which is how the first binding of a tag
        // wins.
        for (const ProtocolBinding& binding : protocolBindings())
            index.emplace(binding.tag, &binding);
        return index;
    }();
    const auto found = byTag.find(tag);
    return found == byTag.end() ? nullptr : found->second;
}
