#include "platform/dialog/ProtocolEditor.h"

#include "platform/dialog/LimitSearch.h"
#include "platform/dialog/ParameterBinding.h"
#include "platform/dialog/ParameterRegistry.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/ValueText.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/TracePath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// The slice group's position and normal: three numbers (sagittal, coronal, transverse), set past the handlers.
constexpr const char* positionTag = "position";
constexpr const char* normalTag = "normal";
constexpr double shortestNormal = 1e-6;
constexpr std::size_t nearTagsShown = 3;

std::string statusText(Status s)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(s));
    return text;
}

Vector3* vectorOf(MrProt& prot, const std::string& tag)
{
    if (tag == positionTag)
        return &prot.sliceGroup().position;
    if (tag == normalTag)
        return &prot.sliceGroup().normal;
    return nullptr;
}

bool parseVector(const std::string& text, Vector3& vector)
{
    std::istringstream in(text);
    char comma = 0;
    if (!(in >> vector[0] >> comma) || comma != ',' || !(in >> vector[1] >> comma) || comma != ',' ||
        !(in >> vector[2]))
        return false;
    in >> std::ws;
    return in.eof() && std::isfinite(vector[0]) && std::isfinite(vector[1]) && std::isfinite(vector[2]);
}

std::string formatVector(const Vector3& vector)
{
    return formatNumber(vector[0]) + "," + formatNumber(vector[1]) + "," + formatNumber(vector[2]);
}

std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The link and element a tag names; null link for an unknown tag.
struct Target
{
    MrUILinkBase* link = nullptr;
    long index = 0;
};

Target targetOf(ParameterRegistry& registry, const std::string& tag)
{
    const ParsedTag parsed = parseTag(tag);
    Target target;
    if (!parsed.valid)
        return target;
    target.link = registry.find(parsed.base);
    if (!target.link)
        return target;
    if (parsed.element >= 0 && parsed.element >= target.link->elements())
        target.link = nullptr; // "matrix.1", "te.16"
    else
        target.index = parsed.element >= 0 ? parsed.element : target.link->defaultIndex();
    return target;
}

std::string unitOf(MrUILinkBase& link, long index)
{
    char* arg[solve_record::slotsPerEntry] = {};
    return link.unitId(arg, index) != text_id::none && arg[0] ? std::string(arg[0]) : std::string();
}

std::string withUnit(const std::string& value, const std::string& unit)
{
    return unit.empty() ? value : value + " " + unit;
}

// The tag as the editor lists it: "te" is "te.0".
std::string canonicalTag(const std::string& tag)
{
    const ParsedTag parsed = parseTag(tag);
    return parsed.valid && parsed.element < 0 && findParameterBinding(parsed.base) &&
                   findParameterBinding(parsed.base)->elements > 0
               ? parsed.base + ".0"
               : tag;
}

// The get-limits handlers may prepare the protocol as a trial. Once they have been asked, the last preparation is made
// plain again, so that the sequence's state and exports are those of the protocol, as the handlers that follow expect.
class PlainAfterTrials
{
public:
    PlainAfterTrials(Sequence& sequence, MrProt& prot)
        : m_sequence(sequence), m_prot(prot), m_preparations(sequence.preparations())
    {
    }
    ~PlainAfterTrials()
    {
        if (m_sequence.preparations() != m_preparations)
            m_sequence.prepare(&m_prot, prep_context::normal);
    }
    PlainAfterTrials(const PlainAfterTrials&) = delete;
    PlainAfterTrials& operator=(const PlainAfterTrials&) = delete;

private:
    Sequence& m_sequence;
    MrProt& m_prot;
    long m_preparations;
};

// The sequence's own reason among the lines it traced while an edit was prepared: its error line ("fSEQPrep Error
// from ...") or else its first trace, to the end of its first line.
std::string reasonIn(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {};
    const auto errorLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" Error from ") != std::string::npos;
    });
    const std::string& line = errorLine != lines.end() ? *errorLine : lines.front();
    std::string reason = line.substr(0, line.find('\n'));
    reason.erase(reason.find_last_not_of(" \t") + 1);
    return reason;
}

} // namespace

