#pragma once
// The record in which a solve handler tells the operator what it changed. It is an array of entries of twenty slots;
// entry 0 describes the parameter the operator changed, each further entry one parameter that the solver changed or
// proposes to change. A slot holds a text id, a number or a text pointer. The record is zeroed before a solver runs;
// an entry whose label slot is 0 ends the list.

#include <cstdint>

namespace solve_record {
constexpr long entries = 10;
constexpr long slotsPerEntry = 20;
constexpr long size = entries * slotsPerEntry;

// Slots of an entry.
constexpr long label = 0;    // text id of the parameter
constexpr long labelArg = 1; // its argument
constexpr long oldKind = 4;  // text id of the value before (kind 121: a number in oldValue)
constexpr long oldValue = 5;
constexpr long newKind = 10; // text id of the value after (kind 121: a number in newValue)
constexpr long newValue = 11;
constexpr long unit = 16; // unit id (1 for a proposal without a unit)
constexpr long unitArg = 17;
constexpr long marker = 19; // 10 while a proposal is open, 0 on the entry whose change made the protocol prepare

constexpr long numberKind = 121;  // the value slot holds a number
constexpr long decimalKind = 127; // the value slot points to a decimal: integer part, separator, decimals, fraction
constexpr long openProposal = 10;
constexpr long closedProposal = 0;
constexpr long proposalUnit = 1;
} // namespace solve_record

// Slot access with the numbers stored in pointer-sized slots.
inline char*& solveSlot(char** record, long entry, long slot)
{
    return record[entry * solve_record::slotsPerEntry + slot];
}
inline void setSolveNumber(char** record, long entry, long slot, long value)
{
    solveSlot(record, entry, slot) = reinterpret_cast<char*>(static_cast<std::intptr_t>(value));
}
inline long solveNumber(char** record, long entry, long slot)
{
    return static_cast<long>(reinterpret_cast<std::intptr_t>(solveSlot(record, entry, slot)));
}

// Writes a proposal entry: (label; old text id with number; new text id with number; unit 1; marker open).
void fUICWriteProposal(char** record, long entry, long label, long oldKind, long oldValue, long newKind, long newValue);
// The number of entries in use: entry 0 and those after it up to the first with label 0.
long fUICCountEntries(char** record);
