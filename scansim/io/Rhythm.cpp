/*
 * Turns the text of --rhythm into a Rhythm and hands it to the physiological unit. parseRhythm
 * does all the checking; applyRhythm passes on what it is given.
 */
#include "scansim/io/Rhythm.h"

#include "platform/events/PhysioUnit.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace scansim {
namespace {

// A heart beats at most 300 times a minute; a pause of a minute is the longest a script may hold.
constexpr long shortestInterval_ms = 200;
constexpr long longestInterval_ms = 60000;
constexpr std::size_t maxIntervals = 100000;

long parseInterval(const std::string& part)
{
    char* end = nullptr;
    // strtol sets errno only on failure, so an older error must be cleared to tell an overflow
    // apart.
    errno = 0;
    const long value = std::strtol(part.c_str(), &end, 10);
    if (part.empty() || end != part.c_str() + part.size() || errno != 0)
        throw std::invalid_argument("--rhythm: '" + part + "' is not a whole number of ms");
    if (value < shortestInterval_ms || value > longestInterval_ms)
        throw std::invalid_argument("--rhythm: " + part + " ms is outside " + std::to_string(shortestInterval_ms) +
                                    " to " + std::to_string(longestInterval_ms) + " ms");
    return value;
}

} // namespace

Rhythm parseRhythm(const std::string& text)
{
    Rhythm rhythm;
    if (text.empty())
        return rhythm;
    if (text == "flat") {
        rhythm.flat = true;
        return rhythm;
    }
    std::size_t start = 0;
    // For "800,900" the first part is "800" and start moves to 4; then no comma is left and substr
    // runs to the end of the text. A trailing comma leaves an empty part, which parseInterval
    // refuses.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        rhythm.intervals_ms.push_back(parseInterval(text.substr(start, comma - start)));
        if (rhythm.intervals_ms.size() > maxIntervals)
            throw std::invalid_argument("--rhythm: more than " + std::to_string(maxIntervals) + " intervals");
        if (comma == std::string::npos)
            return rhythm;
        start = comma + 1;
    }
}

void applyRhythm(const Rhythm& rhythm)
{
    // Reset first: an empty rhythm sets nothing more and so leaves the unit's own.
    physio::resetPhysiology();
    if (rhythm.flat)
        physio::setCardiacFlatLine();
    else if (!rhythm.intervals_ms.empty())
        physio::setCardiacRhythm(rhythm.intervals_ms);
}

} // namespace scansim