std::string OfferedValues::text() const
{
    std::string shown;
    auto append = [&shown](const std::string& part) { shown += (shown.empty() ? "" : ", ") + part; };
    for (const std::string& option : options)
        append(option);
    for (const Interval& interval : intervals) {
        if (interval.step <= 0.0 || interval.last <= interval.first)
            append(withUnit(formatNumber(interval.first), unit));
        else
            append(formatNumber(interval.first) + " to " + withUnit(formatNumber(interval.last), unit) +
                   " in steps of " + formatNumber(interval.step));
    }
    return shown.empty() ? "nothing" : shown;
}

ProtocolEditor::ProtocolEditor(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepare)
    : m_registry(std::make_unique<ParameterRegistry>(limits, expo, prepare))
{
}

ProtocolEditor::~ProtocolEditor() = default;

void ProtocolEditor::edit(MrProt& prot)
{
    m_registry->edit(prot);
}
MrProt& ProtocolEditor::protocol() const
{
    return m_registry->prot();
}
Sequence& ProtocolEditor::sequence()
{
    return m_registry->sequence();
}

Status ProtocolEditor::prepareAfterEdit()
{
    const Status corrected = sequence().prepare(&protocol(), prep_context::mayChangeProt);
    if (status::isFailure(corrected))
        return corrected;
    return sequence().prepare(&protocol(), prep_context::normal);
}

Status ProtocolEditor::prepareNew()
{
    // A new protocol whose times are too short for the scanner is first raised to fit. The preparation that finds it
    // too short is the editor's question: what it traces is shown only when the protocol, raised, still fails, where
    // it is the first account of why.
    std::vector<std::string> firstTraced;
    if (!newProtocolPrepares(firstTraced)) {
        const TrialCallbacks& callbacks = m_registry->callbacks();
        fUICRaiseTimesToFit(&m_registry->limits(), nullptr, callbacks.tryProt, callbacks.calcTEMin,
                            callbacks.fillTimes);
    }
    std::vector<std::string> traced;
    Status prepared = status::ok;
    {
        const seqtrace::HostTraceCapture held(false);
        prepared = prepareAfterEdit();
        traced = held.lines();
    }
    if (status::isFailure(prepared))
        traced.insert(traced.begin(), firstTraced.begin(), firstTraced.end());
    for (const std::string& line : traced)
        PLATFORM_TRACE_INFO("%s", line.c_str());
    return prepared;
}

bool ProtocolEditor::newProtocolPrepares(std::vector<std::string>& traced)
{
    const seqtrace::HostTraceCapture held(false);
    const bool prepares = !status::isFailure(sequence().prepare(&protocol(), prep_context::mayChangeProt));
    traced = held.lines();
    return prepares;
}

struct ProtocolEditor::EditStart
{
    MrProt protocol;
    std::map<std::string, std::string> values; // every tag's value as text
    std::vector<std::string> withinLimits;
};

ProtocolEditor::EditStart ProtocolEditor::startEdit()
{
    // Which tags there are is asked once for both: every link's availability, each time.
    const std::vector<std::string> names = tags();
    return EditStart{protocol(), snapshot(names), tagsWithinLimits(names)};
}

