/*
 * Fills and counts entries of the solve record. The count ends at the first label slot holding 0,
 * so a proposal needs a non-zero label and the next free entry, or it stays uncounted.
 */
#include "platform/dialog/SolveRecord.h"

void fUICWriteProposal(char** record, long entry, long label, long oldKind, long oldValue, long newKind, long newValue)
{
    // Entry 0 belongs to the operator's own parameter, and entry 10 would lie past the record.
    if (!record || entry <= 0 || entry >= solve_record::entries)
        return;
    setSolveNumber(record, entry, solve_record::label, label);
    setSolveNumber(record, entry, solve_record::oldKind, oldKind);
    setSolveNumber(record, entry, solve_record::oldValue, oldValue);
    setSolveNumber(record, entry, solve_record::newKind, newKind);
    setSolveNumber(record, entry, solve_record::newValue, newValue);
    setSolveNumber(record, entry, solve_record::unit, solve_record::proposalUnit);
    setSolveNumber(record, entry, solve_record::marker, solve_record::openProposal);
}

long fUICCountEntries(char** record)
{
    if (!record)
        return 0;
    long count = 1;
    while (count < solve_record::entries && solveNumber(record, count, solve_record::label) != 0)
        ++count;
    return count;
}
