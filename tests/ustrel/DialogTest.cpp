// The operator's edits through ustrel's dialog: added echoes start from their minima, a moved echo or a monopolar
// readout pushes the later echoes out, switching susceptibility weighting on brings the protocol it needs, and the
// reconstruction settings edit their special-card entries.

#include "tests/fixture/Playback.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/SeqLimTags.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "src/dialog/DecimalForm.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using physics::Playback;
using physics::set;

constexpr const char* monopolar = "131074"; // option of entry value 2
constexpr const char* swiOn = "327682";     // option of entry value 5
constexpr long entryMonopolar = 2;
constexpr long entrySwiOn = 5;
constexpr long entryOn = 4;
constexpr long entryOff = 3;

Playback prepared(std::vector<scansim::Edit> edits, const char* scanner = "3t")
{
    physics::PlayOptions options;
    options.edits = std::move(edits);
    options.scanner = scanner;
    options.run = false;
    return physics::play("ustrel", options);
}

std::vector<scansim::Edit> slab(std::vector<scansim::Edit> more)
{
    std::vector<scansim::Edit> edits = {set("dim", "3D"), set("lines", "64"), set("partitions", "16"),
                                        set("flow_comp", "read-slice"), set("tr", "300")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// Each echo after the first lies past the one before it by at least the readout.
void expectRisingEchoes(const MrProt& prot, const std::string& name)
{
    for (long i = 1; i < prot.contrasts; ++i)
        EXPECT_GT(prot.te()[static_cast<std::size_t>(i)], prot.te()[static_cast<std::size_t>(i - 1)])
            << name << " echo " << i;
}

long entry(const Playback& p, int index)
{
    return p.protocol().specialCard().longs[static_cast<std::size_t>(index)];
}

TEST(Dialog, AddedEchoesStartFromTheirMinima)
{
    const struct
    {
        const char* name;
        std::vector<scansim::Edit> edits;
    } cases[] = {
        {"four bipolar", slab({set("contrasts", "4")})},
        {"sixteen bipolar", slab({set("bw", "780"), set("contrasts", "16")})},
        {"eight monopolar", slab({set("seq_wip1", monopolar), set("contrasts", "8")})},
    };
    for (const auto& c : cases) {
        const Playback p = prepared(c.edits);
        ASSERT_TRUE(p.ok()) << c.name << ": " << std::hex << p.status();
        expectRisingEchoes(p.protocol(), c.name);
    }
    const Playback sixteen = prepared(slab({set("bw", "780"), set("contrasts", "16")}));
    EXPECT_EQ(sixteen.protocol().contrasts, 16);
}

TEST(Dialog, AddingEchoesKeepsTheEarlierOnes)
{
    const Playback two = prepared(slab({set("contrasts", "2")}));
    const Playback four = prepared(slab({set("contrasts", "2"), set("contrasts", "4")}));
    ASSERT_TRUE(four.ok()) << std::hex << four.status();
    EXPECT_EQ(four.protocol().te()[0], two.protocol().te()[0]);
    EXPECT_EQ(four.protocol().te()[1], two.protocol().te()[1]);
    expectRisingEchoes(four.protocol(), "four");
}

// A later first echo leaves no room for the second: the solver moves the second out instead of refusing the edit.
TEST(Dialog, LaterEchoPushesTheNextOut)
{
    const Playback two = prepared(slab({set("contrasts", "2")}));
    ASSERT_TRUE(two.ok()) << std::hex << two.status();
    const double secondMs = static_cast<double>(two.protocol().te()[1]) / 1000.0;
    const Playback moved = prepared(slab({set("contrasts", "2"), set("te", std::to_string(secondMs))}));
    ASSERT_TRUE(moved.ok()) << std::hex << moved.status();
    EXPECT_GE(moved.protocol().te()[0], two.protocol().te()[1] - 10);
    expectRisingEchoes(moved.protocol(), "moved");
}

TEST(Dialog, MonopolarReadoutSpreadsTheEchoes)
{
    const Playback bipolar = prepared(slab({set("contrasts", "3")}));
    const Playback mono = prepared(slab({set("contrasts", "3"), set("seq_wip1", monopolar)}));
    ASSERT_TRUE(mono.ok()) << std::hex << mono.status();
    EXPECT_EQ(entry(mono, 1), entryMonopolar);
    expectRisingEchoes(mono.protocol(), "monopolar");
    EXPECT_GT(mono.protocol().te()[2], bipolar.protocol().te()[2]);
}

// The reconstruction needs 3D, flow compensation in read and slice and the standard shim; the solver brings all three.
TEST(Dialog, SusceptibilityWeightingBringsItsProtocol)
{
    const Playback p = prepared({set("seq_wip8", swiOn)});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(entry(p, 2), entrySwiOn);
    EXPECT_TRUE(p.protocol().is3D());
    EXPECT_EQ(p.protocol().flowCompensation()[0], SEQ::FLOW_COMPENSATION_READ_SLICE);
    EXPECT_EQ(p.protocol().adjShim, SEQ::ADJSHIM_STANDARD);
}

TEST(Dialog, ReconstructionSettingsEditTheirEntries)
{
    const Playback p = prepared(
        slab({set("ips", "32"), set("shim_mode", "standard"), set("seq_wip8", swiOn), set("seq_wip10", "7"),
              set("seq_wip11", "on"), set("seq_wip12", "on"), set("seq_wip13", "off"), set("seq_wip14", "32")}));
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(entry(p, 9), 7);
    EXPECT_EQ(entry(p, 8), entryOn);
    EXPECT_EQ(entry(p, 13), entryOn);
    EXPECT_EQ(entry(p, 12), entryOff);
    EXPECT_EQ(entry(p, 10), 32);
}

// The field of view reaches down to 25 mm in whole millimetres, on both axes; the editor refuses less.
TEST(Dialog, FieldOfViewReachesDownToTwentyFiveMillimetres)
{
    constexpr double smallest_mm = 25.0;
    // A coarse matrix and a low bandwidth keep the readout gradient within the scanner's amplitude; the phase field
    // of view follows the readout one, so that the lines stay within theirs.
    const std::vector<scansim::Edit> coarse = {set("matrix", "64"), set("bw", "130")};
    const auto with = [&coarse](std::vector<scansim::Edit> more) {
        std::vector<scansim::Edit> edits = coarse;
        edits.insert(edits.end(), more.begin(), more.end());
        return edits;
    };
    const Playback smallest = prepared(with({set("readout_fov", "25"), set("phase_fov", "25")}));
    ASSERT_TRUE(smallest.ok()) << std::hex << smallest.status();
    EXPECT_EQ(smallest.protocol().sliceGroup().readoutFOV, smallest_mm);
    EXPECT_EQ(smallest.protocol().sliceGroup().phaseFOV, smallest_mm);
    for (const auto& edits :
         {with({set("readout_fov", "24")}), with({set("readout_fov", "25"), set("phase_fov", "24")})}) {
        const Playback below = prepared(edits);
        EXPECT_FALSE(below.ok()) << edits.back().tag;
        EXPECT_EQ(below.stage(), scansim::Stage::Edit) << edits.back().tag;
    }
}

// The dimension solver of a protocol: its answer and the proposal it wrote for the flow compensation.
struct DimensionSolve
{
    unsigned answer;
    long label, oldId, newId;
    unsigned flowOption; // what "flow_comp" holds afterwards
};

// Solves a change from 2D to 3D with read and slice compensation, from a protocol compensated as `before`.
DimensionSolve solveToThreeD(scansim::HostSequence& host, long before)
{
    using SelectionLink = MrUILinkSelection<unsigned>;
    EXPECT_FALSE(status::isFailure(host.newProtocol()));
    EXPECT_TRUE(host.editor().apply("dim", "3D").accepted());
    auto* dim = _search<SelectionLink>(&host.limits(), tags::dimension);
    auto* flow = _searchElm<SelectionLink>(&host.limits(), tags::flowComp);
    if (dim == nullptr || flow == nullptr)
        return {};
    MrProt orig = dim->prot();
    orig.kSpace().dimension = SEQ::DIM_2;
    orig.flowCompensation()[0] = before;
    dim->prot().flowCompensation()[0] = SEQ::FLOW_COMPENSATION_READ_SLICE;
    std::array<char*, solve_record::size> record{};
    char** message = record.data();
    const unsigned answer = dim->solve(message, &orig, &orig, 0);
    return {answer, solveNumber(message, 1, solve_record::label), solveNumber(message, 1, solve_record::oldKind),
            solveNumber(message, 1, solve_record::newKind), flow->value(0)};
}

std::unique_ptr<scansim::HostSequence> initialised(const char* sequence)
{
    const scansim::BuildPaths paths{USTREL_BUILD_DIR};
    auto host =
        std::make_unique<scansim::HostSequence>(sequence, scansim::chooseScanner("3t", paths.buildDir).config, paths);
    EXPECT_FALSE(status::isFailure(host->init())) << sequence;
    return host;
}

// zeb's 3D protocol has no slice to compensate: the dimension solver proposes read compensation after read and
// slice, none after slice alone, and a proposal without values after any other kind, leaving the compensation as it
// is.
TEST(Dialog, DimensionSolverProposesWhatBecomesOfTheSliceCompensation)
{
    constexpr long flowCompensationLabel = 300;
    const struct
    {
        long before;
        long oldId, newId;
        unsigned flowOption;
    } cases[] = {{SEQ::FLOW_COMPENSATION_READ_SLICE, 302, 303, 303},
                 {SEQ::FLOW_COMPENSATION_SLICE, 304, 301, 301},
                 {SEQ::FLOW_COMPENSATION_NO, 0, 0, 302},
                 {SEQ::FLOW_COMPENSATION_READ, 0, 0, 302}};
    const auto zeb = initialised("zeb");
    for (const auto& c : cases) {
        const DimensionSolve solved = solveToThreeD(*zeb, c.before);
        EXPECT_EQ(solved.label, flowCompensationLabel) << c.before;
        EXPECT_EQ(solved.oldId, c.oldId) << c.before;
        EXPECT_EQ(solved.newId, c.newId) << c.before;
        EXPECT_EQ(solved.flowOption, c.flowOption) << c.before;
    }
}

// ustrel's 3D protocol may compensate read and slice, so the editor's own solver, which ustrel's replaced, solves
// the change: ustrel answers as that solver did (the shared solver would answer 27) and proposes nothing.
TEST(Dialog, DimensionSolverOfUstrelKeepsTheAnswerOfTheOneItReplaced)
{
    const auto ustrel = initialised("ustrel");
    const DimensionSolve solved = solveToThreeD(*ustrel, SEQ::FLOW_COMPENSATION_READ_SLICE);
    EXPECT_EQ(solved.answer, solve_answer::solved);
    EXPECT_EQ(solved.label, 0) << "no proposal of its own";
    EXPECT_EQ(solved.flowOption, 302u);
}

// A number in a solve message: its decimals as "%.6f" prints them without trailing zeros, then integer part,
// separator, decimals and fraction.
TEST(Dialog, MessageNumbersTakeTheirDecimalForm)
{
    const struct
    {
        double value;
        long decimals;
        long form[decimalSlots];
    } cases[] = {{17.5, 1, {17, '.', 1, 5}},
                 {10.0, 0, {10, ' ', 0, 0}},
                 {0.125, 3, {0, '.', 3, 125}},
                 {1.0000004, 0, {1, ' ', 0, 0}},
                 {390.625, 3, {390, '.', 3, 625}}};
    for (const auto& c : cases) {
        EXPECT_EQ(fCountDecimals(c.value), c.decimals) << c.value;
        long form[decimalSlots] = {};
        EXPECT_EQ(fFormatDecimal(form, c.value, c.decimals), decimalValueKind) << c.value;
        for (long i = 0; i < decimalSlots; ++i)
            EXPECT_EQ(form[i], c.form[i]) << c.value << " slot " << i;
    }
}

// The echo-time and bandwidth solvers describe the parameter they solve for in entry 0: its label, the value before
// and after in decimal form, and its unit.
TEST(Dialog, SolversDescribeTheChangedValue)
{
    const scansim::BuildPaths paths{USTREL_BUILD_DIR};
    scansim::HostSequence host("ustrel", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    ASSERT_FALSE(status::isFailure(host.init()));
    ASSERT_FALSE(status::isFailure(host.newProtocol()));
    ASSERT_TRUE(host.editor().apply("contrasts", "3").accepted());
    const struct
    {
        const char* tag;
        long index;
        double change; // in the editor's units
    } cases[] = {{"te.0", 1, 2.5}, {"bw.0", 0, 130.0}};
    for (const auto& c : cases) {
        auto* link = _search<MrUILinkLimited<double>>(&host.limits(), c.tag);
        ASSERT_NE(link, nullptr) << c.tag;
        const MrProt orig = link->prot();
        const double before = link->value(c.index);
        (void)link->value(before + c.change, c.index);
        const double after = link->value(c.index);
        std::array<char*, solve_record::size> record{};
        (void)link->solve(record.data(), &orig, &orig, c.index);
        char** message = record.data();
        EXPECT_NE(solveNumber(message, 0, solve_record::label), 0) << c.tag;
        EXPECT_NE(solveNumber(message, 0, solve_record::unit), 0) << c.tag;
        for (const auto& [kindSlot, value] :
             {std::pair{solve_record::oldKind, before}, {solve_record::newKind, after}}) {
            long form[decimalSlots] = {};
            EXPECT_EQ(solveNumber(message, 0, kindSlot), fFormatDecimal(form, value, fCountDecimals(value))) << c.tag;
            for (long i = 0; i < decimalSlots; ++i)
                EXPECT_EQ(solveNumber(message, 0, kindSlot + 1 + i), form[i]) << c.tag << " slot " << kindSlot + 1 + i;
        }
        EXPECT_NE(after, before) << c.tag;
        link->prot() = orig;
    }
}

} // namespace
