#pragma once
// The entry points of one sequence deliverable, however they were found: looked up in a loaded plug-in, or linked into
// a controller program.

#include "platform/system/EntryPoints.h"

namespace scansim {

struct EntryPointTable
{
    entry_points::Init init = nullptr;
    entry_points::Prep prep = nullptr;
    entry_points::Check check = nullptr;
    entry_points::Run run = nullptr;
    entry_points::Receive receive = nullptr;   // only in sequences that take feedback
    entry_points::ConvProt convProt = nullptr; // only in host builds that convert older protocols
};

} // namespace scansim