EditOutcome ProtocolEditor::apply(const std::string& tag, const std::string& valueText)
{
    EditOutcome outcome;
    if (Vector3* vector = vectorOf(protocol(), tag)) {
        Vector3 wanted{};
        if (!parseVector(valueText, wanted) ||
            (tag == normalTag && std::hypot(wanted[0], wanted[1], wanted[2]) < shortestNormal)) {
            outcome.result = EditResult::UnknownValue;
            outcome.message = tag + " = " + valueText + " is no value of it. Allowed: three numbers x,y,z" +
                              (tag == normalTag ? ", not all 0." : ".");
            return outcome;
        }
        const EditStart start = startEdit();
        *vector = wanted;
        return finishEdit(tag, valueText, start, nullptr, 0);
    }
    const Target target = targetOf(*m_registry, tag);
    if (!target.link) {
        outcome.result = EditResult::UnknownTag;
        std::string near;
        for (const std::string& name : nearTags(tag))
            near += (near.empty() ? "" : ", ") + name;
        outcome.message = "unknown tag " + tag + (near.empty() ? "." : ". Did you mean " + near + "?");
        return outcome;
    }
    MrUILinkBase& link = *target.link;
    double value = 0.0;
    if (link.kind() == LinkKind::Text) {
        outcome.result = EditResult::Refused;
        outcome.message = tag + " is shown, not set.";
        return outcome;
    }
    if (!parseValue(link, valueText, value)) {
        OfferedValues allowed;
        offered(tag, allowed);
        outcome.result = EditResult::UnknownValue;
        outcome.message = tag + " = " + valueText + " is no value of it. Allowed: " + allowed.text() + ".";
        return outcome;
    }
    if (!link.isEditable(target.index)) {
        outcome.result = EditResult::Refused;
        outcome.message = tag + " cannot be changed in this protocol.";
        return outcome;
    }
    if (!isWithinLimits(link, target.index, value, true)) {
        OfferedValues allowed;
        offered(tag, allowed);
        outcome.result = EditResult::Refused;
        outcome.message = tag + " = " + withUnit(valueText, unitOf(link, target.index)) +
                          " is refused: outside its limits. Allowed now: " + allowed.text() + ".";
        return outcome;
    }
    const EditStart start = startEdit();
    link.setNumericValue(value, target.index);
    return finishEdit(tag, valueText, start, &link, target.index);
}

struct ProtocolEditor::Verdict
{
    Status status = status::ok; // of the last preparation
    std::string conflict;       // the parameter pushed out of its limits, or what the refusal says of it
    bool solved = false;
    bool accepted() const { return status::isSuccess(status) && conflict.empty(); }
};

// Prepares after an edit; on a conflict (either preparation fails, or a parameter left its limits) the parameter's
// solver is asked, and the protocol prepared and judged again.
ProtocolEditor::Verdict ProtocolEditor::settle(const std::string& tag, const EditStart& start, MrUILinkBase* link,
                                               long index, bool describe)
{
    Verdict verdict;
    judge(verdict, tag, start, describe);
    if (verdict.accepted() || !link)
        return verdict;
    std::array<char*, solve_record::size> record{};
    if (link->solve(record.data(), &start.protocol, &start.protocol, index) == solve_answer::notSolved)
        return verdict;
    verdict.solved = true;
    judge(verdict, tag, start, describe);
    return verdict;
}

// The conflict is described as the protocol stands when it is found, before a solver tries its own changes.
void ProtocolEditor::judge(Verdict& verdict, const std::string& tag, const EditStart& start, bool describe)
{
    verdict.status = prepareAfterEdit();
    const std::string pushedOut = status::isSuccess(verdict.status) ? firstPushedOut(start.withinLimits, tag) : "";
    verdict.conflict = describe && !pushedOut.empty() ? pushedOutText(pushedOut) : pushedOut;
}

