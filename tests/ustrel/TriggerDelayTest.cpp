// A trigger delay before the trigger cannot be waited: the preparation refuses it, while a delay of 0 is prepared.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using physics::force;
using physics::set;

// Every case selects a trigger signal, forces a delay in milliseconds and stops after the
// preparation, as the run is switched off. A refused case must fail in the Prep stage with exactly
// this status, while a prepared one needs only to succeed.
constexpr Status refusedDelay = 0xE8240015u;

struct Case
{
    const char* name;
    const char* signal;
    const char* delay_ms;
    bool prepared;
};

// GoogleTest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

class TriggerDelay : public testing::TestWithParam<Case>
{
};

TEST_P(TriggerDelay, IsRefusedBeforeTheRunWhenNegative)
{
    const Case& c = GetParam();
    physics::PlayOptions options;
    options.edits = {set("sig_mode1", c.signal), force("trig_delay1", c.delay_ms)};
    options.run = false;
    const physics::Playback p = physics::play("ustrel", options);
    // The return keeps the zero delay away from the checks below, which expect a failure.
    if (c.prepared) {
        EXPECT_TRUE(p.ok()) << c << std::hex << " 0x" << p.status();
        return;
    }
    EXPECT_FALSE(p.ok()) << c;
    // A failure in any later stage would mean that the delay got past the preparation.
    EXPECT_EQ(p.stage(), scansim::Stage::Prep) << c;
    EXPECT_EQ(p.status(), refusedDelay) << c << std::hex << " 0x" << p.status();
}

INSTANTIATE_TEST_SUITE_P(Ustrel, TriggerDelay,
                         testing::Values(Case{"ecg_negative", "ecg-trigger", "-100", false},
                                         Case{"respiration_negative", "respiration-trigger", "-100", false},
                                         Case{"ecg_zero", "ecg-trigger", "0", true}),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
