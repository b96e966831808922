// Host build only: the conversion of protocols of an older software version, shared by the cine, real-time and
// positioning gradient-echo sequences.

#include "platform/protocol/MrProt.h"
#include "platform/system/EntryPoints.h"

namespace {

constexpr long convertedVersion = 2010;
constexpr long patModeOther = 2; // the parallel-acquisition mode other than off (1) and Velda (3)

} // namespace

// Protocols of that version that combine the Velda mode with several contrasts take the other mode. Nothing else
// changes, and the conversion cannot fail.
Status fSEQConvProt(const MrProt* source, MrProt* target)
{
    if (source->softwareVersion == convertedVersion && source->pat().mode == SEQ::PAT_MODE_VELDA &&
        source->contrasts > 1)
        target->pat().mode = patModeOther;
    return status::okPrepared;
}