// What is not solved is undone.
EditOutcome ProtocolEditor::finishEdit(const std::string& tag, const std::string& valueText, const EditStart& start,
                                       MrUILinkBase* link, long index)
{
    EditOutcome outcome;
    Verdict verdict;
    std::string reason;
    {
        const seqtrace::HostTraceCapture traces(true);
        verdict = settle(tag, start, link, index, true);
        reason = reasonIn(traces.lines());
    }
    outcome.status = verdict.status;
    if (!verdict.accepted()) {
        outcome.message = tag + " = " + withUnit(valueText, link ? unitOf(*link, index) : "") + " is refused: ";
        if (!verdict.conflict.empty())
            outcome.message += verdict.conflict;
        else
            outcome.message += (reason.empty() ? "" : "the sequence says \"" + reason + "\"; ") +
                               (m_statusText ? m_statusText(verdict.status) : statusText(verdict.status));
        protocol() = start.protocol;
        sequence().prepare(&protocol(), prep_context::normal);
        outcome.result = EditResult::Refused;
        outcome.message += ".";
        if (link) {
            OfferedValues allowed;
            if (offered(tag, allowed))
                outcome.message += " Allowed now: " + allowed.text() + ".";
        }
        return outcome;
    }
    const std::map<std::string, std::string> valuesAfter = snapshot();
    const std::string editedTag = canonicalTag(tag);
    for (const auto& [name, after] : valuesAfter) {
        auto found = start.values.find(name);
        const std::string previous = found == start.values.end() ? "" : found->second;
        if (name != tag && name != editedTag && previous != after)
            outcome.changes.push_back({name, previous, after});
    }
    outcome.result = verdict.solved ? EditResult::Solved : EditResult::Applied;
    return outcome;
}

std::vector<std::string> ProtocolEditor::tagsWithinLimits(const std::vector<std::string>& names)
{
    const PlainAfterTrials plain(sequence(), protocol());
    std::vector<std::string> within;
    for (const std::string& name : names)
        if (liesWithinLimits(name).value_or(false))
            within.push_back(name);
    return within;
}

std::string ProtocolEditor::firstPushedOut(const std::vector<std::string>& withinBefore, const std::string& edited)
{
    const PlainAfterTrials plain(sequence(), protocol());
    const std::string editedTag = canonicalTag(edited);
    for (const std::string& name : withinBefore)
        if (name != edited && name != editedTag && !liesWithinLimits(name).value_or(true))
            return name;
    return {};
}

// "it puts sg.size = 10 outside its limits, 4 to 128 in steps of 4": the limits that the parameter's link states.
std::string ProtocolEditor::pushedOutText(const std::string& tag)
{
    std::string value;
    read(tag, value);
    OfferedValues allowed;
    const Target target = targetOf(*m_registry, tag);
    if (target.link)
        searchOfferedValues(*target.link, target.index, allowed);
    allowed.unit = target.link ? unitOf(*target.link, target.index) : "";
    return "it puts " + tag + " = " + withUnit(value, allowed.unit) + " outside its limits, " + allowed.text();
}

namespace {

bool inSequentialMode(const MrProt& prot)
{
    return prot.isSequential();
}
bool in2D(const MrProt& prot)
{
    return !prot.is3D();
}
bool always(const MrProt&)
{
    return true;
}

// Values that the protocol's own rules set past the limits their links offer: each follows another parameter, whose
// limits hold. In sequential mode the concatenations are the slices; the phase resolution follows the lines; in 2D the
// partition thickness is the slice thickness shared among the images of a slab that is not measured.
struct FollowingValue
{
    const char* tag;
    bool (*follows)(const MrProt& prot);
};
constexpr FollowingValue followingValues[] = {
    {"concatenations", inSequentialMode}, {"ph_res", always}, {"part_thickness", in2D}};

// A selection whose protocol value is none of its options shows no value (option id 0): a setting of another record,
// as the arrhythmia detection of a physiological signal that is not selected.
constexpr unsigned noOption = 0;

bool followsAnother(const std::string& tag, const MrProt& prot)
{
    return std::any_of(std::begin(followingValues), std::end(followingValues),
                       [&](const FollowingValue& value) { return tag == value.tag && value.follows(prot); });
}

} // namespace

// Whether an editable parameter's value lies within the limits or among the options its link offers now; a parameter
// that cannot be edited now (hidden, read-only, nothing offered), follows another or shows no option has none. A count
// must lie on its intervals' steps; a real value that follows from other parameters falls between the steps the
// operator types, and only its range is asked.
std::optional<bool> ProtocolEditor::liesWithinLimits(const std::string& tag)
{
    const Target target = targetOf(*m_registry, tag);
    if (!target.link || target.link->kind() == LinkKind::Text || followsAnother(tag, protocol()) ||
        !target.link->isEditable(target.index))
        return std::nullopt;
    const double value = target.link->numericValue(target.index);
    if (target.link->kind() == LinkKind::Selection && value == noOption)
        return std::nullopt;
    return isWithinLimits(*target.link, target.index, value, target.link->kind() != LinkKind::Double);
}

