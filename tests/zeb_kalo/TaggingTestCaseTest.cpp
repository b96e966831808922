// The test bench is told that a tagged protocol shares no TR with the sequences that play grid tags: every kernel call
// of a tagged run switches the test case 79 on, and the calls that play the tags switch it off again once both tagging
// blocks ran. A run that ends on a call without tags leaves it on; an untagged run never touches it.

#include "tests/fixture/Playback.h"

#include "platform/system/SeqUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

constexpr long taggingTestCase = 79;
constexpr long taggingTestKind = 3;

std::optional<bool> taggingCaseEnabled()
{
    const auto& cases = cSeqUT::record().testCases;
    const auto found = std::find_if(cases.begin(), cases.end(), [](const cSeqUT::TestCaseSwitch& s) {
        return s.testCase == taggingTestCase && s.kind == taggingTestKind;
    });
    return found == cases.end() ? std::nullopt : std::optional<bool>(found->enabled);
}

TEST(RetroTaggingTestCase, EveryTaggedCallSwitchesItOn)
{
    struct Case
    {
        const char* tagging;
        std::optional<bool> enabledAtTheEnd;
    };
    const Case cases[] = {{"line", true}, {"grid", true}, {"none", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagging);
        cSeqUT::clear();
        physics::PlayOptions options;
        options.edits = {physics::set("sig_mode1", "ecg-retro"), physics::set("tagging", c.tagging)};
        options.stopAfter = 10.0; // s: the host sees no heartbeat and plays until the phases run out
        const physics::Playback playback = physics::play("zeb_kalo", options);
        EXPECT_TRUE(playback.ok()) << std::hex << playback.status();
        EXPECT_GT(playback.blocks().size(), 0u);
        EXPECT_EQ(taggingCaseEnabled(), c.enabledAtTheEnd);
    }
}

} // namespace
