// The dialog of the time-of-flight sequence once fSEQInit has run twice on one loaded plug-in: its handlers that call
// the ones they replaced must not find themselves in their own slots (they would call themselves until the stack ran
// out), so that every parameter's limits and availability are answered and an edit solves as after one run.

#include "platform/dialog/ProtocolEditor.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Outcome
{
    long matrix;
    double tr;
    long multipleSeries;
    std::vector<std::string> available;

    bool operator==(const Outcome& o) const
    {
        return matrix == o.matrix && tr == o.tr && multipleSeries == o.multipleSeries && available == o.available;
    }
};

// The parameters the editor offers, then the protocol after edits that reach the three chaining handlers: the matrix
// solver, TR's limits and multiple series' availability.
Outcome editedAfter(int inits)
{
    const scansim::BuildPaths paths{KAD_ORM_BUILD_DIR};
    auto host =
        std::make_unique<scansim::HostSequence>("kad_orm", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    for (int i = 0; i < inits; ++i)
        EXPECT_FALSE(status::isFailure(host->init()));
    EXPECT_FALSE(status::isFailure(host->newProtocol()));
    Outcome outcome{};
    for (const std::string& tag : host->editor().tags()) {
        OfferedValues values;
        if (host->editor().offered(tag, values))
            outcome.available.push_back(tag);
    }
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"tr", "30"}, {"dim", "2D"}, {"multiple_series", "off"}, {"matrix", "512"}};
    for (const auto& [tag, value] : edits)
        (void)host->editor().apply(tag, value);
    const MrProt& p = host->prot();
    outcome.matrix = p.kSpace().baseResolution;
    outcome.tr = static_cast<double>(p.tr()[0]);
    outcome.multipleSeries = p.recon().multipleSeries;
    return outcome;
}

TEST(Dialog, SecondInitialisationKeepsEveryHandlerChain)
{
    const Outcome once = editedAfter(1);
    EXPECT_FALSE(once.available.empty());
    EXPECT_TRUE(editedAfter(2) == once);
}

} // namespace
