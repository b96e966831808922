#pragma once
// The editor's road to a prepared protocol, the same for scansim's commands and for the physics test fixture:
// fSEQInit, the protocol (new, opened or converted), the operator's edits in order, and a plain preparation.

#include "scansim/HostSequence.h"
#include "scansim/Options.h"
#include "scansim/io/Report.h"

#include <functional>
#include <string>
#include <vector>

namespace scansim {

struct ProtocolStart
{
    std::string file;     // empty: a new protocol
    bool convert = false; // the file holds an older protocol that the sequence converts
};

// Tells of an edit's effect on another parameter.
using ChangeListener = std::function<void(const Edit& edit, const ParameterChange& change)>;

// Fills the report's stage, status, messages, changes, parameters and exports. Answers false at the first refusal of
// the sequence (the report says where and why). Throws UsageError for an unknown tag or value, FileError for a bad
// protocol file.
bool prepareProtocol(HostSequence& host, const ProtocolStart& start, const std::vector<Edit>& edits, Report& report,
                     const ChangeListener& listener = {});

} // namespace scansim
