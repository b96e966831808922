// The flow-encoding kernel's events of one encoded line: the bipolar pairs placed on their axes, the header's
// velocity encoding, and the line's closing flags.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"

#include "platform/events/EventBlock.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double vencHeaderScale = 10.0; // the header holds venc / 10
constexpr unsigned short headerVenc = 0; // free parameters of the header
constexpr unsigned short headerDirection = 1;
constexpr unsigned short headerSign = 2;

} // namespace

// Works backwards from `next`: the positive lobe ends there, and the negative lobe ends where the
// positive one starts. With next at 3000 us and two lobes of 800 us, the positive one starts at
// 2200 and the negative one at 1400.
void SeqBuildBlockZEBFQKernel::placeBefore(long e, long next)
{
    m_FlowQuantPos[e].setStartTime(next - m_FlowQuantPos[e].getTotalTime());
    m_FlowQuantNeg[e].setStartTime(m_FlowQuantPos[e].getStartTime() - m_FlowQuantNeg[e].getTotalTime());
}

// The order is reversed here: the positive lobe comes first, at the start time of m_SSRefoc,
// because on the slice axis the pair plays instead of m_SSRefoc and m_SSComp.
void SeqBuildBlockZEBFQKernel::placeSlicePair(long e)
{
    m_FlowQuantPos[e].setStartTime(m_SSRefoc.getStartTime());
    m_FlowQuantNeg[e].setStartTime(m_FlowQuantPos[e].getStartTime() + m_FlowQuantPos[e].getTotalTime());
}

void SeqBuildBlockZEBFQKernel::markEncoding(long e, const SeqBuildBlockHadamard& excitation)
{
    MdhProxy& h = m_Readout.getMDH();
    // Fractions are cut toward zero, so a venc of 155 is stored as 15, the same as 150.
    const auto venc = static_cast<short>(std::trunc(m_venc[e] / vencHeaderScale));
    h.setFreeParameterByIndex(headerVenc, static_cast<unsigned short>(venc));
    h.setFreeParameterByIndex(headerDirection, static_cast<unsigned short>(m_FlowDirUI[e]));
    // A sign of zero counts as positive and is written as 1.
    h.setFreeParameterByIndex(headerSign, m_FlowGradientSign[e] >= 0 ? 1 : 0);
    h.setCset(e);
    // One header object serves line after line, so the bit has to be cleared as well as set, or a
    // line would inherit it from the one before.
    if (excitation.getHadamardLoopCounter() != 0)
        h.addToEvalInfoMask(MDH_2NDHADAMARPULSE);
    else
        h.deleteFromEvalInfoMask(MDH_2NDHADAMARPULSE);
    if (build::isHost)
        cSeqUT::setVencIndex(e - 1);
}

// On the slice and read axes the bipolar pair replaces the compensating gradients, while on the
// phase axis it is added ahead of the table. m_currentvenc must be set before the call, since it
// selects the lobes.
bool SeqBuildBlockZEBFQKernel::playEncodedLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                                               SeqBuildBlockHadamard& excitation, const char* operation)
{
    const long e = m_currentvenc;
    m_OSC2.setStartTime(m_SBBExcitation[0].getlStartTimeInEventBlock());
    m_OSC2.run();
    if (isEncoding(e, SEQ::FLOW_DIR_SLICE)) {
        placeSlicePair(e);
        m_FlowQuantPos[e].run();
        m_FlowQuantNeg[e].run();
    } else {
        m_SSRefoc.run();
        m_SSComp.run();
    }
    if (!runExcitation(excitation, prot, lim, expo, slice, operation))
        return false;
    m_TABPE.run();
    m_TABPERefoc.run();
    if (isEncoding(e, SEQ::FLOW_DIR_PHASE)) {
        placeBefore(e, m_TABPE.getStartTime());
        m_FlowQuantPos[e].run();
        m_FlowQuantNeg[e].run();
    }
    if (isEncoding(e, SEQ::FLOW_DIR_READ)) {
        placeBefore(e, m_RO.getStartTime());
        m_FlowQuantPos[e].run();
        m_FlowQuantNeg[e].run();
    } else {
        m_ROComp.run();
        m_RODephas.run();
    }
    m_RO.run();
    // With a negative segment counter the excitation and gradients play, but nothing is sampled.
    if (m_SegmentCounter >= 0)
        playReadout(m_ADC01zSet, m_Readout, m_ADC01zNeg);
    m_SSpoil.run();
    return true;
}

bool SeqBuildBlockZEBFQKernel::runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // Lines with a negative counter borrow the first segment's excitation: counters -2 and 0 both
    // give index 0.
    return runEncodedLine(prot, lim, expo, slice, m_SBBExcitation[std::max(m_SegmentCounter, 0L)],
                          "SeqBuildBlockZEBFQKernel::runTiming");
}

bool SeqBuildBlockZEBFQKernel::runEncodedLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                                              SeqBuildBlockHadamard& excitation, const char* operation)
{
    markEncoding(m_currentvenc, excitation);
    if (!playEncodedLine(prot, lim, expo, slice, excitation, operation))
        return false;
    if (!runPartitionTables(*prot, operation))
        return false;
    if (m_SegmentCounter == 0 && m_Line == 0)
        for (long c = 0; c < std::min(m_Contrasts, maxContrasts); ++c) {
            // c stays below 2, so one contrast marks m_Readout alone and two mark m_Readout2 as
            // well.
            MdhProxy& h = (c == 0 ? m_Readout : m_Readout2).getMDH();
            h.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
            h.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        }
    closeLine(*prot, m_SegmentCounter);
    return true;
}
