/*
 * Takes a sequence from initialisation to a prepared protocol and records the outcome in one
 * Report. prepareProtocol keeps a fixed order, since a new protocol is made from the limits that
 * fSEQInit fills, and edits need a protocol to work on. A refusal travels back as false with its
 * message in the report, while bad input leaves as an exception.
 */
#include "scansim/EditorRoad.h"

#include "scansim/Parameters.h"
#include "scansim/UsageError.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Measurement.h"
#include "scansim/io/ProtocolFile.h"
#include "scansim/io/StatusText.h"

namespace scansim {
namespace {

// Stage and status are recorded on success too, so the report names the last step reached even
// when a later one throws. Only a refusal adds a message.
bool passed(Status result, Stage stage, Report& report, const std::string& what)
{
    report.stage = stage;
    report.status = result;
    if (status::isSuccess(result))
        return true;
    report.messages.push_back(what + " refused: " + describeStatus(result));
    return false;
}

bool startProtocol(HostSequence& host, const ProtocolStart& start, Report& report)
{
    report.stage = Stage::Edit; // a protocol file that cannot be read fails here, after fSEQInit passed
    if (start.file.empty())
        return passed(host.newProtocol(), Stage::Edit, report, "the new protocol");
    const ProtocolFile saved = readProtocolFile(start.file);
    // Each sequence reads the protocol fields in its own way: another sequence's protocol is not opened, nor converted,
    // which adapts the protocols of an older version of the same sequence.
    if (saved.sequence != host.sequence())
        throw FileError(start.file, "/sequence",
                        (saved.sequence.empty() ? std::string("names no sequence")
                                                : "is \"" + saved.sequence + "\", a protocol of another sequence") +
                            ", not one of " + host.sequence());
    if (!start.convert)
        return passed(host.openProtocol(saved.prot), Stage::Edit, report, start.file);
    const EntryPointTable& entries = host.entryPoints();
    if (entries.convProt == nullptr)
        throw UsageError(host.sequence() + " converts no protocols.");
    // Starts as a copy, so that whatever the converter leaves untouched keeps its saved value. The
    // && below opens the result only after the conversion has passed.
    MrProt converted = saved.prot;
    return passed(entries.convProt(&saved.prot, &converted), Stage::Edit, report, "the conversion of " + start.file) &&
           passed(host.openProtocol(converted), Stage::Edit, report, "the converted protocol");
}

bool applyEdit(HostSequence& host, const Edit& edit, Report& report, const ChangeListener& listener)
{
    const EditOutcome outcome =
        edit.forced ? host.editor().force(edit.tag, edit.value) : host.editor().apply(edit.tag, edit.value);
    // Side effects are recorded before the outcome is judged, so changes returned with a refused
    // edit still reach the report and the listener.
    for (const ::ParameterChange& change : outcome.changes) {
        const ParameterChange own{change.tag, change.before, change.after};
        report.changes.push_back(own);
        if (listener)
            listener(edit, own);
    }
    report.stage = Stage::Edit;
    report.status = outcome.status;
    // The editor's message names the tag and the value itself.
    const std::string message =
        outcome.message.empty() ? edit.tag + " = " + edit.value + " is refused" : outcome.message;
    // An unknown tag or value counts as the operator's mistake and throws; a refused edit returns
    // false, which makes prepareProtocol skip the remaining edits.
    switch (outcome.result) {
    case EditResult::Applied:
    case EditResult::Solved:
        return true;
    case EditResult::UnknownTag:
    case EditResult::UnknownValue:
        throw UsageError(message);
    case EditResult::Refused:
        break;
    }
    report.messages.push_back(message);
    return false;
}

} // namespace

bool prepareProtocol(HostSequence& host, const ProtocolStart& start, const std::vector<Edit>& edits, Report& report,
                     const ChangeListener& listener)
{
    if (!passed(host.init(), Stage::Init, report, "fSEQInit"))
        return false;
    if (std::string why; !host.admitsScanner(why)) {
        report.messages.push_back(why);
        return false;
    }
    if (!startProtocol(host, start, report))
        return false;
    for (const Edit& edit : edits)
        if (!applyEdit(host, edit, report, listener))
            return false;
    // Read before the preparation, so that a refused protocol is still reported with its values.
    // The result is held back until the exports are filled in as well.
    report.parameters = protocolParameters(host.editor());
    const bool prepared = passed(host.prepare(), Stage::Prep, report, "the preparation");
    report.exports = exportsOf(host.expo(), host.limits());
    return prepared;
}

} // namespace scansim
