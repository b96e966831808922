/*
 * Checks that a protocol can be visited, stored, compared and copied field by field, and that
 * declared limits lead to a consistent default protocol. Three visitors do the field work: one
 * changes values, one collects them into a map by name, and one puts them back from that map. The
 * later tests declare limits first and then look at what follows from them: allowed values,
 * defaults, tag bindings and values that depend on one another. Each test starts from fresh
 * protocol and limit objects, so no state passes between them.
 */
#include "platform/protocol/MrProt.h"
#include "platform/protocol/ProtocolBinding.h"
#include "platform/protocol/ProtocolDefaults.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/ScannerConfig.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<long, double, bool, std::string, std::vector<long>, std::vector<double>>;

// Writes every field into a map by name, as a file writer would.
class Writer : public ConstFieldVisitor
{
public:
    std::map<std::string, Value> fields;
    // Holds each visited name in visiting order, repeats included, whereas the map keeps a name
    // once.
    std::vector<std::string> order;

    void field(const std::string& n, const long& v) override { add(n, v); }
    void field(const std::string& n, const double& v) override { add(n, v); }
    void field(const std::string& n, const bool& v) override { add(n, v); }
    void field(const std::string& n, const std::string& v) override { add(n, v); }
    // The array is copied with its length, so that the reader can compare the count when it puts
    // the values back.
    void field(const std::string& n, const long* v, std::size_t c) override { add(n, std::vector<long>(v, v + c)); }
    void field(const std::string& n, const double* v, std::size_t c) override { add(n, std::vector<double>(v, v + c)); }

private:
    void add(const std::string& name, Value value)
    {
        order.push_back(name);
        // A repeated name overwrites the earlier value. The map then ends up smaller than the
        // order list, which is how the test for unique names notices it.
        fields[name] = std::move(value);
    }
};

// Reads every field back from such a map.
class Reader : public FieldVisitor
{
public:
    // Keeps a reference to the map, not a copy, so the map has to outlive the reader.
    explicit Reader(const std::map<std::string, Value>& source) : m_source(source) {}

    // A name that was not written makes at() throw, and a value of another type makes std::get
    // throw. A mismatch therefore ends the test instead of leaving a default in place.
    void field(const std::string& n, long& v) override { v = std::get<long>(m_source.at(n)); }
    void field(const std::string& n, double& v) override { v = std::get<double>(m_source.at(n)); }
    void field(const std::string& n, bool& v) override { v = std::get<bool>(m_source.at(n)); }
    void field(const std::string& n, std::string& v) override { v = std::get<std::string>(m_source.at(n)); }
    void field(const std::string& n, long* v, std::size_t c) override
    {
        copy(std::get<std::vector<long>>(m_source.at(n)), v, c);
    }
    void field(const std::string& n, double* v, std::size_t c) override
    {
        copy(std::get<std::vector<double>>(m_source.at(n)), v, c);
    }

private:
    template <class T> static void copy(const std::vector<T>& from, T* to, std::size_t count)
    {
        // On a different count this records the failure and returns from copy alone. The target
        // array stays as it was and the visit goes on.
        ASSERT_EQ(from.size(), count);
        std::copy(from.begin(), from.end(), to);
    }
    const std::map<std::string, Value>& m_source;
};

// Gives every field, one after another, a value of its own; with `only` set, changes just that field.
class Scrambler : public FieldVisitor
{
public:
    explicit Scrambler(const std::string& only = "") : m_only(only) {}

