/*
 * Supplies the behaviour behind the protocol value: neutral starting values, the walk that names
 * its fields, equality, and the lookup of physiological signals and coil names. The template
 * visitGroups holds the one list of names and their order, and both visitFields overloads forward
 * to it. Equality runs the same walk with Digest, which turns the visited fields into text, and
 * compares the two texts. A member added to a group but not to visitGroups is therefore neither
 * carried by a visitor nor seen by operator==.
 */
#include "platform/protocol/MrProt.h"

#include "platform/protocol/KSpaceRules.h"

#include <cmath>
#include <cstdio>

namespace {

// Neutral times and dwell: a plain gradient echo (TE 10 ms, TR 100 ms) read out at 260 Hz per pixel with 128 columns.
constexpr long neutralTE_us = 10000;
constexpr long neutralTR_us = 100000;
constexpr long neutralTI_us = 300000;
// Follows from 1e9 / (260 Hz x 128 columns x 2) = 15024 ns, put on the 100 ns raster as 15000 ns.
// The factor 2 is the readout oversampling.
constexpr long neutralDwell_ns = 15000;

// The index counts from 0 and is written without padding: prefix "preparations.rsat", index 3 and
// name "thickness" give "preparations.rsat.3.thickness".
std::string indexed(const std::string& prefix, std::size_t index, const char* name)
{
    return prefix + "." + std::to_string(index) + "." + name;
}

// One walk for both visitor kinds: P is MrProt or const MrProt, V the matching visitor.
template <class P, class V> void visitGroups(P& p, V& v)
{
    v.field("te", p.te().data(), p.te().size());
    v.field("tr", p.tr().data(), p.tr().size());
    v.field("ti", p.ti().data(), p.ti().size());
    v.field("td", p.td().data(), p.td().size());
    v.field("flowCompensation", p.flowCompensation().data(), p.flowCompensation().size());
    v.field("contrasts", p.contrasts);
    v.field("averages", p.averages);
    v.field("repetitions", p.repetitions);
    v.field("repetitionsDelayTime", p.repetitionsDelayTime);
    v.field("measPause", p.measPause);
    v.field("endlessMeasurement", p.endlessMeasurement);
    v.field("intro", p.intro);
    v.field("phaseStabilisation", p.phaseStabilisation);
    v.field("adjShim", p.adjShim);
    v.field("simultaneousExcitation", p.simultaneousExcitation);
    v.field("simultaneousExcitationMode", p.simultaneousExcitationMode);
    v.field("softwareVersion", p.softwareVersion);
    v.field("sequenceField", p.sequenceField);

    // auto& takes over the constness of p, so one body serves both kinds of visitor. Plain auto
    // would copy the group, and values set by a visitor would end up in the copy.
    auto& k = p.kSpace();
    v.field("kSpace.baseResolution", k.baseResolution);
    v.field("kSpace.phaseEncodingLines", k.phaseEncodingLines);
    v.field("kSpace.partitions", k.partitions);
    v.field("kSpace.imagesPerSlab", k.imagesPerSlab);
    v.field("kSpace.dimension", k.dimension);
    v.field("kSpace.phaseResolution", k.phaseResolution);
    v.field("kSpace.sliceResolution", k.sliceResolution);
    v.field("kSpace.phaseOversampling", k.phaseOversampling);
    v.field("kSpace.sliceOversampling", k.sliceOversampling);
    v.field("kSpace.phasePartialFourier", k.phasePartialFourier);
    v.field("kSpace.slicePartialFourier", k.slicePartialFourier);
    v.field("kSpace.ellipticalScanning", k.ellipticalScanning);
    v.field("kSpace.asymmetricEcho", k.asymmetricEcho);
    v.field("kSpace.averagingMode", k.averagingMode);
    v.field("kSpace.multiSliceMode", k.multiSliceMode);
    v.field("kSpace.readoutOversampling", k.readoutOversampling);
    v.field("kSpace.dravik", k.dravik);
    v.field("kSpace.reorderingMode", k.reorderingMode);

    v.field("fastImaging.segments", p.fastImaging().segments);
    v.field("fastImaging.turboFactor", p.fastImaging().turboFactor);
    v.field("fastImaging.rfSpoiling", p.fastImaging().rfSpoiling);

    auto& tx = p.txSpec();
    v.field("txSpec.flipAngle", tx.flipAngle);
    v.field("txSpec.rfPulseType", tx.rfPulseType);
    v.field("txSpec.excitation", tx.excitation);
    v.field("txSpec.nucleus", tx.nucleus);
    v.field("txSpec.tonePulseType", tx.tonePulseType);
    v.field("txSpec.tonePulseFlag", tx.tonePulseFlag);
    v.field("txSpec.amplitude_V", tx.amplitude_V);

    v.field("rxSpec.dwellTime_ns", p.rxSpec().dwellTime_ns.data(), p.rxSpec().dwellTime_ns.size());
    v.field("gradSpec.mode", p.gradSpec().mode);
    v.field("gradSpec.gswdMinRiseTime", p.gradSpec().gswdMinRiseTime);

    auto& g = p.sliceGroup();
    v.field("sliceGroup.position", g.position.data(), g.position.size());
    v.field("sliceGroup.normal", g.normal.data(), g.normal.size());
    v.field("sliceGroup.inPlaneRotation", g.inPlaneRotation);
    v.field("sliceGroup.thickness", g.thickness);
    v.field("sliceGroup.distanceFactor", g.distanceFactor);
    v.field("sliceGroup.readoutFOV", g.readoutFOV);
    v.field("sliceGroup.phaseFOV", g.phaseFOV);

    auto& s = p.sliceSeries();
    v.field("sliceSeries.slices", s.slices);
    v.field("sliceSeries.concatenations", s.concatenations);
    v.field("sliceSeries.seriesMode", s.seriesMode);
    v.field("sliceSeries.groups", s.groups);

    auto& pr = p.preparations();
    v.field("preparations.fatSuppression", pr.fatSuppression);
    v.field("preparations.waterSuppression", pr.waterSuppression);
    v.field("preparations.fatSatMode", pr.fatSatMode);
    v.field("preparations.waterExcitationOffset_Hz", pr.waterExcitationOffset_Hz);
    v.field("preparations.inversion", pr.inversion);
    v.field("preparations.saturationRecovery", pr.saturationRecovery);
    v.field("preparations.darkBlood", pr.darkBlood);
    v.field("preparations.mtc", pr.mtc);
    v.field("preparations.tagging", pr.tagging);
    v.field("preparations.gridTagDistance", pr.gridTagDistance);
    v.field("preparations.lineTagDistance", pr.lineTagDistance);
    v.field("preparations.rsats", pr.rsats);
    // The eight bands are visited whatever rsats says, so the set of names does not depend on the
    // protocol and settings in unused bands survive a round trip. They count in equality too: two
    // protocols with rsats = 0 differ if the thickness of band 5 differs.
    for (std::size_t i = 0; i < pr.rsat.size(); ++i) {
        auto& band = pr.rsat[i];
        v.field(indexed("preparations.rsat", i, "thickness"), band.thickness);
        v.field(indexed("preparations.rsat", i, "position"), band.position.data(), band.position.size());
        v.field(indexed("preparations.rsat", i, "normal"), band.normal.data(), band.normal.size());
        v.field(indexed("preparations.rsat", i, "quick"), band.quick);
    }
    v.field("preparations.tsats", pr.tsats);
    v.field("preparations.tsatThickness", pr.tsatThickness);
    v.field("preparations.tsatGapToSlice", pr.tsatGapToSlice);
    v.field("preparations.psatMode", pr.psatMode);
    v.field("preparations.psatThickness", pr.psatThickness);
    v.field("preparations.psatGapToSlice", pr.psatGapToSlice);

    auto& ph = p.physiology();
    v.field("physiology.signal1", ph.signal1);
    v.field("physiology.method1", ph.method1);
    v.field("physiology.signal2", ph.signal2);
    v.field("physiology.method2", ph.method2);
    v.field("physiology.phases", ph.phases);
    v.field("physiology.rspCompMode", ph.rspCompMode);
    v.field("physiology.breathHold", ph.breathHold);
    v.field("physiology.cardiacScanWindow", ph.cardiacScanWindow);
    v.field("physiology.captureCycle", ph.captureCycle);
    // The index is the one from indexOf, not the signal code: "physiology.signals.1" belongs to
    // signal 4. The four sets are visited even when signal1 and signal2 select none of them.
    for (std::size_t i = 0; i < ph.signals.size(); ++i) {
        auto& signal = ph.signals[i];
        v.field(indexed("physiology.signals", i, "rrInterval_ms"), signal.rrInterval_ms);
        v.field(indexed("physiology.signals", i, "acquisitionWindow_ms"), signal.acquisitionWindow_ms);
        v.field(indexed("physiology.signals", i, "triggerDelay_us"), signal.triggerDelay_us);
        v.field(indexed("physiology.signals", i, "triggerPulses"), signal.triggerPulses);
        v.field(indexed("physiology.signals", i, "triggerWindow"), signal.triggerWindow);
        v.field(indexed("physiology.signals", i, "arrhythmiaDetection"), signal.arrhythmiaDetection);
    }

    // Entries are walked by position, unused ones included, so the same coils in another order
    // compare as different.
    auto& coils = p.coilSelect().elements;
    for (std::size_t i = 0; i < coils.size(); ++i) {
        v.field(indexed("coilSelect.elements", i, "id"), coils[i].id);
        v.field(indexed("coilSelect.elements", i, "selected"), coils[i].selected);
        v.field(indexed("coilSelect.elements", i, "rxChannel"), coils[i].rxChannel);
    }

    auto& pat = p.pat();
    v.field("pat.mode", pat.mode);
    v.field("pat.accelFactorPE", pat.accelFactorPE);
    v.field("pat.accelFactor3D", pat.accelFactor3D);
    v.field("pat.refLinesPE", pat.refLinesPE);
    v.field("pat.refLines3D", pat.refLines3D);
    v.field("pat.refScanMode", pat.refScanMode);
    v.field("pat.veldaFilter", pat.veldaFilter);
    v.field("pat.veldaNormalize", pat.veldaNormalize);
    v.field("pat.veldaFlag", pat.veldaFlag);

    auto& r = p.recon();
    v.field("recon.mode", r.mode);
    v.field("recon.interpolation2D", r.interpolation2D);
    v.field("recon.phaseCorrection", r.phaseCorrection);
    v.field("recon.magnitudeImages", r.magnitudeImages);
    v.field("recon.phaseImages", r.phaseImages);
    v.field("recon.rephasedImage", r.rephasedImage);
    v.field("recon.retroGatedImages", r.retroGatedImages);
    v.field("recon.multipleSeries", r.multipleSeries);

    auto& f = p.flow();
    v.field("flow.count", f.count);
    v.field("flow.venc", f.venc.data(), f.venc.size());
    v.field("flow.direction", f.direction.data(), f.direction.size());
    v.field("flow.pcAngioFlowMode", f.pcAngioFlowMode);
    v.field("flow.sensitivity", f.sensitivity);

    v.field("specialCard.longs", p.specialCard().longs.data(), p.specialCard().longs.size());
    v.field("specialCard.doubles", p.specialCard().doubles.data(), p.specialCard().doubles.size());
}

// Every field as exact text, in visiting order: two protocols are equal when these agree.
class Digest : public ConstFieldVisitor
{
public:
    // Grows by one "name=value" line per visited field and is not cleared in between, so each
    // protocol needs a fresh Digest.
    std::string text;

