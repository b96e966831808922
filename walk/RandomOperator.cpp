/*
 * Draws random protocol edits for the walk, as a tag plus a value text. Both public picks read the
 * editor's tags once, draw tags until one yields a value, and send position and normal down a
 * separate path because the editor offers no values for them. The other tags are asked for their
 * offered options or intervals, from which a value inside or outside is built. Every draw advances
 * the one engine, so adding or reordering a draw changes all later picks for a given seed.
 */
#include "walk/RandomOperator.h"

#include "platform/dialog/ParameterBinding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace walk {
namespace {

constexpr const char* positionTag = "position";
constexpr const char* normalTag = "normal";
// Tries at finding a parameter with something to offer before the operator gives up.
constexpr int tagTries = 40;
// An interval's first and last values are each picked this often, being where limits go wrong.
constexpr double endChance = 0.1;
// Otherwise a value a few steps from the present one is picked this often, the rest of the time any.
constexpr double nudgeChance = 0.5;
// Applies in both directions, so a nudge has seven outcomes, from -3 to +3, including no move.
constexpr long nudgeSteps = 3;
// The slice group's centre stays within this distance of the isocentre along each axis (mm).
constexpr double positionReach_mm = 40.0;
constexpr double hugeValue = 1.0e9;
constexpr long stepsPast = 10;
// Two grid points closer than this part of a step are one.
constexpr double gridTolerance = 1e-6;
constexpr int significantDigits = 12;

// Cuts at the first dot, so "name.1" gives "name"; without a dot, find returns npos and the whole
// tag is kept.
std::string baseOf(const std::string& tag)
{
    return tag.substr(0, tag.find('.'));
}

long gridPoints(const OfferedValues::Interval& interval)
{
    if (interval.step <= 0.0 || interval.last <= interval.first)
        return 1;
    // The tolerance goes in before the floor because a quotient can fall just short: 0 to 0.3 in
    // steps of 0.1 divides to 2.9999999999999996, which must still count as 3 steps and so 4
    // points.
    return static_cast<long>(std::floor((interval.last - interval.first) / interval.step + gridTolerance)) + 1;
}

bool isOffered(const OfferedValues& values, double value)
{
    for (const OfferedValues::Interval& interval : values.intervals) {
        // An interval without a step still needs a divisor here; 1.0 avoids dividing by zero.
        const double step = interval.step > 0.0 ? interval.step : 1.0;
        const double steps = (value - interval.first) / step;
        if (value >= interval.first - gridTolerance * step && value <= interval.last + gridTolerance * step &&
            std::fabs(steps - std::round(steps)) <= gridTolerance)
            return true;
    }
    return false;
}

} // namespace

// The walk also uses this to decide which refusals are acceptable, so a tag added here is no
// longer reported when the editor refuses it.
bool isVectorTag(const std::string& tag)
{
    return tag == positionTag || tag == normalTag;
}

std::string numberText(double value)
{
    char text[64];
    // Twelve digits drop the rounding noise of grid arithmetic: 0.1 * 3 is written as 0.3. The
    // longest such text is about 20 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%.*g", significantDigits, value);
    return text;
}

double RandomOperator::uniform(double first, double last)
{
    return std::uniform_real_distribution<double>(first, last)(m_engine);
}

long RandomOperator::below(long count)
{
    // The upper bound is inclusive, hence count - 1. A count of 0 also gives 0, so callers that
    // index with the result must rule out an empty list first.
    return count <= 1 ? 0 : std::uniform_int_distribution<long>(0, count - 1)(m_engine);
}

bool RandomOperator::chance(double probability)
{
    return std::bernoulli_distribution(probability)(m_engine);
}

std::optional<scansim::Edit> RandomOperator::withinLimits(ProtocolEditor& editor)
{
    const std::vector<std::string> tags = editor.tags();
    for (int attempt = 0; attempt < tagTries && !tags.empty(); ++attempt) {
        // Tags are drawn with replacement: one may come up twice and another not at all before the
        // tries run out.
        const std::string& tag = tags[static_cast<std::size_t>(below(static_cast<long>(tags.size())))];
        const std::optional<std::string> value = isVectorTag(tag) ? vectorWithin(tag) : offeredValue(editor, tag);
        if (value)
            return scansim::Edit{tag, *value, false};
    }
    return std::nullopt;
}

std::optional<scansim::Edit> RandomOperator::outsideLimits(ProtocolEditor& editor)
{
    const std::vector<std::string> tags = editor.tags();
    for (int attempt = 0; attempt < tagTries && !tags.empty(); ++attempt) {
        const std::string& tag = tags[static_cast<std::size_t>(below(static_cast<long>(tags.size())))];
        const std::optional<std::string> value = isVectorTag(tag) ? vectorOutside(tag) : valueOutside(editor, tag);
        // The flag makes the reproducer command use --force instead of --set.
        if (value)
            return scansim::Edit{tag, *value, true};
    }
    return std::nullopt;
}

