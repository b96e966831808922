#pragma once
// The conversion of protocols of the older software version, whose 'Velda' mode of parallel acquisition served only
// one contrast (host builds only).

#include "platform/protocol/MrProt.h"
#include "platform/system/Status.h"

class SeqLoop;

namespace protocol_conversion {

constexpr long convertedVersion = 2010;
constexpr long patModeOther = 2; // the parallel-acquisition mode other than off (1) and Velda (3)

// A protocol of that version that combines the Velda mode with several contrasts takes the other mode; nothing else
// changes.
inline void convertParallelAcquisitionMode(const MrProt& source, MrProt& target)
{
    if (source.softwareVersion == convertedVersion && source.pat().mode == SEQ::PAT_MODE_VELDA && source.contrasts > 1)
        target.pat().mode = patModeOther;
}

// The loop's conversion, which writes the whole destination, then the mode: the sequence's own change follows it.
// 0xEE14000D, traced, when the loop's conversion fails.
Status convertWithLoop(SeqLoop& loop, const MrProt& source, MrProt& target);

} // namespace protocol_conversion