    void field(const std::string& name, const long& value) override { add(name, std::to_string(value)); }
    void field(const std::string& name, const double& value) override { add(name, exact(value)); }
    void field(const std::string& name, const bool& value) override { add(name, value ? "1" : "0"); }
    void field(const std::string& name, const std::string& value) override { add(name, value); }
    void field(const std::string& name, const long* values, std::size_t count) override
    {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            // The comma after each value keeps neighbours apart: {1, 23} gives "1,23," and {12, 3}
            // gives "12,3,", which would both read 123 without it.
            joined += std::to_string(values[i]) + ",";
        }
        add(name, joined);
    }
    void field(const std::string& name, const double* values, std::size_t count) override
    {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            joined += exact(values[i]) + ",";
        }
        add(name, joined);
    }

private:
    void add(const std::string& name, const std::string& value)
    {
        text += name;
        text += '=';
        text += value;
        text += '\n';
    }
    // Hexadecimal floating point without a precision shows a double exactly, so values that differ
    // only in the last bit give different text, where "%f" would round both to six decimals. As
    // texts are compared, 0.0 and -0.0 count as different.
    static std::string exact(double value)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%a", value);
        return buffer;
    }
};

// What a signal without settings (none, or an unknown one) reads.
const MrPhysioSignal noSignal{0, 0, 0, 0, 0, 0};

