/*
 * Formats the loops' trace lines and hands them to the block trace; the gates are tested by the
 * callers, not here. The drawing functions share a nesting depth, which start and end in the
 * header keep, and a list of the items already drawn. Each asks firstPass before it formats
 * anything, so a repeated pass costs only a search by name. A reset empties the list and lets the
 * next run draw again.
 */
#include "platform/loops/LoopTrace.h"

#include "platform/system/BlockTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace looptrace {

void write(TraceSeverity severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    blockTraceList(severity, format, args);
    va_end(args);
}

void traceLevelLine(const char* name, const char* what)
{
    write(traceInfo, "%s: %-8s -----------------------------------------", name, what);
}

// ---- the drawing of the nest --------------------------------------------------------------------------------------

namespace {
constexpr const char* branch = "|  ";
constexpr int branchWidth = 3;
} // namespace

void LoopDrawing::reset()
{
    m_depth = 0;
    m_items = 0;
}

bool LoopDrawing::firstPass(Kind kind, const char* name)
{
    for (int i = 0; i < m_items; ++i)
        if (m_kinds[i] == kind && std::strcmp(m_names[i], name) == 0)
            return false;
    // A full list refuses new names: the 41st distinct item is left out instead of being drawn on
    // every pass.
    if (m_items == maxItems)
        return false;
    m_kinds[m_items] = kind;
    // Only the pointer is kept, so the name must outlive the run, as a string literal does.
    m_names[m_items] = name;
    ++m_items;
    return true;
}

// The branches of the enclosing levels, as far as the width allows.
int LoopDrawing::prefix(char (&line)[maxWidth + 1], int depth) const
{
    int length = 0;
    // At most 20 branches of 3 characters fit into 60; at that depth snprintf has one byte left
    // and adds no text.
    for (int d = 0; d < depth && length + branchWidth <= maxWidth; ++d, length += branchWidth)
        std::memcpy(line + length, branch, branchWidth);
    line[length] = '\0';
    return length;
}

void LoopDrawing::drawStart(const char* function, const char* level, long length, int depth)
{
    if (!firstPass(Kind::Start, level))
        return;
    char line[maxWidth + 1];
    const int used = prefix(line, depth);
    std::snprintf(line + used, sizeof(line) - static_cast<std::size_t>(used), "+--");
    write(traceInfo, "%s: %s %s (%ld)\n", function, line, level, length);
}

// The closing bar runs to the full width, then the level's closing name.
void LoopDrawing::drawEnd(const char* function, const char* closing)
{
    if (!firstPass(Kind::End, closing))
        return;
    char line[maxWidth + 1];
    int used = prefix(line, m_depth);
    if (used < maxWidth)
        line[used++] = '+';
    const int name = static_cast<int>(std::strlen(closing)) + 1;
    // Leaves room for a space and the name: "Hadamard" takes 9, so the dashes stop at column 51
    // and the line ends at 60.
    while (used < maxWidth - name)
        line[used++] = '-';
    std::snprintf(line + used, sizeof(line) - static_cast<std::size_t>(used), " %s", closing);
    write(traceInfo, "%s: %s \n", function, line);
}

void LoopDrawing::drawEvent(const char* function, const char* name)
{
    if (!firstPass(Kind::Event, name))
        return;
    char line[maxWidth + 1];
    const int used = prefix(line, m_depth);
    std::snprintf(line + used, sizeof(line) - static_cast<std::size_t>(used), "%s", name);
    write(traceInfo, "%s: %s \n", function, line);
}

} // namespace looptrace
