#include "src/acquisition/CineSaturations.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"

#include <cstdio>

namespace {

constexpr double regionalSatFlipAngle = 90.0;
constexpr double chemicalSatFlipAngle = 110.0;
constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr long fatSatMode = 0;
constexpr long waterSatMode = 1;
constexpr std::size_t identLength = 16;

void setUpChemical(SeqBuildBlockCSat& block, long mode, const char* ident, MrProt& prot, SeqLim& lim)
{
    block.setFlipAngle(chemicalSatFlipAngle);
    block.setCSatMode(mode);
    block.setIdent(ident);
    block.setGSWDGradientPerformance(&prot, &lim);
}

} // namespace

void setUpCineSaturations(const CineSaturationBlocks& blocks, MrProt& prot, SeqLim& lim)
{
    char ident[identLength];
    for (int i = 0; i < CineSaturationBlocks::regionalCount; ++i) {
        SeqBuildBlockRSat& band = blocks.regional[i];
        band.setFlipAngle(regionalSatFlipAngle);
        std::snprintf(ident, sizeof ident, "ZebFC%1d", i + 1);
        band.setIdent(ident);
        band.setGSWDGradientPerformance(&prot, &lim);
    }
    setUpChemical(blocks.fat, fatSatMode, "ZebFCF", prot, lim);
    setUpChemical(blocks.water, waterSatMode, "ZebFCW", prot, lim);
    SeqBuildBlockMSat& mt = blocks.magnetisationTransfer;
    mt.setFrequencyOffset(magnetisationTransferOffset_Hz);
    mt.setIdent("ZebFC");
    mt.setGSWDGradientPerformance(&prot, &lim);
}

void setCineSaturationRequests(const CineSaturationBlocks& blocks, long requests)
{
    for (SeqBuildBlockRSat& band : blocks.regional)
        band.setRequestsPerMeasurement(requests);
    blocks.fat.setRequestsPerMeasurement(requests);
    blocks.water.setRequestsPerMeasurement(requests);
    blocks.magnetisationTransfer.setRequestsPerMeasurement(requests);
}
