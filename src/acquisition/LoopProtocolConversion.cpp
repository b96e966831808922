/*
 * Runs the loop's own protocol conversion and then adjusts the parallel-acquisition mode in the
 * target. The mode comes second because the loop writes the whole target; a failed loop conversion
 * returns before it.
 */
#include "src/acquisition/ProtocolConversion.h"

#include "src/common/Trace.h"

#include "platform/loops/SeqLoop.h"

namespace protocol_conversion {

Status convertWithLoop(SeqLoop& loop, const MrProt& source, MrProt& target)
{
    if (!loop.convProt(&source, &target)) {
        SEQ_TRACE_INFO("%s SeqLoopBH::convProt(.,.) failed!_NLS_0x%lx", "fSEQConvProt",
                       static_cast<unsigned long>(status::general));
        return status::general;
    }
    convertParallelAcquisitionMode(source, target);
    return status::okPrepared;
}

} // namespace protocol_conversion
