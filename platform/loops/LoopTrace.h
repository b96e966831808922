#pragma once
// The loop's debug traces. Each kind has a gate, a set of bits of the sequence's debug word (SeqLim::getSeqDebugMode);
// nothing is written while a limit search tries out protocols, whatever the word holds.
//
//     if (looptrace::isOpen(pLim, looptrace::values))
//         looptrace::write(traceDebug, "%s:m_LoopsOuter            = %d\n", name, loops);

#include "platform/protocol/SeqLim.h"
#include "platform/system/TraceSink.h"

namespace looptrace {

constexpr unsigned long levelEntry = 0x100001; // a level or a calculation starts
constexpr unsigned long levelExit = 0x100002;  // and ends
constexpr unsigned long values = 0x100004;     // the counts and times it works with
constexpr unsigned long structure = 0x100010;  // the drawing of the nest
constexpr unsigned long steps = 0x100020;      // fills, loop sizes, conflicts and the calls it makes
constexpr unsigned long errors = 0;            // written whatever the debug word holds, but not in a binary search

// Inline: the loop asks at every level and kernel call, and almost always the answer is no.
inline bool isOpen(const SeqLim* pLim, unsigned long gate)
{
    return pLim != nullptr && (pLim->getSeqDebugMode() & gate) == gate && !pLim->isContextPrepForBinarySearch();
}

void write(TraceSeverity severity, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// "<name>: running  -----------..." (gate levelEntry) and "<name>: finished -----------..." (gate levelExit).
void traceLevelLine(const char* name, const char* what);
inline void traceRunning(const SeqLim* pLim, const char* name)
{
    if (isOpen(pLim, levelEntry))
        traceLevelLine(name, "running");
}
inline void traceFinished(const SeqLim* pLim, const char* name)
{
    if (isOpen(pLim, levelExit))
        traceLevelLine(name, "finished");
}

// The running line when the object is made and the finished line when it goes, however the level is left.
class LevelTrace
{
public:
    LevelTrace(const SeqLim* pLim, const char* name, bool bTraceExit = true)
        : m_pLim(pLim), m_name(name), m_bTraceExit(bTraceExit)
    {
        traceRunning(m_pLim, m_name);
    }
    ~LevelTrace()
    {
        if (m_bTraceExit)
            traceFinished(m_pLim, m_name);
    }
    LevelTrace(const LevelTrace&) = delete;
    LevelTrace& operator=(const LevelTrace&) = delete;

private:
    const SeqLim* m_pLim;
    const char* m_name;
    bool m_bTraceExit;
};

// The drawing of the nest: every level opens a branch with its name and length and closes it with a bar; the events of
// a level hang from its branch. Each level, closing and event is drawn once a run, on its first pass:
//
//     SeqLoop::RunInnerLoops: +-- outer slices (1)
//     SeqLoop::RunInnerLoops: |  +-- Hadamard (1)
//     SeqLoop::RunInnerLoops: |  |  Kernel
//     SeqLoop::RunInnerLoops: |  +-------------------------------------------------- Hadamard
//     SeqLoop::RunInnerLoops: +----------------------------------------------------- loop outer
class LoopDrawing
{
public:
    static constexpr int maxWidth = 60; // characters of a drawn line
    static constexpr int maxItems = 40; // names drawn in one run

    void reset();
    // The depth is kept on every pass; only an open gate draws.
    void start(const SeqLim* pLim, const char* function, const char* level, long length)
    {
        const int depth = m_depth++;
        if (isOpen(pLim, structure))
            drawStart(function, level, length, depth);
    }
    void end(const SeqLim* pLim, const char* function, const char* closing)
    {
        if (m_depth > 0)
            --m_depth;
        if (isOpen(pLim, structure))
            drawEnd(function, closing);
    }
    void event(const SeqLim* pLim, const char* function, const char* name)
    {
        if (isOpen(pLim, structure))
            drawEvent(function, name);
    }

private:
    enum class Kind
    {
        Start,
        End,
        Event,
    };
    void drawStart(const char* function, const char* level, long length, int depth);
    void drawEnd(const char* function, const char* closing);
    void drawEvent(const char* function, const char* name);
    bool firstPass(Kind kind, const char* name);
    int prefix(char (&line)[maxWidth + 1], int depth) const;

    int m_depth = 0;
    int m_items = 0;
    Kind m_kinds[maxItems] = {};
    const char* m_names[maxItems] = {};
};

} // namespace looptrace

// The names under which a loop class traces. A derived loop hands its own; an echo level is drawn only when named.
struct SeqLoopTraceNames
{
    const char* innerLoops = "SeqLoop::RunInnerLoops";
    const char* fillTimes = "SeqLoop::TrTiFillTimes";
    const char* measurementTime = "SeqLoop::calcMeasurementTimeUsec";
    const char* echoLevel = nullptr;
    const char* echoLevelEnd = nullptr;
};
