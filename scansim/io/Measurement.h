#pragma once
// Check and run of a prepared protocol, the same for the host build in scansim and for a controller program: the
// event log, the counts of what was played, the feedback records handed to fSEQReceive when their time has come, the
// operator's stop, and progress on a terminal.

#include "scansim/io/EntryPointTable.h"
#include "scansim/io/Report.h"
#include "scansim/io/Rhythm.h"

#include "platform/events/EventSink.h"
#include "platform/protocol/SEQData.h"

#include <optional>
#include <string>
#include <vector>

class MrProt;
class SeqLim;
class SeqExpo;

namespace scansim {

struct MeasurementPlan
{
    std::string sequence;
    std::string eventsFile; // empty: no event log
    Rhythm rhythm;
    std::vector<SEQData> feedback;                  // in the order of time
    std::optional<double> stopAfter;                // s of measurement time
    bool showProgress = false;                      // on a terminal, for runs that take more than a moment
    OrderedJson parameters = OrderedJson::object(); // the protocol as the editor shows it, for the log's first line
    events::EventSink* observer = nullptr;          // also sees every block; a failure status it answers ends the run
};

// The exported results of the last preparation, as the report shows them.
ExportValues exportsOf(const SeqExpo& expo, const SeqLim& lim);

// fSEQCheck, then fSEQRun. Fills the report's stage, status, stopped and played. Throws FileError when the event log
// cannot be written.
void checkAndRun(const EntryPointTable& entries, MrProt& prot, SeqLim& lim, SeqExpo& expo, const MeasurementPlan& plan,
                 Report& report);

} // namespace scansim
