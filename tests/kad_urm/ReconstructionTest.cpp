// Which reconstruction program the raw data go to: view sharing is reconstructed offline with its own scheme, whatever
// the data rate; without it the data rate chooses, with the partitions inner for an unsegmented quick saturation.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

namespace {

using physics::set;

constexpr long schemeParameter = 30;
constexpr long viewSharingScheme = 3;
constexpr long linesInnerScheme = 1;

TEST(Reconstruction, ViewSharingGoesOfflineWithItsOwnScheme)
{
    const physics::Playback shared = physics::play("kad_urm", {set("dravik", "on")});
    ASSERT_TRUE(shared.report().ok);
    EXPECT_EQ(shared.exports().reconstructionProgram, "%ValdrinRavaProgs%\\RavaProgramOffline3D");
    EXPECT_EQ(shared.exports().reconstructionParameters.at(schemeParameter), viewSharingScheme);

    const physics::Playback plain = physics::play("kad_urm");
    ASSERT_TRUE(plain.report().ok);
    EXPECT_EQ(plain.exports().reconstructionProgram, "%ValdrinRavaProgs%\\RavaProgramOnline3D");
    EXPECT_EQ(plain.exports().reconstructionParameters.at(schemeParameter), linesInnerScheme);
}

} // namespace
