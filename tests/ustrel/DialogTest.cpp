// The operator's edits through ustrel's dialog: added echoes start from their minima, a moved echo or a monopolar
// readout pushes the later echoes out, switching susceptibility weighting on brings the protocol it needs, and the
// reconstruction settings edit their special-card entries.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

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

} // namespace
