#pragma once
// The flow cine with three encodings of their own vencs besides the reference, one on each axis: the dialog holds a
// single encoding, so the protocol is written with them and played from its file.

#include "tests/fixture/Playback.h"

#include "scansim/io/ProtocolFile.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace flow_test {

// Four echoes of each of the four segments that a TR measures.
constexpr long fourEncodingsTR_us = 400000;

inline physics::Playback playThreeEncodings()
{
    physics::PlayOptions prepare;
    prepare.run = false;
    MrProt prot = physics::play("kad_bel_lumo", prepare).protocol();
    MrFlow& flow = prot.flow();
    flow.count = 3;
    flow.venc = {150.0, 60.0, 250.0, 0.0};
    flow.direction = {SEQ::FLOW_DIR_SLICE, SEQ::FLOW_DIR_PHASE, SEQ::FLOW_DIR_READ, SEQ::FLOW_DIR_NONE};
    prot.tr()[0] = fourEncodingsTR_us;
    const std::string file = physics::removedAtExit(::testing::TempDir() + "kad_bel_lumo_three_encodings_" +
                                                    std::to_string(::getpid()) + ".json");
    scansim::saveProtocolFile(file, prot, "kad_bel_lumo");
    physics::PlayOptions options;
    options.protocolFile = file;
    return physics::play("kad_bel_lumo", options);
}

} // namespace flow_test