    void field(const std::string& n, long& v) override
    {
        // The counter makes the steps differ: the first number visited may grow by 1, the next by
        // 2. Two fields with equal defaults that got mixed up on the way would then be noticed.
        change(n, [&] { v += next(); });
    }
    void field(const std::string& n, double& v) override
    {
        // Multiples of a quarter are exact in binary, so the step itself brings no rounding into
        // the later comparison.
        change(n, [&] { v += 0.25 * static_cast<double>(next()); });
    }
    void field(const std::string& n, bool& v) override
    {
        change(n, [&] { v = !v; });
    }
    void field(const std::string& n, std::string& v) override
    {
        change(n, [&] { v += "x" + std::to_string(next()); });
    }
    void field(const std::string& n, long* v, std::size_t c) override
    {
        // Only the last element changes, so a comparison or copy that stops before the end of the
        // array is caught. The count must be at least 1.
        change(n, [&] { v[c - 1] += next(); });
    }
    void field(const std::string& n, double* v, std::size_t c) override
    {
        change(n, [&] { v[c - 1] += 0.5 * static_cast<double>(next()); });
    }

private:
    template <class F> void change(const std::string& name, F apply)
    {
        // The counter is advanced inside apply, so skipped fields use up no number. With a single
        // name given, a long field changes by 1 wherever it stands in the order, and never by 0.
        if (m_only.empty() || m_only == name) {
            apply();
        }
    }
    long next() { return ++m_counter; }
    std::string m_only;
    long m_counter = 0;
};

} // namespace

TEST(ProtocolFields, SurviveAWriteAndReadUnchanged)
{
    MrProt original;
    Scrambler scrambler;
    original.visitFields(scrambler);

    Writer writer;
    original.visitFields(writer);
    MrProt restored;
    Reader reader(writer.fields);
    restored.visitFields(reader);

    EXPECT_TRUE(restored == original);
    // Guards the check above: if the scrambler had changed nothing, or equality were true for any
    // pair, the round trip would pass without proving anything.
    EXPECT_FALSE(restored == MrProt{});
}

TEST(ProtocolFields, HaveUniqueNames)
{
    Writer writer;
    MrProt{}.visitFields(writer);
    EXPECT_EQ(writer.fields.size(), writer.order.size());
}

// Collects the names first, then changes one field at a time in a fresh protocol. A field that the
// comparison leaves out shows up under its own name.
TEST(ProtocolFields, EqualityNoticesEveryField)
{
    Writer names;
    MrProt{}.visitFields(names);
    for (const std::string& name : names.order) {
        MrProt changed;
        Scrambler scrambler(name);
        changed.visitFields(scrambler);
        EXPECT_TRUE(changed != MrProt{}) << name;
    }
}

TEST(ProtocolFields, CopiesAreIndependent)
{
    MrProt original;
    MrProt copy = original;
    // The writes go deep into the copy, to an array entry, a nested structure and a string, so
    // storage shared with the original at one of these places would show.
    copy.te()[3] = 1234;
    copy.preparations().rsat[7].position[2] = 9.0;
    copy.coilSelect().elements[0].id = "Holmen:E1";
    EXPECT_EQ(original.te()[3], MrProt{}.te()[3]);
    EXPECT_TRUE(original == MrProt{});
}

TEST(SeqLimArrays, UndeclaredIndicesTakeTheLastDeclaredLimit)
{
    SeqLim lim;
    lim.setTE(0, 500, 60000, 10, 10000);
    lim.setTE(1, 500, 120000, 10, 20000);
    EXPECT_EQ(lim.declaredCount(tags::te), 2);
    ASSERT_NE(lim.find(tags::te, 5), nullptr);
    // Index 5 was never declared and resolves to entry 1, the last one, hence 120000 and not the
    // 60000 of entry 0.
    EXPECT_DOUBLE_EQ(lim.find(tags::te, 5)->maximum(), 120000.0);
    EXPECT_DOUBLE_EQ(lim.find(tags::te, 0)->maximum(), 60000.0);

    lim.setTE(0, 500, 60000, 10, 5000); // a second call replaces
    EXPECT_DOUBLE_EQ(lim.find(tags::te, 0)->defaultValue, 5000.0);
    EXPECT_EQ(lim.find(tags::tr), nullptr);
    EXPECT_EQ(lim.declaredCount(tags::tr), 0);
}

