/*
 * Resolves the conflicts that a changed option or velocity causes in the flow cine. For an option
 * the solver first fills the message with the new and the former choice, then, under triggering,
 * moves TR to its upper limit, and from the TR gained derives the TE bound for the framework's
 * standard solver. That order matters, since each step reads the protocol state the one before it
 * left behind.
 */
#include "src/dialog/FlowSolvers.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Units.h"

#include <algorithm>

using SelectionLink = MrUILinkSelection<unsigned>;

namespace {

constexpr unsigned long nearestValue = 1;
constexpr unsigned optionBits = 0xFFFF;

long optionNumber(unsigned option)
{
    // Only the low 16 bits of an option go into the message; higher bits are dropped.
    return static_cast<long>(option & optionBits);
}

// Entry 0: the option now and before, each with its text, and the parameter's label and unit.
void describeSelectionChange(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    setSolveNumber(message, 0, solve_record::label,
                   link->labelId(&solveSlot(message, 0, solve_record::labelArg), index));
    // The new option must be read and formatted before recallMemory below, after which the link
    // shows the former state.
    const unsigned now = link->value(index);
    setSolveNumber(message, 0, solve_record::newKind, optionNumber(now));
    link->format(now, &solveSlot(message, 0, solve_record::newValue), index);
    setSolveNumber(message, 0, solve_record::unit, link->unitId(&solveSlot(message, 0, solve_record::unitArg), index));

    MrProt present;
    // The edited state is set aside, the former one recalled just long enough to read its option,
    // and the edited one put back. Without the second recall the solver would go on with the
    // former protocol.
    void* stored = link->storeInMemory(&present, index);
    link->recallMemory(memory, orig, index);
    const unsigned before = link->value(index);
    setSolveNumber(message, 0, solve_record::oldKind, optionNumber(before));
    link->format(before, &solveSlot(message, 0, solve_record::oldValue), index);
    link->recallMemory(stored, &present, index);
    link->clearMemory(stored);
}

// TR through its own set-value handler, so that the walk to the nearest value keeps to the limits that TR offers now
// (those of the heart phase) rather than to the declared ones.
double setTR(MrUILinkLimited<double>* tr, double value_ms, long index)
{
    return tr->value(value_ms, index);
}

// Under triggering TR goes to the longest allowed value first.
void moveTRToItsLongest(SelectionLink* link)
{
    // The limit is in us while the link works in ms. Only the first TR is moved.
    double tr_ms = link->seqLimits().getTR()[0].maximum() * units::ms_per_us;
    (void)fUICSetWithinLimits(link, tr_ms, "tr", nearestValue, 0, setTR);
}

} // namespace

long flowSelectionTEMost(const MrProt& edited, const MrProt& orig)
{
    const long encodings = std::max(1L, orig.flow().count + 1);
    // Each factor is at least 1, so the division below cannot be by zero.
    const long echoes = encodings * std::max(1L, orig.segments()) * std::max(1L, orig.phases());
    // A flow count of 1, 4 segments and 10 phases make 2 * 4 * 10 = 80 echoes; a TR gain of 8000
    // us then adds 100 us to the former TE. The integer division drops any remainder.
    return (edited.tr()[0] - orig.tr()[0]) / echoes + orig.te()[0];
}

unsigned fBSolveFlowSelectionConflict(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                      long index)
{
    if (message != nullptr)
        describeSelectionChange(link, message, memory, orig, index);
    if (link->prot().physiology().method1 == SEQ::METHOD_TRIGGERING && orig != nullptr) {
        moveTRToItsLongest(link);
        // Must follow the TR move, because the bound comes from the TR now in the edited protocol.
        const long teMost = flowSelectionTEMost(link->prot(), *orig);
        return fUICStandardSolveHandler(link, message, orig, nullptr, nullptr, nullptr, 0, &teMost);
    }
    return fUICStandardSolveHandler(link, message, orig, nullptr, nullptr, nullptr, 0, nullptr);
}

unsigned fBSolveLongParamConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                  long index)
{
    return fUICSolveLongParamConflict(link, message, memory, orig, index, nullptr, nullptr, nullptr);
}

const FlowEncodingSolvers flowEncodingSolvers{fBSolveFlowSelectionConflict, fBSolveLongParamConflict};