bool ProtocolEditor::isWithinLimits(MrUILinkBase& link, long index, double value, bool onTheGrid)
{
    OfferedValues declared;
    declared.isSelection = link.kind() == LinkKind::Selection || link.kind() == LinkKind::Switch;
    if (declared.isSelection) {
        mrstd::vector<unsigned> ids;
        mrstd::vector<bool> switches;
        unsigned long searchMode = search_mode::trustLimits;
        if (link.kind() == LinkKind::Switch) {
            static_cast<MrUILinkSelection<bool>&>(link).getOptions(switches, searchMode, index);
            return std::find(switches.begin(), switches.end(), value != 0.0) != switches.end();
        }
        static_cast<MrUILinkSelection<unsigned>&>(link).getOptions(ids, searchMode, index);
        return std::find(ids.begin(), ids.end(), static_cast<unsigned>(value)) != ids.end();
    }
    return numberWithinLimits(link, index, value, onTheGrid);
}

bool ProtocolEditor::numberWithinLimits(MrUILinkBase& link, long index, double value, bool onTheGrid)
{
    // A value counts as on an interval's grid within a thousandth of a step, as a typed decimal lands there.
    constexpr double gridTolerance = 1e-3;
    mrstd::vector<MrLimit<double>> limits;
    unsigned long searchMode = search_mode::trustLimits;
    if (link.kind() == LinkKind::Long) {
        mrstd::vector<MrLimit<long>> longs;
        static_cast<MrUILinkLimited<long>&>(link).offeredLimits(longs, searchMode, index);
        for (const MrLimit<long>& limit : longs)
            limits.emplace_back(static_cast<double>(limit.lower()), static_cast<double>(limit.increment()),
                                limit.count(), limit.flags());
    } else {
        static_cast<MrUILinkLimited<double>&>(link).offeredLimits(limits, searchMode, index);
    }
    for (const MrLimit<double>& limit : limits) {
        for (unsigned long n = 0; limit.isDoubling() && n < limit.size(); ++n)
            if (std::fabs(limit.at(n) - value) <= gridTolerance * std::fabs(limit.at(n)))
                return true;
        if (limit.isDoubling())
            continue;
        const double step = limit.isSingle() ? 1.0 : limit.increment();
        const double tolerance = gridTolerance * step;
        if (value < limit.lower() - tolerance || value > limit.last() + tolerance)
            continue;
        const double steps = (value - limit.lower()) / step;
        if (limit.isSingle() ? std::fabs(value - limit.lower()) <= tolerance
                             : !onTheGrid || std::fabs(steps - std::round(steps)) <= gridTolerance)
            return true;
    }
    return false;
}

EditOutcome ProtocolEditor::force(const std::string& tag, const std::string& valueText)
{
    EditOutcome outcome;
    if (Vector3* vector = vectorOf(protocol(), tag)) {
        Vector3 wanted{};
        outcome.result = parseVector(valueText, wanted) ? EditResult::Applied : EditResult::UnknownValue;
        if (outcome.accepted())
            *vector = wanted;
        else
            outcome.message = tag + " = " + valueText + " is no value of it. Allowed: three numbers x,y,z.";
        return outcome;
    }
    const Target target = targetOf(*m_registry, tag);
    double value = 0.0;
    if (!target.link) {
        outcome.result = EditResult::UnknownTag;
        outcome.message = "unknown tag " + tag + ".";
        return outcome;
    }
    if (!parseValue(*target.link, valueText, value)) {
        outcome.result = EditResult::UnknownValue;
        outcome.message = tag + " = " + valueText + " is no value of it.";
        return outcome;
    }
    writePastHandlers(*target.link, target.index, value);
    outcome.result = EditResult::Applied;
    return outcome;
}