TEST(SeqLimLimits, ReadIncrementCodesStepsAndOptionLists)
{
    SeqLim lim;
    lim.setBaseResolution(64, 1024, SEQ::INC_BASE2, 128);
    lim.setPELines(64, 1024, SEQ::INC_NORMAL, 128);
    lim.setSegments(1, 127, 2, 1);
    lim.setPhaseOversampling(0.0, 1.0, 0.0, 0.0);
    lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, 0, SEQ::WATER_EXCITATION, 0, 0, 0);

    const ParLim& base = *lim.find(tags::baseResolution);
    // Both 192 and 160 lie between 64 and 1024. Only the increment code tells them apart, unlike
    // the lines below, where even 131 passes.
    EXPECT_TRUE(base.allows(192));
    EXPECT_FALSE(base.allows(160));
    EXPECT_TRUE(lim.find(tags::peLines)->allows(131));
    // Steps count from the minimum: 1, 3, 5 and so on. Counted from zero, a step of 2 would admit
    // 4 and refuse 3.
    EXPECT_TRUE(lim.find(tags::segments)->allows(3));
    EXPECT_FALSE(lim.find(tags::segments)->allows(4));
    EXPECT_TRUE(lim.find(tags::phaseOversampling)->allows(0.377)) << "increment 0 admits the whole range";

    const ParLim& fat = *lim.find(tags::fatSuppression);
    // The zero between the options is skipped and does not end the list: water excitation, which
    // follows it, is still among the three. The first argument is the default.
    EXPECT_EQ(fat.options, (std::vector<long>{4, 1, 2}));
    EXPECT_EQ(fat.defaultOption(), SEQ::FAT_SUPPRESSION_OFF);
    EXPECT_EQ(lim.declaredTags(), (std::vector<std::string>{"matrix", "lines", "segments", "phase_os", "fat_sat"}));
}

namespace {

// Declares slice and slab limits together, so the same set serves 2D and 3D. The tests vary only
// the dimension and the multi-slice mode.
SeqLim declaredLimits(long dimension, long multiSliceMode)
{
    SeqLim lim;
    lim.setDimension(dimension);
    lim.setMultiSliceMode(multiSliceMode);
    lim.setBaseResolution(64, 512, SEQ::INC_NORMAL, 256);
    lim.setPELines(64, 512, SEQ::INC_NORMAL, 192);
    lim.setReadoutFOV(50, 500, 1, 300);
    lim.setPhaseFOV(50, 500, 1, 300);
    lim.setTE(0, 500, 60000, 10, 4000);
    lim.setTE(1, 500, 60000, 10, 9000);
    lim.setBandWidthPerPixel(0, 30, 1560, 10, 260);
    lim.setSlices(1, 64, 1, 5);
    lim.setSliceThickness(1, 10, 0.5, 4);
    lim.setImagesPerSlab(16, 128, 2, 40);
    lim.set3DPartThickness(0.1, 5, 0.01, 1.5);
    lim.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    // The order counts: the default protocol takes its signal and method from the mode added
    // first, so triggering has to come before the mode without a signal.
    lim.addPhysioMode(SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING);
    lim.addPhysioMode(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE);
    return lim;
}

} // namespace

TEST(DefaultProtocol, TakesTheDeclaredDefaultsAndTheirConsequences)
{
    const SeqLim lim = declaredLimits(SEQ::DIM_2, SEQ::MSM_SEQUENTIAL);
    const MrProt prot = makeDefaultProtocol(lim);
    EXPECT_EQ(prot.te()[0], 4000);
    EXPECT_EQ(prot.te()[1], 9000);
    EXPECT_EQ(prot.te()[15], 9000) << "undeclared indices take the last declared default";
    // 1e9 / (260 x 256 x 2) = 7512 ns, which the 100 ns raster brings to 7500.
    EXPECT_EQ(prot.rxSpec().dwellTime_ns[0], 7500) << "260 Hz per pixel at 256 columns, sampled twice";
    EXPECT_DOUBLE_EQ(prot.kSpace().phaseResolution, 0.75) << "192 of 256 lines at equal FOVs";
    EXPECT_DOUBLE_EQ(prot.sliceGroup().thickness, 4.0);
    EXPECT_EQ(prot.concatenations(), 5) << "sequential: one concatenation per slice";
    EXPECT_TRUE(prot.fastImaging().rfSpoiling);
    EXPECT_EQ(prot.recon().multipleSeries, 0) << "stored inverted";
    EXPECT_EQ(prot.physiology().signal1, SEQ::SIGNAL_EKG) << "lowest signal of the first admitted mode";
    EXPECT_EQ(prot.physiology().method1, SEQ::METHOD_TRIGGERING);
    EXPECT_EQ(prot.pat().accelFactorPE, 1);
    EXPECT_EQ(prot.pat().accelFactor3D, 1);
}

