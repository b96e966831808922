// The gradient-echo dialog parameters that the retro sequence installs: a second contrast that starts from the shortest
// echo the kernel can play; at low field the hand-tuned offset of the water excitation, kept within fifty hertz; above
// 0.5 T that parameter does not exist. The cardiac scan window is offered off only.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

constexpr long echoStep_us = 10;

Playback prepared(std::vector<scansim::Edit> edits, const char* scanner)
{
    physics::PlayOptions options;
    options.edits = std::move(edits);
    options.scanner = scanner;
    options.run = false;
    return physics::play("zeb_kalo", options);
}

// The second echo follows the first readout and its TE fill on both sides, so its shortest TE is later than the
// kernel's bare minimum; one step below the TE the dialog chose, the kernel refuses.
TEST(RetroDialog, SecondContrastStartsFromTheShortestEchoThatPlays)
{
    // Three segments of two echoes no longer fit the TR of 50 ms: the dialog raises it. With retro gating the
    // longest TRs are refused (a cardiac phase must fit a heartbeat), which the search must get past.
    const std::vector<std::vector<scansim::Edit>> protocols = {
        {set("msm", "sequential"), set("segments", "3")},
        {set("sig_mode1", "ecg-retro"), set("segments", "3")},
    };
    for (std::vector<scansim::Edit> edits : protocols) {
        SCOPED_TRACE(edits.front().value);
        edits.push_back(set("contrasts", "2"));
        const Playback chosen = prepared(edits, "3t");
        ASSERT_TRUE(chosen.ok()) << std::hex << chosen.status();
        const MrProt& prot = chosen.protocol();
        EXPECT_EQ(prot.te()[0], 10000) << "the first echo stays as the operator set it";
        EXPECT_GT(prot.tr()[0], 50000);
        const long secondTE = prot.te()[1];

        edits.push_back(force("te.1", std::to_string(static_cast<double>(secondTE - echoStep_us) / 1000.0)));
        const Playback shorter = prepared(edits, "3t");
        EXPECT_FALSE(shorter.ok()) << "TE[1] " << secondTE - echoStep_us << " us";
        EXPECT_EQ(shorter.status(), 0xEE14000Bu) << std::hex << shorter.status();
    }
}

TEST(RetroDialog, LowFieldWaterExcitationOffsetStaysWithinFiftyHertz)
{
    const Playback inside = prepared({set("seq_res5", "-50")}, "0.35t");
    ASSERT_TRUE(inside.ok()) << std::hex << inside.status();
    EXPECT_DOUBLE_EQ(inside.protocol().preparations().waterExcitationOffset_Hz, -50.0);
    EXPECT_FALSE(prepared({set("seq_res5", "51")}, "0.35t").ok());
    EXPECT_THROW(prepared({set("seq_res5", "10")}, "3t"), std::runtime_error);
}

TEST(RetroDialog, CardiacScanWindowIsOfferedOffOnly)
{
    EXPECT_TRUE(prepared({set("cardiac_scan_window", "off")}, "3t").ok());
    EXPECT_FALSE(prepared({set("cardiac_scan_window", "on")}, "3t").ok());
}

} // namespace
