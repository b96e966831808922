// fSEQInit may run again on a plug-in that stays loaded. A handler that calls the one it replaced must then not find
// itself in its own slot (it would call itself until the stack ran out): after two runs every parameter's offered
// values are answered, and a new protocol and an edit come out as after one.

#include "BuiltSequences.h"

#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/io/ProtocolFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using scansim_test::buildDir;
using scansim_test::builtSequences;

struct Outcome
{
    std::vector<std::string> offered; // the tags whose offered values were answered
    std::string newProtocol;
    std::string edited;
};

Outcome afterInits(const std::string& sequence, int inits)
{
    const scansim::BuildPaths paths{buildDir()};
    auto host =
        std::make_unique<scansim::HostSequence>(sequence, scansim::chooseScanner("3t", paths.buildDir).config, paths);
    for (int i = 0; i < inits; ++i)
        EXPECT_FALSE(status::isFailure(host->init()));
    (void)host->newProtocol();
    Outcome outcome;
    outcome.newProtocol = scansim::protocolToText(host->prot(), sequence);
    for (const std::string& tag : host->editor().tags()) {
        OfferedValues values;
        if (host->editor().offered(tag, values))
            outcome.offered.push_back(tag);
    }
    (void)host->editor().apply("matrix", "256");
    outcome.edited = scansim::protocolToText(host->prot(), sequence);
    return outcome;
}

class SecondInitialisation : public ::testing::TestWithParam<std::string>
{
};

TEST_P(SecondInitialisation, KeepsEveryHandlerChainAsTheFirstLeftIt)
{
    const Outcome once = afterInits(GetParam(), 1);
    const Outcome twice = afterInits(GetParam(), 2);
    EXPECT_FALSE(once.offered.empty());
    EXPECT_EQ(twice.offered, once.offered);
    EXPECT_EQ(twice.newProtocol, once.newProtocol);
    EXPECT_EQ(twice.edited, once.edited);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SecondInitialisation, ::testing::ValuesIn(builtSequences()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
