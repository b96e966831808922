/*
 * Tallies the outcome of a walk and carries it through merging, JSON and a printed summary. One
 * table of keys and member pointers drives the merge and both JSON directions, while the failures,
 * their examples, the pairs not admitted and the seconds are handled by hand in each. New failures
 * enter through fail() and merged ones through add(), and both apply the same cap on examples.
 * describe() does not use the table, so a new counter has to be written into it separately.
 */
#include "walk/Figures.h"

#include <sstream>

namespace walk {
namespace {

// Enough to reproduce a kind of failure without drowning the report.
constexpr std::size_t examplesPerKind = 3;

struct Count
{
    const char* name;
    long long Figures::*field;
};

// A counter without a row here still compiles, but it is neither merged nor written nor read back.
// The names are the JSON keys, so the writing and the reading side must agree on them.
constexpr Count counts[] = {
    {"edits", &Figures::edits},
    {"refused", &Figures::refused},
    {"accepted", &Figures::accepted},
    {"solved", &Figures::solved},
    {"prepared", &Figures::prepared},
    {"check_refused", &Figures::checkRefused},
    {"checked", &Figures::checked},
    {"played", &Figures::played},
    {"capped", &Figures::capped},
    {"readouts", &Figures::readouts},
    {"forced", &Figures::forced},
    {"forced_not_storable", &Figures::forcedNotStorable},
    {"forced_host_refused", &Figures::forcedHostRefused},
    {"forced_host_prepared", &Figures::forcedHostPrepared},
    {"forced_controller_refused", &Figures::forcedControllerRefused},
    {"forced_played", &Figures::forcedPlayed},
    {"pairs", &Figures::pairs},
};

std::size_t examplesOf(const std::vector<Failure>& examples, const std::string& kind)
{
    std::size_t n = 0;
    for (const Failure& example : examples)
        n += example.kind == kind ? 1 : 0;
    return n;
}

// The first few failures of each kind are kept as examples.
void keepExample(std::vector<Failure>& examples, const Failure& failure)
{
    // With two examples of a kind kept, a third goes in; a fourth is dropped.
    if (examplesOf(examples, failure.kind) < examplesPerKind)
        examples.push_back(failure);
}

} // namespace

void Figures::fail(const Failure& failure)
{
    // The count grows even when the example is dropped: five failures of one kind give a count of
    // 5 and three examples. A new kind starts from zero.
    ++failures[failure.kind];
    keepExample(examples, failure);
}

long long Figures::failureCount() const
{
    // Summed from the counts, since the examples are capped and would give too low a total.
    long long total = 0;
    for (const auto& [kind, n] : failures)
        total += n;
    return total;
}

void Figures::add(const Figures& other)
{
    for (const Count& count : counts)
        this->*count.field += other.*count.field;
    notAdmitted.insert(notAdmitted.end(), other.notAdmitted.begin(), other.notAdmitted.end());
    for (const auto& [kind, n] : other.failures)
        failures[kind] += n;
    // Each side may already hold its full three, so the cap is applied again: two here and three
    // there leave three, this side's two first. The order of merging therefore decides which
    // examples survive.
    for (const Failure& example : other.examples)
        keepExample(examples, example);
    seconds += other.seconds;
}

scansim::OrderedJson toJson(const Figures& figures)
{
    scansim::OrderedJson json = scansim::OrderedJson::object();
    for (const Count& count : counts)
        json[count.name] = figures.*count.field;
    json["not_admitted"] = figures.notAdmitted;
    // Created even when there are no failures, because figuresFromJson looks the key up with at(),
    // which throws if it is missing.
    json["failures"] = scansim::OrderedJson::object();
    for (const auto& [kind, n] : figures.failures)
        json["failures"][kind] = n;
    json["examples"] = scansim::OrderedJson::array();
    for (const Failure& example : figures.examples)
        json["examples"].push_back(
            {{"kind", example.kind}, {"detail", example.detail}, {"reproducer", example.reproducer}});
    json["seconds"] = figures.seconds;
    return json;
}

Figures figuresFromJson(const scansim::OrderedJson& json)
{
    Figures figures;
    for (const Count& count : counts)
        figures.*count.field = json.at(count.name).get<long long>();
    figures.notAdmitted = json.at("not_admitted").get<std::vector<std::string>>();
    for (const auto& [kind, n] : json.at("failures").items())
        figures.failures[kind] = n.get<long long>();
    // Taken over as written, without applying the cap again.
    for (const auto& example : json.at("examples"))
        figures.examples.push_back({example.at("kind").get<std::string>(), example.at("detail").get<std::string>(),
                                    example.at("reproducer").get<std::string>()});
    figures.seconds = json.at("seconds").get<double>();
    return figures;
}

std::string describe(const Figures& figures)
{
    std::ostringstream out;
    out << "edits " << figures.edits << ": refused " << figures.refused << ", accepted " << figures.accepted
        << " (solved " << figures.solved << "); on the controller prepared " << figures.prepared
        << ", refused at the check " << figures.checkRefused << ", checked " << figures.checked << ", played "
        << figures.played << " (capped " << figures.capped << "), readouts " << figures.readouts << '\n';
    out << "forced " << figures.forced << ": not storable " << figures.forcedNotStorable << ", host refused "
        << figures.forcedHostRefused << ", host prepared " << figures.forcedHostPrepared << "; controller refused "
        << figures.forcedControllerRefused << ", played " << figures.forcedPlayed << '\n';
    // The line is left open: each pair begins with its own line break, and so does the failures
    // line, which keeps the layout right with no pairs at all.
    out << "pairs " << figures.pairs << ", not admitted " << figures.notAdmitted.size();
    for (const std::string& pair : figures.notAdmitted)
        out << "\n  not admitted: " << pair;
    out << "\nfailures " << figures.failureCount() << '\n';
    for (const auto& [kind, n] : figures.failures)
        out << "  " << kind << ": " << n << '\n';
    for (const Failure& example : figures.examples)
        out << "  [" << example.kind << "] " << example.detail << "\n    " << example.reproducer << '\n';
    out << "time " << figures.seconds << " s\n";
    return out.str();
}

} // namespace walk
