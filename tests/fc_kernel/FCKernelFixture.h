#pragma once
// A flow-compensated kernel set up as the cardiac sequences set it up, with the blocks it plays caught in memory.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/EventSink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "tests/fixture/PlayedBlock.h"
#include "tests/fixture/Readouts.h"

#include <string>
#include <vector>

namespace fc_test {

class CaughtBlocks : public events::EventSink
{
public:
    CaughtBlocks() { m_previous = events::setEventSink(this); }
    ~CaughtBlocks() override { events::setEventSink(m_previous); }
    Status blockPlayed(const events::BlockView& block) override
    {
        blocks.push_back(physics::copyBlock(block));
        for (const events::SyncEvent& sync : block.syncs)
            syncChannels.push_back({sync.id, sync.channel});
        return status::ok;
    }
    struct SyncChannel
    {
        std::string id;
        long channel;
    };
    std::vector<physics::PlayedBlock> blocks;
    std::vector<SyncChannel> syncChannels; // of every sync played, in order

private:
    events::EventSink* m_previous = nullptr;
};

template <class Kernel> class KernelSetup
{
public:
    KernelSetup();

    // Reorders and prepares the kernel for the protocol as it stands; false keeps the kernel's status.
    bool prepare(double asymmetry = 0.5);
    // Plays the kernel calls of one partition (lines / segments calls).
    bool playCalls(long calls);
    std::vector<physics::Readout> readouts() const;
    const std::vector<physics::PlayedBlock>& blocks() const { return caught.blocks; }
    // Sum of the durations of the played blocks, and of the energies of their RF pulses (Ws).
    long playedDuration() const;
    double playedEnergy() const;

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    KernelCalculationLimits limits;
    Slice geometry; // the slice the kernel plays, prepared by prepare()
    sSLICE_POS slice;
    Kernel kernel;
    CaughtBlocks caught;
};

// The imaging readouts (phase-stabilisation readouts left out).
std::vector<physics::Readout> imagingReadouts(const std::vector<physics::Readout>& all);

} // namespace fc_test