TEST(DefaultProtocol, MakesTheSlabFromPartitionThicknessAndImages)
{
    const MrProt prot = makeDefaultProtocol(declaredLimits(SEQ::DIM_3, SEQ::MSM_INTERLEAVED));
    // 40 images x 1.5 mm per partition = 60 mm. The declared slice thickness of 4 mm does not
    // enter in 3D.
    EXPECT_DOUBLE_EQ(prot.sliceGroup().thickness, 60.0);
    EXPECT_EQ(prot.concatenations(), 1);
}

TEST(DefaultProtocol, SelectsAtLeastFourElementsOnTheirOwnChannels)
{
    const SeqLim lim = declaredLimits(SEQ::DIM_2, SEQ::MSM_INTERLEAVED);
    const MrProt prot = makeDefaultProtocol(lim);
    const SelectedCoilElements selected(prot, lim.getCoilContext());
    EXPECT_GE(selected.count(), 4);
    // Equal counts mean that no two selected elements share a channel.
    EXPECT_EQ(selected.distinctChannels(), selected.count());
    EXPECT_FALSE(selected.isOneApplProp("BREAST"));
}

TEST(CoilElements, TellTheirCoilAndItsProperties)
{
    MrProt prot;
    auto& elements = prot.coilSelect().elements;
    // The first two elements are selected and share channel 3. The third carries 0 in the
    // selection place, so neither it nor its channel 4 is counted: two elements, one channel.
    elements[0] = {"Brinda:E1", 1, 3};
    elements[1] = {"Brinda:E2", 1, 3};
    elements[2] = {"Holmen:E1", 0, 4};
    const SelectedCoilElements selected(prot, MeasCoilContext{});
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.distinctChannels(), 1);
    EXPECT_TRUE(selected.isOneApplProp("BREAST"));
    // The coil name is the part of the element's id in front of the colon.
    EXPECT_EQ(selected.elements()[0].coilName, "Brinda");
}

TEST(Bindings, CoverEveryLimitTag)
{
    const char* const limitTags[] = {tags::te,        tags::tr,       tags::bandwidth,      tags::baseResolution,
                                     tags::dimension, tags::segments, tags::fatSuppression, tags::phases,
                                     tags::flipAngle, tags::slices,   tags::concatenations, tags::multipleSeries,
                                     tags::patMode};
    for (const char* tag : limitTags) {
        // An expectation, not an assertion: the loop goes on after a miss, so one run names each
        // tag that has no binding.
        EXPECT_NE(findBinding(tag), nullptr) << tag;
    }
    std::set<std::string> unique;
    for (const ProtocolBinding& binding : protocolBindings()) {
        // insert() reports false in its second value when the tag is already in the set, which
        // reveals a repeated binding.
        EXPECT_TRUE(unique.insert(binding.tag).second) << "twice: " << binding.tag;
    }
}

TEST(Bindings, ReadSwitchesAsOptionsAndBandwidthAsDwell)
{
    SeqLim lim;
    MrProt prot;
    // Bindings exchange option values even where the protocol holds a bool, so the switch is
    // written and read back as SWITCH_ON, not as true.
    findBinding(tags::rfSpoiling)->set(prot, 0, SEQ::SWITCH_ON, lim);
    EXPECT_TRUE(prot.fastImaging().rfSpoiling);
    EXPECT_DOUBLE_EQ(findBinding(tags::rfSpoiling)->get(prot, 0, lim), SEQ::SWITCH_ON);
    // The base resolution is not set in this test, so the 128 in the sum below is the protocol's
    // default.
    findBinding(tags::bandwidth)->set(prot, 2, 500.0, lim);
    EXPECT_EQ(prot.rxSpec().dwellTime_ns[2], 7800); // 1e9 / (500 x 128 x 2) = 7812.5
    findBinding(tags::te)->set(prot, 99, 3000.0, lim);
    EXPECT_EQ(prot.te()[15], 3000) << "indices past the array stay inside it";
}

