#pragma once
// Which protocol field each limit tag stands for, and how its value reads and writes, in the units of SeqLim (us, mm,
// degrees, Hz per pixel, option codes). A switch reads as its option code (1 off, 2 on); the bandwidth reads from and
// writes to the dwell time; multiple series is stored inverted. The dialog and the default protocol use this one table.

#include "platform/protocol/MrProt.h"

#include <string>
#include <vector>

class SeqLim;

struct ProtocolBinding
{
    const char* tag;
    bool indexed; // an array parameter: te, tr, ti, td, bw, flow_comp
    double (*get)(const MrProt& prot, long index, const SeqLim& lim);
    void (*set)(MrProt& prot, long index, double value, const SeqLim& lim);
};

// The binding of a tag, or nullptr.
const ProtocolBinding* findBinding(const std::string& tag);
const std::vector<ProtocolBinding>& protocolBindings();
