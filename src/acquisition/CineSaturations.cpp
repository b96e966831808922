/*
 * Configures a sequence's saturation blocks as one set. `forEachBlock` is the one place that knows
 * the optional water block, so gradient performance, request counts and the summed duration cover
 * the same blocks. Naming goes block by block, since flip angles, modes and idents differ by type.
 * The set holds references and a pointer, so changes land in the sequence's own blocks.
 */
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

void nameChemical(SeqBuildBlockCSat& block, long mode, const char* ident)
{
    block.setFlipAngle(chemicalSatFlipAngle);
    block.setCSatMode(mode);
    block.setIdent(ident);
}

// Every block of the set, the water saturation where there is one.
template <class F> void forEachBlock(const CineSaturationBlocks& blocks, F f)
{
    // `f` is called with three different block types; the callers below take each as a
    // SeqBuildBlock&. A block added to the set must be added here, or it gets no requests and is
    // absent from the duration.
    for (SeqBuildBlockRSat& band : blocks.regional)
        f(band);
    f(blocks.fat);
    if (blocks.water != nullptr)
        f(*blocks.water);
    f(blocks.magnetisationTransfer);
}

} // namespace

void nameCineSaturations(const CineSaturationBlocks& blocks)
{
    char ident[identLength];
    for (int i = 0; i < CineSaturationBlocks::regionalCount; ++i) {
        SeqBuildBlockRSat& band = blocks.regional[i];
        band.setFlipAngle(regionalSatFlipAngle);
        // Counts from 1, so the bands are ZebFC1 to ZebFC8. With the terminating null that is 7
        // characters, within `identLength`.
        std::snprintf(ident, sizeof ident, "ZebFC%1d", i + 1);
        band.setIdent(ident);
    }
    nameChemical(blocks.fat, fatSatMode, "ZebFCF");
    if (blocks.water != nullptr)
        nameChemical(*blocks.water, waterSatMode, "ZebFCW");
    // This block gets a frequency offset here, and no flip angle is set.
    SeqBuildBlockMSat& mt = blocks.magnetisationTransfer;
    mt.setFrequencyOffset(magnetisationTransferOffset_Hz);
    mt.setIdent("ZebFC");
}

void setUpCineSaturations(const CineSaturationBlocks& blocks, MrProt& prot, SeqLim& lim)
{
    nameCineSaturations(blocks);
    forEachBlock(blocks, [&](SeqBuildBlock& block) { block.setGSWDGradientPerformance(&prot, &lim); });
}

void setCineSaturationRequests(const CineSaturationBlocks& blocks, long requests)
{
    forEachBlock(blocks, [requests](SeqBuildBlock& block) { block.setRequestsPerMeasurement(requests); });
}

long cineSaturationDuration(const CineSaturationBlocks& blocks)
{
    // A sequence without water saturation adds nothing for it.
    long sum = 0;
    forEachBlock(blocks, [&sum](SeqBuildBlock& block) { sum += block.getDurationPerRequest(); });
    return sum;
}