std::optional<std::string> RandomOperator::offeredValue(ProtocolEditor& editor, const std::string& tag)
{
    OfferedValues values;
    if (!editor.offered(tag, values) || !values.editable)
        return std::nullopt;
    if (values.isSelection) {
        if (values.options.empty())
            return std::nullopt;
        return values.options[static_cast<std::size_t>(below(static_cast<long>(values.options.size())))];
    }
    if (values.intervals.empty())
        return std::nullopt;
    const OfferedValues::Interval& interval =
        values.intervals[static_cast<std::size_t>(below(static_cast<long>(values.intervals.size())))];
    const long points = gridPoints(interval);
    long point = below(points);
    double current = 0.0;
    // The chances are tested in turn: first value 10%, last 9%, nudge 40.5%. Otherwise, or when
    // the present value can't be read, the uniform pick above stands.
    if (chance(endChance))
        point = 0;
    else if (chance(endChance))
        point = points - 1;
    else if (chance(nudgeChance) && editor.readNumber(tag, current) && interval.step > 0.0) {
        // A nudge: a few steps from the present value, as an operator tunes a protocol.
        const long here = std::lround((current - interval.first) / interval.step);
        // With 5 points and the present value at point 1, the draw spans -2 to 4 and is clamped to
        // 0 to 4.
        point = std::clamp(here + below(2 * nudgeSteps + 1) - nudgeSteps, 0L, points - 1);
    }
    return numberText(interval.first + static_cast<double>(point) * interval.step);
}

std::optional<std::string> RandomOperator::valueOutside(ProtocolEditor& editor, const std::string& tag)
{
    OfferedValues values;
    if (!editor.offered(tag, values) || !values.editable)
        return std::nullopt;
    if (values.isSelection) {
        std::vector<std::string> others;
        const ParameterBinding* binding = findParameterBinding(baseOf(tag));
        for (std::size_t i = 0; binding != nullptr && i < binding->optionCount; ++i)
            if (std::find(values.options.begin(), values.options.end(), binding->options[i].name) ==
                values.options.end())
                others.push_back(binding->options[i].name);
        // A switch has no option table: its other state is the one outside.
        const bool named = binding != nullptr && binding->optionCount > 0;
        // Runs only if no option names are known and a single state is offered: "on" alone yields
        // "off". With both states offered, nothing lies outside.
        for (const char* state : {"on", "off"})
            if (!named && values.options.size() == 1 && values.options.front() != state)
                others.push_back(state);
        if (others.empty())
            return std::nullopt;
        return others[static_cast<std::size_t>(below(static_cast<long>(others.size())))];
    }
    if (values.intervals.empty())
        return std::nullopt;
    double lowest = values.intervals.front().first;
    double highest = values.intervals.front().last;
    double step = 1.0;
    // The span covers all intervals, while the step kept is the last positive one.
    for (const OfferedValues::Interval& interval : values.intervals) {
        lowest = std::min(lowest, interval.first);
        highest = std::max(highest, interval.last);
        if (interval.step > 0.0)
            step = interval.step;
    }
    const double past = static_cast<double>(1 + below(stepsPast)) * step;
    // For 10 to 50 in steps of 5 and a past of 10, these are 0, 60, -55, 0, 1e9, -1e9, 12.5 and
    // 500.
    const double candidates[] = {
        lowest - past, highest + past, -std::fabs(highest) - step, 0.0,
        hugeValue,     -hugeValue,     lowest + 0.5 * step,        highest * 10.0,
    };
    std::vector<double> outside;
    // A candidate may still be offered, such as 0 in an interval starting there, or a value on
    // another interval's grid, so each is checked against all of them.
    for (double candidate : candidates)
        if (!isOffered(values, candidate))
            outside.push_back(candidate);
    if (outside.empty())
        return std::nullopt;
    return numberText(outside[static_cast<std::size_t>(below(static_cast<long>(outside.size())))]);
}

std::string RandomOperator::vectorWithin(const std::string& tag)
{
    if (tag == positionTag)
        return numberText(std::round(uniform(-positionReach_mm, positionReach_mm))) + "," +
               numberText(std::round(uniform(-positionReach_mm, positionReach_mm))) + "," +
               numberText(std::round(uniform(-positionReach_mm, positionReach_mm)));
    // A main axis, a tilt in one plane or a fully oblique direction, a third of the time each.
    double n[3] = {0.0, 0.0, 0.0};
    const long axis = below(3);
    // This component stays 1, so the length is at least 1 and the division below can't be by zero.
    // With axis 2, kind 1 and a draw of 0.75, the length is 1.25 and the normal "0.6,0,0.8".
    n[axis] = 1.0;
    const long kind = below(3);
    if (kind >= 1)
        n[(axis + 1) % 3] = uniform(-1.0, 1.0);
    if (kind == 2)
        n[(axis + 2) % 3] = uniform(-1.0, 1.0);
    const double length = std::hypot(n[0], n[1], n[2]);
    return numberText(n[0] / length) + "," + numberText(n[1] / length) + "," + numberText(n[2] / length);
}

std::string RandomOperator::vectorOutside(const std::string& tag)
{
    if (tag == positionTag) {
        // The smaller reach gives "400,0,-400", ten times the distance used within limits.
        const double reach = chance(0.5) ? hugeValue : 10.0 * positionReach_mm;
        return numberText(reach) + ",0," + numberText(-reach);
    }
    // No direction at all, or one that is not of unit length.
    return chance(0.5) ? "0,0,0" : "0,3,4";
}

} // namespace walk
