#pragma once
// Values of the limits that follow from the system: the hint text and the field of view.

#include <cstddef>
#include <string>

// The hint text of a sequence type, built on the given date ("Mmm dd yyyy").
const char* hintText(long sequenceType, const char* buildDate);

// The hint text of the cine sequences: a blank line, then the given lines and the build date, each indented and
// padded to one width.
std::string cineHintText(const char* const* lines, std::size_t count, const char* buildDate);
template <std::size_t N> std::string cineHintText(const char* const (&lines)[N], const char* buildDate)
{
    return cineHintText(lines, N, buildDate);
}

// The smallest field of view and the default one for the gradient coil's largest field of view (mm): a whole number
// of 1-mm steps that ends at the largest and starts at or above `smallest`.
struct FieldOfViewLimits
{
    double minimum;
    double maximum;
    double defaultValue;
};
constexpr double standardSmallestFov_mm = 50.0;
FieldOfViewLimits fieldOfViewLimits(double fovMax, double smallest = standardSmallestFov_mm);