// The position in this table is the index into MrPhysiology::signals and the number in the visited
// names. Reordering it would attach stored settings to another signal.
constexpr long physioSignals[physioSignalCount] = {SEQ::SIGNAL_EKG, SEQ::SIGNAL_PULSE, SEQ::SIGNAL_EXT,
                                                   SEQ::SIGNAL_RESPIRATION};

} // namespace

long MrKSpace::partitionsToMeasureWithPFF() const
{
    long result = 0;
    // With one segment there is no rounding to a multiple: 64 partitions at code 4 (6/8) give 48.
    // The status is not passed on, and result is written in the failure case too;
    // partitionsToMeasure is the variant that reports the minimum.
    countToMeasure(partitions, slicePartialFourier, 1, status::tooFewPartitions, result);
    return result;
}

// Compares whole codes, not bits, so a combination of two signals such as 2 + 4 = 6 matches no
// entry and gives -1.
int MrPhysiology::indexOf(long physioSignal)
{
    for (int i = 0; i < physioSignalCount; ++i) {
        if (physioSignals[i] == physioSignal) {
            return i;
        }
    }
    return -1;
}

MrPhysioSignal& MrPhysiology::signal(long physioSignal)
{
    const int index = indexOf(physioSignal);
    if (index < 0) {
        // One scratch entry is shared by every protocol and set back to zeros on each such call,
        // which is why a write to an unknown signal is not seen by the next read. Do not keep the
        // reference when the signal may be none.
        static MrPhysioSignal scratch;
        scratch = noSignal;
        return scratch;
    }
    return signals[static_cast<std::size_t>(index)];
}

