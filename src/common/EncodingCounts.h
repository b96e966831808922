#pragma once
// The counts that a kernel sizes its readout and encoding tables with. The editor offers none below one, but a stored
// or forced protocol may hold one: a readout of no columns has no duration, and its gradient's amplitude, the moment
// over that duration, is no number; an encoding range of no or fewer lines runs backwards. Every kernel refuses such a
// protocol before it times anything.

#include "platform/protocol/MrProt.h"

namespace encoding_counts {

// The reason why the protocol cannot be encoded, or nullptr when every count is at least one. Partitions count in 3D
// only: a 2D protocol does not read them.
inline const char* refusal(const MrProt& prot)
{
    const MrKSpace& k = prot.kSpace();
    const struct
    {
        bool violated;
        const char* text;
    } rules[] = {
        {k.baseResolution < 1, "Base resolution below one column."},
        {k.phaseEncodingLines < 1, "Fewer than one phase-encoding line."},
        {prot.is3D() && k.partitions < 1, "Fewer than one partition."},
    };
    for (const auto& rule : rules)
        if (rule.violated)
            return rule.text;
    return nullptr;
}

} // namespace encoding_counts
