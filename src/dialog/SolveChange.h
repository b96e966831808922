#pragma once
// Entry 0 of a solve record: the parameter the operator changed, with its value before the change and now (host
// build only).

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"

// memory and orig give the value before the change, as the solver received them; the link holds the value now.
inline void describeChange(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index)
{
    if (message == nullptr)
        return;
    char* arg[solve_record::slotsPerEntry] = {};
    setSolveNumber(message, 0, solve_record::label, link->labelId(arg, index));
    solveSlot(message, 0, solve_record::labelArg) = arg[0];
    const double now = link->numericValue(index);
    void* current = link->storeInMemory(nullptr, index);
    link->recallMemory(memory, orig, index);
    const double before = link->numericValue(index);
    link->recallMemory(current, nullptr, index);
    link->clearMemory(current);
    setSolveNumber(message, 0, solve_record::oldKind, solve_record::numberKind);
    setSolveNumber(message, 0, solve_record::oldValue, static_cast<long>(before));
    setSolveNumber(message, 0, solve_record::newKind, solve_record::numberKind);
    setSolveNumber(message, 0, solve_record::newValue, static_cast<long>(now));
    char* unitArg[solve_record::slotsPerEntry] = {};
    setSolveNumber(message, 0, solve_record::unit, link->unitId(unitArg, index));
    solveSlot(message, 0, solve_record::unitArg) = unitArg[0];
}
