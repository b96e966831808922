/*
 * Stores, for each tag, one limit per declared index and answers whether a value is allowed, what
 * the nearest allowed value of a range is, and where a limit starts and ends. The range and option
 * setters go through declare(), which creates or lengthens an entry before the setter overwrites
 * one slot. Reads go through find(), or through limitArray(), whose view points into the stored
 * vector. The two lookups treat an index past the end differently: find() uses the last limit, the
 * array view uses entry 0. Separately, the declared hardware requirements are compared with the
 * connected system.
 */
#include "platform/protocol/SeqLim.h"

#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"
#include "platform/system/TracePath.h"

#include <algorithm>
#include <cmath>

namespace {

// Values this close to a step of a range count as on it: limits are declared in decimal steps such as 0.01.
constexpr double stepTolerance = 1e-6;

constexpr double microsecondsPerMillisecond = 1000.0;

// Matches whole items separated by spaces or commas. For type "12" in "123, 12", the hit at 0 is
// followed by '3' and rejected, and the search goes on to the hit at 5, which ends the list and
// counts.
bool listsSystemType(const std::string& list, const std::string& type)
{
    // find() locates an empty type even in an empty list, where both boundary tests would pass, so
    // it is ruled out first.
    if (type.empty()) {
        return false;
    }
    for (std::size_t at = list.find(type); at != std::string::npos; at = list.find(type, at + 1)) {
        const bool startsItem = at == 0 || list[at - 1] == ' ' || list[at - 1] == ',';
        const std::size_t end = at + type.size();
        const bool endsItem = end == list.size() || list[end] == ' ' || list[end] == ',';
        if (startsItem && endsItem) {
            return true;
        }
    }
    return false;
}

} // namespace

bool LimitRange::contains(double value) const
{
    // A range may be declared descending, so the bounds are sorted here, while steps are still
    // counted from first.
    const double low = std::min(first, last);
    const double high = std::max(first, last);
    if (value < low - stepTolerance || value > high + stepTolerance) {
        return false;
    }
    if (step == 0.0) {
        return true;
    }
    // The grid starts at first, not at zero: with first 1 and step 4, the values 5 and 9 fit but 4
    // and 8 do not. The tolerance is a fraction of a step and grows with the step count, because
    // rounding error does too: at 5000 steps it is 0.005 of a step.
    const double steps = (value - first) / step;
    return std::fabs(steps - std::round(steps)) < stepTolerance * std::max(1.0, std::fabs(steps));
}

double LimitRange::nearest(double value) const
{
    const double low = std::min(first, last);
    const double high = std::max(first, last);
    const double clamped = std::clamp(value, low, high);
    if (step == 0.0) {
        return clamped;
    }
    // For first 10, last 30 and step 4, the value 17 lies 1.75 steps up, rounds to 2 steps and
    // gives 18.
    const double onStep = first + std::round((clamped - first) / step) * step;
    return std::clamp(onStep, low, high);
}

bool ParLim::allows(double value) const
{
    if (kind == Options) {
        return std::find(options.begin(), options.end(), static_cast<long>(value)) != options.end();
    }
    return std::any_of(ranges.begin(), ranges.end(),
                       [value](const LimitRange& range) { return range.contains(value); });
}

double ParLim::minimum() const
{
    if (kind == Options) {
        return options.empty() ? 0.0 : static_cast<double>(*std::min_element(options.begin(), options.end()));
    }
    // Seeded from the first range rather than 0, otherwise ranges that are all positive would
    // report a minimum of 0. Without ranges the result is 0.
    double result = ranges.empty() ? 0.0 : std::min(ranges.front().first, ranges.front().last);
    for (const LimitRange& range : ranges) {
        result = std::min(result, std::min(range.first, range.last));
    }
    return result;
}

double ParLim::maximum() const
{
    if (kind == Options) {
        return options.empty() ? 0.0 : static_cast<double>(*std::max_element(options.begin(), options.end()));
    }
    double result = ranges.empty() ? 0.0 : std::max(ranges.front().first, ranges.front().last);
    for (const LimitRange& range : ranges) {
        result = std::max(result, std::max(range.first, range.last));
    }
    return result;
}

void ParLim::setInc(double increment)
{
    for (LimitRange& range : ranges) {
        range.step = increment;
    }
}

Status ParLimArray::checkArrayIndex(long index) const
{
    if (index >= 0 && index < size()) {
        return status::ok;
    }
    PLATFORM_TRACE_INFO("%s: %s: Index=%ld > Array Size[0-%ld]",
                        "ParLimArray::checkArrayIndex:", "ParLimArray::operator []", index, size() - 1);
    return status::general;
}

const ParLim& ParLimArray::operator[](long index) const
{
    // Static, so the returned reference outlives the call.
    static const ParLim undeclared;
    if (size() == 0) {
        return undeclared;
    }
    const bool valid = status::isSuccess(checkArrayIndex(index));
    return (*m_indices)[static_cast<std::size_t>(valid ? index : 0)];
}

SeqLim::SeqLim() = default;

// An undeclared tag yields a view of size 0. The view holds a pointer into the map's entry, which
// unordered_map does not move when other tags are added.
ParLimArray SeqLim::limitArray(const std::string& tag) const
{
    const Entry* found = entry(tag);
    return ParLimArray(found == nullptr ? nullptr : &found->indices);
}

SeqLim::Entry* SeqLim::entry(const std::string& tag)
{
    const auto found = m_entries.find(tag);
    return found == m_entries.end() ? nullptr : &found->second;
}

const SeqLim::Entry* SeqLim::entry(const std::string& tag) const
{
    const auto found = m_entries.find(tag);
    return found == m_entries.end() ? nullptr : &found->second;
}

