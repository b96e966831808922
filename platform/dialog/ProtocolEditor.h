#pragma once
// The protocol editor as the operator meets it: edits by tag and value text, each through the parameter's handlers
// and, on a conflict, through its solver; the values a parameter offers; the list of tags. An edit conflicts when the
// protocol then does not prepare, or when it pushes another parameter whose value lay within the limits its link
// offered out of them (the limits as the handlers state them, nothing tried). No conflict is a value that lay outside
// its limits before, one that the protocol's rules make follow another (the concatenations in sequential mode, the
// phase resolution, the partition thickness in 2D), a selection that shows none of its options, or a real value that
// falls between the offered steps.
//
// Construct the editor for a sequence's limits BEFORE fSEQInit runs: it installs the parameters with their stock
// handlers, onto which fSEQInit registers the sequence's own. Then hand it the protocol to edit.
//
// Values are read and written in the editor's units: times in ms (TE, TR, TI, TD), lengths in mm, bandwidths in
// Hz/pixel, angles in degrees. A switch is "on" or "off"; a selection takes its readable name ("3D",
// "ecg-trigger") or the protocol's number for it ("4").

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Sequence.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MrUILinkBase;
class ParameterRegistry;

// What else changed with an edit.
struct ParameterChange
{
    std::string tag;
    std::string before;
    std::string after;
};

// The values a parameter offers: numeric intervals [first, last, step] or the names of its options.
struct OfferedValues
{
    struct Interval
    {
        double first;
        double last;
        double step;
    };
    std::vector<Interval> intervals;
    std::vector<std::string> options;
    std::string unit; // of the intervals: "ms", "mm", ...
    bool isSelection = false;
    bool editable = false;
    std::string text() const; // "3.43 to 60 ms in steps of 0.01", "2D, 3D"
};

// A parameter's value as a report gives it: a number in the editor's units, or the text of a selection or switch.
struct ParameterValue
{
    bool isNumber = true;
    double number = 0.0;
    std::string text;
};

enum class EditResult
{
    Applied,     // the protocol prepares with the new value
    Solved,      // it prepares after the solver changed other parameters (see changes)
    Refused,     // the value is not allowed or the conflict was not solved; the protocol is as before
    UnknownTag,  // see message for the near names
    UnknownValue // the text is no value of this parameter; see message for the allowed ones
};

struct EditOutcome
{
    EditResult result = EditResult::Refused;
    Status status = status::ok; // of the last preparation
    std::string message;        // why refused, and what is allowed
    std::vector<ParameterChange> changes;
    bool accepted() const { return result == EditResult::Applied || result == EditResult::Solved; }
};

class ProtocolEditor
{
public:
    ProtocolEditor(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepare);
    ~ProtocolEditor();
    ProtocolEditor(const ProtocolEditor&) = delete;
    ProtocolEditor& operator=(const ProtocolEditor&) = delete;

    // The protocol the edits go to; it must outlive the editor's use of it.
    void edit(MrProt& prot);
    MrProt& protocol() const;
    Sequence& sequence();

    // A protocol made as the editor makes a new one: the declared defaults (already in prot), a preparation that may
    // change the protocol, TE, TR and TI raised while it does not prepare, then a plain preparation.
    Status prepareNew();
    // A preparation that may change the protocol, then a plain one: what follows every accepted edit.
    Status prepareAfterEdit();

    // The operator's edit: tag ("te.1", "dim", "te" = "te.0") and the value's text.
    EditOutcome apply(const std::string& tag, const std::string& valueText);
    // Writes the value into the protocol past every handler and solver, correcting nothing.
    EditOutcome force(const std::string& tag, const std::string& valueText);

    // The value's text in the editor's units; false for an unknown tag.
    bool read(const std::string& tag, std::string& valueText) const;
    // A tag's value as a number in the editor's units (option ids are given as the protocol's numbers).
    bool readNumber(const std::string& tag, double& value) const;
    bool readValue(const std::string& tag, ParameterValue& value) const;
    // What the editor would offer for the tag, after the limit search the parameter asks for.
    bool offered(const std::string& tag, OfferedValues& values);
    // The tool-tip the parameter's handler gives: its text, "text N" for a numbered text of the system's tables, or
    // empty without one.
    std::string toolTip(const std::string& tag);
    // Every tag the operator can edit now: arrays by their elements in use ("te.0", "te.1").
    std::vector<std::string> tags() const;
    // The tags closest to a misspelt one, best first.
    std::vector<std::string> nearTags(const std::string& tag) const;

    // How a refusal names a status: by default its eight hexadecimal digits; a driver may add the meaning.
    using StatusText = std::string (*)(Status status);
    void describeStatusWith(StatusText describe) { m_statusText = describe; }

private:
    // The first question asked of a new protocol; what its preparation traced is held in `traced`.
    bool newProtocolPrepares(std::vector<std::string>& traced);
    struct EditStart; // the protocol as an edit found it
    EditStart startEdit();
    struct Verdict; // on an edit written into the protocol
    Verdict settle(const std::string& tag, const EditStart& start, MrUILinkBase* link, long index, bool describe);
    void judge(Verdict& verdict, const std::string& tag, const EditStart& start, bool describe);
    EditOutcome finishEdit(const std::string& tag, const std::string& valueText, const EditStart& start,
                           MrUILinkBase* link, long index);
    // Narrows what the link offers to the values that the editor accepts when each is set alone.
    void keepAccepted(const std::string& tag, MrUILinkBase& link, long index, OfferedValues& values);
    bool wouldAccept(const std::string& tag, const EditStart& start, MrUILinkBase& link, long index, double value);
    // Whether writing the value through the link's handlers leaves the protocol as the edit found it.
    bool settingChangesNothing(const EditStart& start, MrUILinkBase& link, long index, double value);
    // A conflict that the preparation does not see: a parameter pushed out of the limits its link offers.
    std::vector<std::string> tagsWithinLimits(const std::vector<std::string>& names);
    std::string firstPushedOut(const std::vector<std::string>& withinBefore, const std::string& edited);
    std::optional<bool> liesWithinLimits(const std::string& tag);
    std::string pushedOutText(const std::string& tag);
    // onTheGrid: the value must also lie on an interval's steps.
    bool isWithinLimits(MrUILinkBase& link, long index, double value, bool onTheGrid);
    bool numberWithinLimits(MrUILinkBase& link, long index, double value, bool onTheGrid);
    void writePastHandlers(MrUILinkBase& link, long index, double value);
    // Every tag's value as text, or that of the tags given (as tags() lists them).
    std::map<std::string, std::string> snapshot() const;
    std::map<std::string, std::string> snapshot(const std::vector<std::string>& names) const;

    std::unique_ptr<ParameterRegistry> m_registry;
    StatusText m_statusText = nullptr;
};
