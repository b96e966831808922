// The host prepares one protocol after another in the same plug-in: a retro-gated preparation must leave nothing
// behind that the next, not retro-gated protocol would export, so that the host exports what a fresh controller does.

#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/ScannerChoice.h"

#include "platform/protocol/SeqExpo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr long retroReconstructionParameter = 24;

struct Exports
{
    double measureTime;
    double totalTime;
    double energy;
    long retroParameter;
};

Exports exportsOf(scansim::HostSequence& host)
{
    const SeqExpo& e = host.expo();
    return {e.getMeasureTimeUsec(), e.getTotalMeasureTimeUsec(), e.getRFEnergyInSequence_Ws(),
            e.getRAVAProgramParam(retroReconstructionParameter)};
}

// The new protocol with one more method of the first signal, forced past the offered ones.
Exports prepareWith(scansim::HostSequence& host, const char* method)
{
    EXPECT_TRUE(status::isSuccess(host.newProtocol()));
    (void)host.editor().force("sig_mode1", method);
    EXPECT_TRUE(status::isSuccess(host.prepare())) << method;
    return exportsOf(host);
}

TEST(HostState, ARetroGatedPreparationLeavesNothingForTheNext)
{
    for (const char* scanner : {"3t", "1.5t-slow"}) {
        for (const char* method : {"none", "ecg-trigger"}) {
            scansim::HostSequence host("zeb_kalo", scansim::chooseScanner(scanner, KALO_BUILD_DIR).config,
                                       scansim::BuildPaths{KALO_BUILD_DIR});
            ASSERT_EQ(host.init(), status::okPrepared);
            const Exports fresh = prepareWith(host, method);
            (void)prepareWith(host, "ecg-retro");
            const Exports afterRetro = prepareWith(host, method);
            EXPECT_EQ(afterRetro.measureTime, fresh.measureTime) << scanner << " " << method;
            EXPECT_EQ(afterRetro.totalTime, fresh.totalTime) << scanner << " " << method;
            EXPECT_EQ(afterRetro.energy, fresh.energy) << scanner << " " << method;
            EXPECT_EQ(afterRetro.retroParameter, fresh.retroParameter) << scanner << " " << method;
        }
    }
}

} // namespace
