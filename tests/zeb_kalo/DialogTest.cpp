// The gradient-echo dialog parameters that the retro sequence installs: at low field the hand-tuned offset of the water
// excitation, kept within fifty hertz; above 0.5 T the parameter does not exist.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using physics::Playback;
using physics::set;

Playback prepared(std::vector<scansim::Edit> edits, const char* scanner)
{
    physics::PlayOptions options;
    options.edits = std::move(edits);
    options.scanner = scanner;
    options.run = false;
    return physics::play("zeb_kalo", options);
}

TEST(RetroDialog, LowFieldWaterExcitationOffsetStaysWithinFiftyHertz)
{
    const Playback inside = prepared({set("seq_res5", "-50")}, "0.35t");
    ASSERT_TRUE(inside.ok()) << std::hex << inside.status();
    EXPECT_DOUBLE_EQ(inside.protocol().preparations().waterExcitationOffset_Hz, -50.0);
    EXPECT_FALSE(prepared({set("seq_res5", "51")}, "0.35t").ok());
    EXPECT_THROW(prepared({set("seq_res5", "10")}, "3t"), std::runtime_error);
}

} // namespace
