#pragma once
// A gradient-echo kernel set up as a sequence sets it up, for one protocol, with the blocks it plays caught in memory.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/events/RFPulse.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "tests/fixture/PlayedBlock.h"
#include "tests/fixture/Readouts.h"

#include <vector>

namespace kernel_test {

// A dwell time per oversampled sample that gives about 260 Hz per pixel at 128 columns.
constexpr long dwell_ns = 15000;
constexpr long lines = 128;
constexpr long centreLine = lines / 2;

// A readout window relative to the readout: width, echo position in the window and echo column.
struct ReadoutWindow
{
    double width = 1.0;
    double asymmetry = 0.5;
    double centre = 0.5;
};

class CaughtBlocks : public events::EventSink
{
public:
    CaughtBlocks() { m_previous = events::setEventSink(this); }
    ~CaughtBlocks() override { events::setEventSink(m_previous); }
    Status blockPlayed(const events::BlockView& block) override
    {
        blocks.push_back(physics::copyBlock(block));
        return status::ok;
    }
    std::vector<physics::PlayedBlock> blocks;

private:
    events::EventSink* m_previous = nullptr;
};

class KernelSetup
{
public:
    KernelSetup();

    // Calculates the timing and prepares the kernel (or a derived one in its place); false keeps its status.
    bool prepare() { return prepare(kernel); }
    bool prepare(SeqBuildBlockZEBKernel& k);
    // Plays one kernel call for each line.
    bool play(const std::vector<long>& linesToPlay, long partition = 0) { return play(kernel, linesToPlay, partition); }
    bool play(SeqBuildBlockZEBKernel& k, const std::vector<long>& linesToPlay, long partition = 0);
    // The readouts of what was played, integrated from their excitation.
    std::vector<physics::Readout> readouts() const;
    const std::vector<physics::PlayedBlock>& blocks() const { return caught.blocks; }

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    KernelCalculationLimits limits;
    sRF_PULSE_SINC pulse{"SRFExcit"};
    sSLICE_POS slice;
    SeqBuildBlockZEBKernel kernel{nullptr};
    ReadoutWindow windows[2];
    CaughtBlocks caught;
};

// The total moment of the block's lobes on one axis.
double totalMoment(const physics::PlayedBlock& block, physics::Axis axis);

} // namespace kernel_test
