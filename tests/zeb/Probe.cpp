/*
 * Plays sequences through the playback fixture and prints what comes out, without asserting
 * anything, so the output is there to be read. The first test takes its sequence and protocol
 * edits from environment variables and falls back to zeb with no edits. The second fixes three
 * edits and lists the gradients and RF pulses of the first 13 blocks.
 */
#include "tests/fixture/Playback.h"
#include <gtest/gtest.h>
#include <iostream>
TEST(Probe, Run)
{
    physics::PlayOptions o;
    const char* e = std::getenv("PROBE_EDITS");
    std::string s = e ? e : "";
    size_t pos = 0;
    // Items are separated by semicolons, and a leading exclamation mark picks force instead of
    // set. "tr=300;!slices=0" gives set("tr", "300") and then force("slices", "0"), pushed in the
    // order written.
    while (!s.empty() && pos != std::string::npos) {
        size_t next = s.find(';', pos);
        std::string item = s.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        size_t eq = item.find('=');
        bool forced = item[0] == '!';
        std::string tag = item.substr(forced ? 1 : 0, eq - (forced ? 1 : 0));
        o.edits.push_back(forced ? physics::force(tag, item.substr(eq + 1)) : physics::set(tag, item.substr(eq + 1)));
        // After the last item npos is carried into pos, which ends the loop.
        pos = next == std::string::npos ? next : next + 1;
    }
    const char* seq = std::getenv("PROBE_SEQ");
    const physics::Playback p = physics::play(seq ? seq : "zeb", o);
    std::cout << "ok " << p.ok() << " status " << std::hex << p.status() << std::dec << " readouts " << p.readouts().size()
              << " blocks " << p.blocks().size() << "\n";
    for (const auto& m : p.messages()) std::cout << "msg: " << m << "\n";
    for (const auto& t : p.traces()) std::cout << "trace: " << t << "\n";
    int n = 0;
    for (const auto& r : p.readouts()) { if (n++ < 3) std::cout << r << "\n"; }
}
TEST(Probe, GradientOnlyBlocks)
{
    physics::PlayOptions o;
    o.edits = {physics::set("tr", "300"), physics::set("slices", "6"), physics::set("fat_sat", "quick")};
    const physics::Playback p = physics::play("zeb", o);
    int n = 0;
    for (const auto& b : p.blocks()) {
        if (n > 12) break;
        ++n;
        std::cout << "block " << b.start << " dur " << b.duration << " rf " << b.rfPulses.size() << " adc " << b.readouts.size() << "\n";
        for (const auto& g : b.gradients)
            std::cout << "   g " << g.id << " axis " << int(g.axis) << " t " << g.start << " up " << g.rampUp << " dur " << g.duration << " down " << g.rampDown << " amp " << g.amplitude << "\n";
        for (const auto& r : b.rfPulses) std::cout << "   rf " << r.id << " " << r.role << " t " << r.start << "\n";
    }
}
