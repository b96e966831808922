#pragma once
// The measurement loop of the gradient-echo sequences: one of the framework's loops with the number of lines that one
// physiological trigger starts. The breath-hold loop serves the sequences that hold their breath, the plain loop the
// real-time and positioning builds; both get the same code:
//
//     using LocalSeqLoop = LocalSeqLoopOn<SeqLoopBH>;   // or LocalSeqLoopOn<SeqLoop>

#include "platform/loops/SeqLoop.h"
#include "platform/loops/SeqLoopBH.h"

template <class BaseLoop> class LocalSeqLoopOn : public BaseLoop
{
public:
    // Kernel-mode bit of the dummy kernel calls, which keep a slice counter of their own.
    static constexpr long dummyKernelBit = 0x40;

    LocalSeqLoopOn() = default;
    ~LocalSeqLoopOn() override = default;

    // A trigger is awaited at the start of every group of (lines per trigger x slices of the concatenation) kernel
    // calls, counted within the concatenation. The protocol and the limits are not read.
    bool performStandardECG(MrProt*, SeqLim*) override
    {
        const long group = m_lLinesPerTrigger * this->getlSlicesInConcat();
        return this->getlKernelCallsInConcat() % group == 0;
    }

    // The slice that the current kernel call belongs to, counted within the concatenation.
    long getlSliceNumber(long lKernelMode) const
    {
        return (lKernelMode & dummyKernelBit) != 0 ? this->getlDummySliceCounter() : this->getlSliceInConcat();
    }

    // How many lines the sequence acquires after one trigger; never below 1.
    void setlLinesPerTrigger(long lLines) { m_lLinesPerTrigger = lLines; }
    long getlLinesPerTrigger() const { return m_lLinesPerTrigger; }

private:
    long m_lLinesPerTrigger = 1;
};
