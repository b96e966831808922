// Protocols of the older software version: the 'Velda' mode of parallel acquisition served only one contrast.

#include "platform/protocol/MrProt.h"
#include "platform/system/EntryPoints.h"
#include "src/common/Trace.h"
#include "src/sequences/zeb/Globals.h"

namespace {
constexpr long olderSoftwareVersion = 2010;
} // namespace

// The framework's conversion writes the whole destination, so the sequence's own change follows it.
extern "C" SEQ_EXPORT Status fSEQConvProt(const MrProt* source, MrProt* target)
{
    if (!RunLoop.convProt(source, target)) {
        SEQ_TRACE_INFO("%s SeqLoopBH::convProt(.,.) failed!_NLS_0x%lx", "fSEQConvProt",
                       static_cast<unsigned long>(status::general));
        return status::general;
    }
    if (source->softwareVersion == olderSoftwareVersion && source->pat().mode == SEQ::PAT_MODE_VELDA &&
        source->contrasts > 1)
        target->pat().mode = SEQ::PAT_MODE_LINES;
    return status::okPrepared;
}
