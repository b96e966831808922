/*
 * Builds the hint texts shown for a sequence and the limits of its field of view. Both text
 * functions pad their lines to fixed widths with snprintf and put the build date in the last line
 * where there is one. The limits are plain arithmetic and share nothing with the texts.
 */
#include "src/acquisition/LimitValues.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

constexpr double defaultFov = 300.0;
constexpr double wholeStepTolerance = 0.0002;

struct HintLine
{
    int indent;
    const char* text;
};
constexpr HintLine standardHint[] = {
    {12, "Application: Gradient echo sequence for T1 and T2* weighted imaging."},
    {17, "Basics: 2D and 3D imaging; up to 2 contrasts; segmentation; inversion pulse"},
    {17, "Build : "},
};
constexpr HintLine realTimeHint[] = {
    {12, "Application: Real time 2D gradient echo imaging"},
    {25, "Only single slice."},
    {17, "Basics: 2D imaging with Morl or spoiled contrast"},
};
constexpr int hintLineWidth = 98;
constexpr int buildLineWidth = 99;

constexpr int cineHintIndent = 8;
constexpr int cineHintWidth = 64;
constexpr int cineHintBlankLine = 48;
constexpr const char* cineBuildLabel = "CreatedOn: ";
constexpr int cineBuildLabelLength = 11;
constexpr std::size_t cineHintLineSize = 128;

} // namespace

const char* hintText(long sequenceType, const char* buildDate)
{
    // The returned pointer refers to this one buffer, so the next call overwrites the text. Three
    // lines of at most 127 characters with their breaks stay below its size.
    static char text[512];
    const HintLine* lines = sequenceType == 1 ? realTimeHint : standardHint;
    std::size_t used = 0;
    text[used++] = '\n';
    for (int i = 0; i < 3; ++i) {
        const bool buildLine = sequenceType != 1 && i == 2;
        char line[128];
        std::snprintf(line, sizeof line, "%*s%s%s", lines[i].indent, "", lines[i].text, buildLine ? buildDate : "");
        const int width = buildLine ? buildLineWidth : hintLineWidth;
        const int written = std::snprintf(text + used, sizeof text - used, "%-*s\n", width, line);
        used += static_cast<std::size_t>(std::max(0, written));
    }
    return text;
}

std::string cineHintText(const char* const* lines, std::size_t count, const char* buildDate)
{
    std::string text(cineHintBlankLine, ' ');
    text += '\n';
    char line[cineHintLineSize];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%*s%-*s\n", cineHintIndent, "", cineHintWidth, lines[i]);
        text += line;
    }
    // The label's 11 characters are taken off the width, so this line ends in the same column as
    // those above.
    std::snprintf(line, sizeof line, "%*s%s%-*s\n", cineHintIndent, "", cineBuildLabel,
                  cineHintWidth - cineBuildLabelLength, buildDate);
    text += line;
    return text;
}

FieldOfViewLimits fieldOfViewLimits(double fovMax, double smallest)
{
    double minimum = std::min(smallest, fovMax);
    const double span = fovMax - minimum;
    // Raises the minimum until whole steps of 1 lead to the maximum: 20.5 to 500 spans 479.5, so
    // the minimum becomes 500 - 479 = 21.
    if (span > 0.0 && std::fabs(span - std::round(span)) > wholeStepTolerance)
        minimum = fovMax - (std::ceil(span) - 1.0);
    return {minimum, fovMax, std::min(std::max(defaultFov, minimum), fovMax)};
}