// Makes sure the slot for index exists and returns its entry; a negative index counts as 0.
// Existing slots are never removed, so declaring a lower index again keeps the higher ones.
SeqLim::Entry& SeqLim::declare(const std::string& tag, long index)
{
    Entry* existing = entry(tag);
    if (existing == nullptr) {
        existing = &m_entries.emplace(tag, Entry{tag, {}}).first->second;
        // Runs only when the tag is new, which keeps each tag once in the order list however often
        // it is declared again.
        m_tagOrder.push_back(tag);
    }
    const std::size_t wanted = static_cast<std::size_t>(std::max(0L, index)) + 1;
    if (existing->indices.size() < wanted) {
        // Indices skipped over take the limit of the last declared one.
        const ParLim filler = existing->indices.empty() ? ParLim{} : existing->indices.back();
        // Declaring index 3 after only index 0 gives four slots, with 1 to 3 copied from 0,
        // display and search modes included. The calling setter then replaces the limit in slot 3.
        existing->indices.resize(wanted, filler);
    }
    return *existing;
}

const ParLim* SeqLim::find(const std::string& tag, long index) const
{
    const Entry* found = entry(tag);
    if (found == nullptr || found->indices.empty()) {
        return nullptr;
    }
    const std::size_t last = found->indices.size() - 1;
    // Clamps at both ends: with two declared indices, 5 reads slot 1 and -1 reads slot 0.
    return &found->indices[std::min(static_cast<std::size_t>(std::max(0L, index)), last)];
}

ParLim* SeqLim::find(const std::string& tag, long index)
{
    // Casting const away is legitimate because this overload is called on a non-const SeqLim,
    // whose entries are not const either.
    return const_cast<ParLim*>(static_cast<const SeqLim*>(this)->find(tag, index));
}

long SeqLim::declaredCount(const std::string& tag) const
{
    const Entry* found = entry(tag);
    return found == nullptr ? 0 : static_cast<long>(found->indices.size());
}

// Replaces values and default but leaves the slot's display and search modes as they were.
// Clearing the options makes defaultOption() return 0 for a limit that was an option list before.
void SeqLim::setRanges(const std::string& tag, long index, std::vector<LimitRange> ranges, double defaultValue)
{
    Entry& declared = declare(tag, index);
    ParLim& limit = declared.indices[static_cast<std::size_t>(std::max(0L, index))];
    limit.kind = ParLim::Numeric;
    limit.ranges = std::move(ranges);
    limit.defaultValue = defaultValue;
    limit.options.clear();
}

void SeqLim::setNumeric(const std::string& tag, long index, double minimum, double maximum, double increment,
                        double defaultValue)
{
    setRanges(tag, index, {LimitRange{minimum, maximum, increment}}, defaultValue);
}

void SeqLim::setOptions(const std::string& tag, long index, const std::vector<long>& options)
{
    Entry& declared = declare(tag, index);
    ParLim& limit = declared.indices[static_cast<std::size_t>(std::max(0L, index))];
    limit.kind = ParLim::Options;
    limit.ranges.clear();
    limit.options.clear();
    for (long option : options) {
        // Zeros mark unused slots: {0, 4, 0, 2} is stored as 4, 2 with default 4. If nothing
        // remains, the limit allows no value and its default is 0.
        if (option != 0) {
            limit.options.push_back(option);
        }
    }
    limit.defaultValue = static_cast<double>(limit.defaultOption());
}

void SeqLim::setOptions(const std::string& tag, long index, std::initializer_list<long> options)
{
    setOptions(tag, index, std::vector<long>(options));
}

// Reaches only the indices declared so far and ignores an unknown tag, so it has to follow the
// declaration.
void SeqLim::setDisplayMode(const std::string& tag, long mode)
{
    if (Entry* found = entry(tag)) {
        for (ParLim& limit : found->indices) {
            limit.displayMode = mode;
        }
    }
}

void SeqLim::setSearchMode(const std::string& tag, long mode)
{
    if (Entry* found = entry(tag)) {
        for (ParLim& limit : found->indices) {
            limit.searchMode = mode;
        }
    }
}

void SeqLim::addPhysioMode(long signalMask, long method, long, long)
{
    m_physioModes.push_back({signalMask, method});
}

bool SeqLim::isPhysioModeAllowed(long signal, long method) const
{
    return std::any_of(m_physioModes.begin(), m_physioModes.end(), [&](const PhysioMode& mode) {
        // One shared signal bit is enough, but the method must be equal. A signal of 0 matches no
        // mode.
        return (mode.signalMask & signal) != 0 && mode.method == method;
    });
}

void SeqLim::setAllowedFrequency(double minimum, double maximum)
{
    m_dMinFrequency = minimum;
    m_dMaxFrequency = maximum;
}

bool SeqLim::isSystemSupported() const
{
    const MSUProxy magnet;
    const GPAProxy gradients;
    const double frequency = MeasNucleus("1H").getLarmorConstHz() * magnet.getNominalB0();
    const bool frequencyAllowed =
        m_dMaxFrequency <= 0.0 || (frequency >= m_dMinFrequency && frequency <= m_dMaxFrequency);
    const bool typeAllowed = !listsSystemType(m_notSupportedSystemTypes, magnet.getSystemType());
    // The rise time is in microseconds per mT/m, so 5 gives 1000 / 5 = 200 T/m/s; a shorter rise
    // time means a higher slew rate.
    const double slewRate = microsecondsPerMillisecond / gradients.getGradMinRiseTimeAbsolute(); // T/m/s
    const bool gradientsSuffice =
        gradients.getGradMaxAmplAbsolute() >= m_dRequiredGradAmpl && slewRate >= m_dRequiredGradSlewRate;
    return frequencyAllowed && typeAllowed && gradientsSuffice;
}
