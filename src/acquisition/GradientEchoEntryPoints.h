#pragma once
// What the entry points of zeb, zeb_kalo and ustrel do alike: the lines and partitions that the check plays, the run
// between the traces that the debug mask asks for, and the feedback of a running measurement to the breath-hold loop
// and the real-time control.

#include "src/acquisition/GradientEchoState.h"
#include "src/common/Trace.h"

#include "platform/loops/RealTimeControl.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Status.h"

#include <cstddef>
#include <type_traits>

namespace gradient_echo {

// The debug mask's bits of the run's traces: the run's own, and its start and its end.
constexpr unsigned long runTraceBit = 0x2000;
constexpr unsigned long startTraceBit = 0x1;
constexpr unsigned long finishTraceBit = 0x2;

inline bool hasBits(unsigned long mask, unsigned long bits)
{
    return (mask & bits) == bits;
}

// Each pair of line and partition named `times` times over.
template <std::size_t count> void nameCheckPairs(SeqLoop& loop, const long (&pairs)[count][2], int times)
{
    for (int t = 0; t < times; ++t)
        for (const auto& pair : pairs)
            loop.setPairsOfLinesPartitionToCheck(pair[0], pair[1]);
}

// The check plays the corners of k-space: twice the four corners in 3D or with elliptical scanning, four times both
// ends of the lines in 2D. False, traced, for another dimension.
inline bool nameCornerPairs(SeqLoop& loop, const MrProt& prot, const ReorderingResults& k)
{
    constexpr int cornerRounds = 2;
    constexpr int lineEndRounds = 4;
    const long lastLine = k.lines - 1;
    const long lastPartition = k.partitions - 1;
    if (prot.is3D() || prot.kSpace().ellipticalScanning) {
        const long corners[4][2] = {{0, 0}, {0, lastPartition}, {lastLine, 0}, {lastLine, lastPartition}};
        nameCheckPairs(loop, corners, cornerRounds);
        return true;
    }
    if (prot.kSpace().dimension == SEQ::DIM_2) {
        const long ends[2][2] = {{0, 0}, {lastLine, 0}};
        nameCheckPairs(loop, ends, lineEndRounds);
        return true;
    }
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQCheck", static_cast<int>(prot.kSpace().dimension));
    return false;
}

// fSEQRun: `play` runs the loop and tells whether it played to the end; a loop that stopped gives its status.
template <class Loop, class Play> Status runTraced(Loop& loop, const SeqLim& lim, Play&& play)
{
    const unsigned long mask = lim.getSeqDebugMode();
    const char* name = lim.getMyOrigFilename().c_str();
    if (hasBits(mask, runTraceBit | startTraceBit))
        SEQ_TRACE_INFO("%s: () <%s> started", "fSEQRun", name);
    if (!play())
        return loop.getNLSStatus();
    if (hasBits(mask, runTraceBit) && (mask & (startTraceBit | finishTraceBit)) != 0)
        SEQ_TRACE_INFO("%s: () <%s> finished", "fSEQRun", name);
    return status::ok;
}

// fSEQReceive: a breath-hold loop takes the record first; the real-time control takes the mouse's.
template <class Loop> Status receive(Loop& loop, RealTimeControl& control, SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    if constexpr (std::is_base_of_v<SeqLoopBH, Loop>) {
        if (!loop.receive(lim, expo, data)) {
            SEQ_TRACE_ERROR("%s: SeqLoopBH::receive failed.", "fSEQReceive:");
            return loop.getNLSStatus();
        }
    }
    if (!control.receiveMouseData(data)) {
        SEQ_TRACE_ERROR("%s: RTControl.receiveMouseData failed.", "fSEQReceive:");
        return status::general;
    }
    return status::ok;
}

} // namespace gradient_echo
