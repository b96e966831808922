// The inversion time of the segmented cine, measured on the played events: after each inversion the kernels of the
// heartbeat follow, and the block of the centre segment, the one that encodes the k-space centre, starts TI after
// the block of the inversion pulse.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using physics::Playback;
using physics::PlayedBlock;
using physics::set;

constexpr double secondsOfRun = 3.0;

bool plays(const PlayedBlock& block, const std::string& role)
{
    for (const auto& rf : block.rfPulses)
        if (rf.role == role)
            return true;
    return false;
}

// The start of every inversion block and of the excitation blocks that follow it, up to the next inversion.
struct Heartbeat
{
    std::int64_t inversion = 0;
    std::vector<std::int64_t> excitations;
};

std::vector<Heartbeat> heartbeats(const Playback& playback)
{
    std::vector<Heartbeat> beats;
    for (const PlayedBlock& block : playback.blocks()) {
        if (plays(block, "inversion"))
            beats.push_back({block.start, {}});
        else if (!beats.empty() && plays(block, "excitation"))
            beats.back().excitations.push_back(block.start);
    }
    return beats;
}

TEST(InversionTime, ReachesTheStartOfTheCentreSegment)
{
    for (const char* segments : {"7", "3"}) {
        SCOPED_TRACE(std::string(segments) + " segments");
        physics::PlayOptions options;
        options.edits = {set("msm", "sequential"), set("sig_mode1", "ecg-trigger"), set("segments", segments),
                         set("tr", "200"), set("inv", "inversion-selective")};
        options.rhythm = "1000";
        options.stopAfter = secondsOfRun;
        const Playback playback = physics::play("zeb_ost", options);
        ASSERT_FALSE(playback.blocks().empty()) << std::hex << playback.status();
        const long segmentCount = std::stol(segments);
        const std::int64_t ti = playback.protocol().ti()[0];
        const std::vector<Heartbeat> beats = heartbeats(playback);
        ASSERT_GE(beats.size(), 2u);
        for (const Heartbeat& beat : beats) {
            ASSERT_GE(beat.excitations.size(), static_cast<std::size_t>(segmentCount));
            EXPECT_EQ(beat.excitations[static_cast<std::size_t>(segmentCount / 2)] - beat.inversion, ti);
        }
    }
}

} // namespace