const MrPhysioSignal& MrPhysiology::signal(long physioSignal) const
{
    const int index = indexOf(physioSignal);
    // Both arms are const lvalues of one type, so the conditional yields a reference to the entry
    // itself and no temporary is made.
    return index < 0 ? noSignal : signals[static_cast<std::size_t>(index)];
}

std::string MrCoilElement::coilName() const
{
    // Without a ':' find gives npos and substr takes the whole string: "Body:A1" gives "Body",
    // "Body" stays "Body" and an empty id gives an empty name.
    return id.substr(0, id.find(':'));
}

MrProt::MrProt()
{
    // The member initialisers zero these arrays; the fills then put the neutral value in every
    // entry, so later contrasts start with the same times as the first. td and venc get no fill
    // and stay 0.
    m_te.fill(neutralTE_us);
    m_tr.fill(neutralTR_us);
    m_ti.fill(neutralTI_us);
    m_flowCompensation.fill(SEQ::FLOW_COMPENSATION_NO);
    m_rxSpec.dwellTime_ns.fill(neutralDwell_ns);
    m_flow.direction.fill(SEQ::FLOW_DIR_NONE);
}

void MrProt::visitFields(FieldVisitor& visitor)
{
    visitGroups(*this, visitor);
}

void MrProt::visitFields(ConstFieldVisitor& visitor) const
{
    // The const object makes P const MrProt, which picks the const accessors throughout the walk.
    visitGroups(*this, visitor);
}

bool operator==(const MrProt& a, const MrProt& b)
{
    // Both digests are built in full before the comparison, so each call costs two complete walks,
    // even when the first field already differs.
    Digest digestA;
    Digest digestB;
    a.visitFields(digestA);
    b.visitFields(digestB);
    return digestA.text == digestB.text;
}
