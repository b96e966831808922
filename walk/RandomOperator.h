#pragma once
// The random operator: picks a parameter that the editor offers now and a value for it, either among the values
// offered (a point of an interval's grid, an interval's ends more often than the rest, or an option) or outside
// them (past an end, off the grid, zero, negative, huge, an option not offered, a zero normal).

#include "scansim/Options.h"

#include "platform/dialog/ProtocolEditor.h"

#include <cstdint>
#include <optional>
#include <random>

namespace walk {

class RandomOperator
{
public:
    explicit RandomOperator(std::uint64_t seed) : m_engine(seed) {}

    // An edit within what the editor offers; none when no parameter offers anything.
    std::optional<scansim::Edit> withinLimits(ProtocolEditor& editor);
    // A forced edit with a value outside what the editor offers; none when no parameter has such a value.
    std::optional<scansim::Edit> outsideLimits(ProtocolEditor& editor);

private:
    std::optional<std::string> offeredValue(ProtocolEditor& editor, const std::string& tag);
    std::optional<std::string> valueOutside(ProtocolEditor& editor, const std::string& tag);
    std::string vectorWithin(const std::string& tag);
    std::string vectorOutside(const std::string& tag);
    double uniform(double first, double last);
    long below(long count);
    bool chance(double probability);

    std::mt19937_64 m_engine;
};

// The slice group's position and normal: any three numbers, of which the editor offers none.
bool isVectorTag(const std::string& tag);

// A number as a value text with every digit the editor needs.
std::string numberText(double value);

} // namespace walk