TEST(SeqLimArrays, HandlersReadEntryZeroForAnIndexPastTheDeclaredOnes)
{
    SeqLim lim;
    lim.setTR(0, 5000, 10000000, 100, 100000);
    lim.setTR(1, 7000, 10000000, 100, 100000);
    // The index check writes its message to standard output. Capturing has to start before the two
    // accesses that go out of range and must be ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(lim.getTR().checkArrayIndex(2), status::general);
    // This access differs from find(), which takes the last declared entry: index 5 reads entry 0
    // here, so the minimum is 5000 and not 7000.
    EXPECT_DOUBLE_EQ(lim.getTR()[5].minimum(), 5000.0);
    const std::string traced = testing::internal::GetCapturedStdout();
    EXPECT_NE(traced.find("ParLimArray::checkArrayIndex:: ParLimArray::operator []: Index=5 > Array Size[0-1]"),
              std::string::npos)
        << traced;
    EXPECT_DOUBLE_EQ(lim.getTR()[1].minimum(), 7000.0);
    EXPECT_DOUBLE_EQ(lim.getTD()[0].minimum(), 0.0) << "nothing declared: a neutral limit";

    lim.setSliceDistanceFactor(-1.0, 8.0, 3, -0.5);
    // Steps of 3 from -1 would give -1, 2, 5 and 8. With 0.01 the value 0.37 lies 137 steps above
    // the minimum. The change is made through the pointer and lasts, as the next find() shows.
    lim.find(tags::distanceFactor)->setInc(0.01);
    EXPECT_TRUE(lim.find(tags::distanceFactor)->allows(0.37));
}

TEST(DependentValues, LinesAndPhaseResolutionFollowWhicheverWasEdited)
{
    SeqLim lim;
    MrProt prot;
    prot.kSpace().baseResolution = 256;
    prot.kSpace().phaseResolution = 0.5;
    // The tag names the value that was just edited and so decides the direction. After a change of
    // the field of view the resolution stands and the lines follow: 256 x 0.5 = 128.
    keepDependentValues(prot, lim, tags::phaseFOV);
    EXPECT_EQ(prot.kSpace().phaseEncodingLines, 128);

    prot.kSpace().phaseEncodingLines = 192;
    // Now the lines were edited, so they stay and the resolution gives way: 192 / 256 = 0.75.
    // Recomputing the lines from the old resolution would undo the edit.
    keepDependentValues(prot, lim, tags::peLines);
    EXPECT_DOUBLE_EQ(prot.kSpace().phaseResolution, 0.75);
    EXPECT_EQ(prot.kSpace().phaseEncodingLines, 192);

    prot.kSpace().multiSliceMode = SEQ::MSM_SEQUENTIAL;
    prot.sliceSeries().slices = 200;
    // Sequential mode needs one concatenation per slice. The limits are empty here, so nothing
    // caps the 200.
    keepDependentValues(prot, lim, tags::slices);
    EXPECT_EQ(prot.concatenations(), 200) << "past any declared limit";
}

TEST(Physiology, KeepsSettingsPerTriggerableSignalAndNoneForOthers)
{
    MrProt prot;
    prot.physiology().signal(SEQ::SIGNAL_PULSE).rrInterval_ms = 800;
    prot.physiology().signal(SEQ::SIGNAL_RESPIRATION).triggerDelay_us = 150000;
    prot.physiology().signal(SEQ::SIGNAL_NONE).rrInterval_ms = 999;
    // Reading through a const reference picks the const access, so both ways into the settings are
    // tested.
    const MrProt& read = prot;
    EXPECT_EQ(read.physiology().signal(SEQ::SIGNAL_PULSE).rrInterval_ms, 800);
    // Still the default: the 800 written for the pulse signal stays with that signal.
    EXPECT_EQ(read.physiology().signal(SEQ::SIGNAL_EKG).rrInterval_ms, 1000);
    EXPECT_EQ(read.physiology().signal(SEQ::SIGNAL_RESPIRATION).triggerDelay_us, 150000);
    EXPECT_EQ(read.physiology().signal(SEQ::SIGNAL_NONE).rrInterval_ms, 0);
    EXPECT_EQ(prot.physiology().signal(SEQ::SIGNAL_NONE).rrInterval_ms, 0) << "writes to no signal are dropped";
}
