// The single-echo field-mapping kernel: its echo time and echo counter on the flow-compensated kernel, and the
// refusal of a second contrast.

#include "src/kernels/field_mapping/SeqBuildBlockZEBFCKernelFieldMapping.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"

#include <iostream>

namespace {

constexpr const char* ident = "SBBZEBFCKernelFieldMapping";
constexpr const char* sourcePath = "src/kernels/field_mapping/FieldMappingKernel";
// Both bits must be set in the debug mode, because traceEntry compares the masked value with the
// whole mask; either bit alone prints nothing.
constexpr unsigned long entryTraceBits = 0x10001;
constexpr long contrastsPerKernel = 1;
// The debug host build's reports of a played line: the last line of the call, every line with the unit-test mode,
// and the line in the middle of the segments.
constexpr long reportLastLine = 3;
constexpr long reportCentreLine = 2;
constexpr long reportLineKind = 10;
constexpr long reportCentreKind = 50;

} // namespace

SeqBuildBlockZEBFCKernelFieldMapping::SeqBuildBlockZEBFCKernelFieldMapping(SBBList* list)
    : SeqBuildBlockZEBFCKernel(list)
{
    setIdent(ident);
}

void SeqBuildBlockZEBFCKernelFieldMapping::traceEntry(const SeqLim* lim, const char* operation) const
{
    // The null test comes first because prepTiming passes m_pLim, which is null except while prep
    // is running. Preparations in a binary-search context are left out of the trace.
    if (lim != nullptr && (lim->getSeqDebugMode() & entryTraceBits) == entryTraceBits &&
        !lim->isContextPrepForBinarySearch())
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", operation, "running");
}

bool SeqBuildBlockZEBFCKernelFieldMapping::prep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(lim, "SeqBuildBlockZEBFCKernelFieldMapping::prep");
    // The refusal comes before the inherited prep, so a protocol with two contrasts fails with a
    // status set and without reaching the base kernel's preparation.
    if (getContrasts() > contrastsPerKernel) {
        setNLSStatus(status::general);
        SEQ_TRACE_INFO("Number of contrasts set to %ld, maximum is 1", getContrasts());
        return false;
    }
    // prepTiming receives no limits of its own, so they are lent to it through this member. The
    // result is held in a local so that the pointer is cleared on failure too and never outlives
    // the call.
    m_pLim = lim;
    const bool prepared = SeqBuildBlockZEBFCKernel::prep(prot, lim, expo);
    m_pLim = nullptr;
    return prepared;
}

void SeqBuildBlockZEBFCKernelFieldMapping::reportPrepared() const
{
    std::cout << sourcePath << ".cpp: " << static_cast<const SeqBuildBlockZEBFCKernel&>(*this) << std::endl;
}

bool SeqBuildBlockZEBFCKernelFieldMapping::prepTiming(MrProt* prot)
{
    traceEntry(m_pLim, "SeqBuildBlockZEBFCKernelFieldMapping::prepTiming");
    return SeqBuildBlockZEBFCKernel::prepTiming(prot);
}

long SeqBuildBlockZEBFCKernelFieldMapping::firstEchoTime(const MrProt*) const
{
    // The protocol argument is ignored: the echo time is the one given to setEchoTime, and 0 until
    // then, so it has to be set before the timing is prepared.
    return m_lEchoTime;
}

bool SeqBuildBlockZEBFCKernelFieldMapping::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    traceEntry(lim, "SeqBuildBlockZEBFCKernelFieldMapping::run");
    return SeqBuildBlockZEBFCKernel::run(prot, lim, expo, slice);
}

long SeqBuildBlockZEBFCKernelFieldMapping::roundFillTime(long fill_us) const
{
    return fRoundUpToGradientRaster(static_cast<double>(fill_us));
}

void SeqBuildBlockZEBFCKernelFieldMapping::reportLineToTestBench(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    if constexpr (build::isDebugHost) {
        const long line = m_LineFromCenter;
        // Segments count from 0 and the halving is an integer division. With 5 segments, counter 4
        // gives the last-line report and counter 2 the centre report; with a single segment,
        // counter 0 gives all three, in the order written here.
        if (m_SegmentCounter == m_Segments - 1)
            fSEQTest(prot, lim, expo, reportLastLine, reportLineKind, line, m_SliceIndex, 0, 0);
        fSEQTest(prot, lim, expo, getUnitTestMode(), reportLineKind, line, m_SliceIndex, 0, 0);
        if (m_SegmentCounter == m_Segments / 2)
            fSEQTest(prot, lim, expo, reportCentreLine, reportCentreKind, line, m_SliceIndex, 0, 0);
    }
}