// The field itself, in the protocol's units; a sequence's own parameter has no field but its handler.
void ProtocolEditor::writePastHandlers(MrUILinkBase& link, long index, double value)
{
    const ParameterBinding* binding = link.binding();
    if (!binding) {
        link.setNumericValue(value, index);
        return;
    }
    double protocolValue = value / binding->scale;
    if (link.kind() == LinkKind::Selection) {
        long number = 0;
        binding->valueOf(static_cast<unsigned>(value), number);
        protocolValue = static_cast<double>(number);
    } else if (link.kind() == LinkKind::Switch) {
        protocolValue = value != 0.0 ? SEQ::SWITCH_ON : SEQ::SWITCH_OFF;
    }
    binding->writeOnly(protocol(), m_registry->limits(), index, protocolValue);
}

bool ProtocolEditor::read(const std::string& tag, std::string& valueText) const
{
    if (Vector3* vector = vectorOf(protocol(), tag)) {
        valueText = formatVector(*vector);
        return true;
    }
    const Target target = targetOf(*m_registry, tag);
    if (!target.link)
        return false;
    valueText = formatValue(*target.link, target.link->numericValue(target.index));
    return true;
}

bool ProtocolEditor::readNumber(const std::string& tag, double& value) const
{
    const Target target = targetOf(*m_registry, tag);
    if (!target.link || target.link->kind() == LinkKind::Text)
        return false;
    value = target.link->numericValue(target.index);
    if (target.link->kind() == LinkKind::Selection && target.link->binding()) {
        long number = 0;
        target.link->binding()->valueOf(static_cast<unsigned>(value), number);
        value = static_cast<double>(number);
    }
    return true;
}

bool ProtocolEditor::readValue(const std::string& tag, ParameterValue& value) const
{
    const Target target = targetOf(*m_registry, tag);
    const LinkKind kind = target.link ? target.link->kind() : LinkKind::Text;
    value = ParameterValue{};
    value.isNumber = kind == LinkKind::Long || kind == LinkKind::Double;
    if (value.isNumber)
        value.number = target.link->numericValue(target.index);
    return read(tag, value.text);
}

bool ProtocolEditor::offered(const std::string& tag, OfferedValues& values)
{
    const Target target = targetOf(*m_registry, tag);
    values = OfferedValues{};
    if (!target.link || !target.link->isAvailable(target.index))
        return false;
    const bool found = searchOfferedValues(*target.link, target.index, values);
    values.unit = unitOf(*target.link, target.index);
    if (found && values.editable)
        keepAccepted(tag, *target.link, target.index, values);
    return found;
}

bool ProtocolEditor::wouldAccept(const std::string& tag, const EditStart& start, MrUILinkBase& link, long index,
                                 double value)
{
    protocol() = start.protocol;
    link.setNumericValue(value, index);
    const bool accepted = settle(tag, start, &link, index, false).accepted();
    protocol() = start.protocol;
    return accepted;
}

bool ProtocolEditor::settingChangesNothing(const EditStart& start, MrUILinkBase& link, long index, double value)
{
    link.setNumericValue(value, index);
    const bool unchanged = protocol() == start.protocol;
    protocol() = start.protocol;
    return unchanged;
}

void ProtocolEditor::keepAccepted(const std::string& tag, MrUILinkBase& link, long index, OfferedValues& values)
{
    // The trials are the editor's questions, not the operator's edits: what they trace is not shown.
    const seqtrace::HostTraceCapture silence(false);
    const PlainAfterTrials plain(sequence(), protocol());
    const EditStart start = startEdit();
    // The editor leaves every protocol it works on prepared plainly: setting a parameter to its present value is
    // accepted when that preparation was, unless the parameter's handlers then change the protocol (a re-derived phase
    // count); such a value is tried as any other. A grid point counts as the present value when the two differ only by
    // the rounding of the grid's sum.
    constexpr double samePointTolerance = 1e-9;
    const double present = link.numericValue(index);
    const bool presentAccepted =
        status::isSuccess(sequence().lastStatus()) && settingChangesNothing(start, link, index, present);
    const Accepts accepts = [&](double value) {
        const bool isPresent = std::fabs(value - present) <= samePointTolerance * std::max(1.0, std::fabs(present));
        return (isPresent && presentAccepted) || wouldAccept(tag, start, link, index, value);
    };
    values.options.erase(std::remove_if(values.options.begin(), values.options.end(),
                                        [&](const std::string& option) {
                                            double value = 0.0;
                                            return !parseValue(link, option, value) || !accepts(value);
                                        }),
                         values.options.end());
    const Accepts prepares = [&](double value) {
        protocol() = start.protocol;
        link.setNumericValue(value, index);
        const bool prepared = sequence().prepareForBinarySearch(&protocol()) != 0;
        protocol() = start.protocol;
        return prepared;
    };
    narrowToAccepted(values, present, {accepts, prepares});
}

namespace {

// A dialog text: the format of arg[0] with its inserts "%N!S!" (the text of arg[N]) and "%N!r!" (a numbered text of
// the system's tables in arg[N], which the stand-in shows by its number).
std::string formattedText(char* const arg[], std::size_t slots)
{
    static const std::regex insert("%([0-9])!([rS])!");
    const std::string format = arg[0];
    std::string text;
    auto copied = format.cbegin();
    for (std::sregex_iterator it(format.begin(), format.end(), insert), end; it != end; ++it) {
        text.append(copied, format.cbegin() + it->position());
        copied = format.cbegin() + it->position() + it->length();
        const auto n = static_cast<std::size_t>(std::stoul((*it)[1].str()));
        if (n >= slots || arg[n] == nullptr)
            continue;
        if ((*it)[2].str() == "S")
            text += arg[n];
        else
            text += "text " + std::to_string(reinterpret_cast<std::intptr_t>(arg[n]));
    }
    return text.append(copied, format.cend());
}

} // namespace

std::string ProtocolEditor::toolTip(const std::string& tag)
{
    const Target target = targetOf(*m_registry, tag);
    if (!target.link || !target.link->isAvailable(target.index))
        return {};
    char* arg[solve_record::slotsPerEntry] = {};
    const unsigned id = target.link->toolTipId(arg, target.index);
    if (id == text_id::none)
        return {};
    if (id == text_id::plain)
        return arg[0] != nullptr ? std::string(arg[0]) : std::string();
    if (id == text_id::format)
        return arg[0] != nullptr ? formattedText(arg, std::size(arg)) : std::string();
    return "text " + std::to_string(id);
}

std::vector<std::string> ProtocolEditor::tags() const
{
    std::vector<std::string> names;
    for (const auto& link : m_registry->links()) {
        if (!link->isArray()) {
            if (link->isAvailable(link->defaultIndex()))
                names.push_back(link->tag());
            continue;
        }
        for (long element = 0; element < link->elements() && link->isAvailable(element); ++element)
            names.push_back(link->tag() + "." + std::to_string(element));
    }
    names.push_back(positionTag);
    names.push_back(normalTag);
    return names;
}

std::vector<std::string> ProtocolEditor::nearTags(const std::string& tag) const
{
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const std::string& name : tags()) {
        const std::size_t distance = editDistance(tag, name);
        const bool sharesStart = !tag.empty() && name.compare(0, tag.size(), tag) == 0;
        if (sharesStart || distance <= std::max<std::size_t>(2, tag.size() / 3))
            scored.emplace_back(sharesStart ? 0 : distance, name);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scored.size() && i < nearTagsShown; ++i)
        names.push_back(scored[i].second);
    return names;
}

std::map<std::string, std::string> ProtocolEditor::snapshot() const
{
    return snapshot(tags());
}

std::map<std::string, std::string> ProtocolEditor::snapshot(const std::vector<std::string>& names) const
{
    std::map<std::string, std::string> values;
    for (const std::string& name : names) {
        std::string text;
        if (read(name, text))
            values[name] = text;
    }
    return values;
}
