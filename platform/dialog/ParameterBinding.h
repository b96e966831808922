#pragma once
// How each dialog tag is bound to its protocol field and its declared limit: the table behind the stock handlers.
// Values cross the binding in the protocol's units (µs, mm, Hz/pixel, the SEQ numbers of options, 0/1 for switches);
// the link shows them in the editor's units, the protocol's times scaled to ms.

#include "platform/dialog/UILink.h"

#include <cstddef>
#include <string>
#include <vector>

// One option of a selection: the dialog's option id, the protocol's number for it and its readable name.
struct OptionName
{
    unsigned id;
    long value;
    const char* name;
};

struct ParameterBinding
{
    const char* tag;
    LinkKind kind;
    const char* limitTag; // the tag under which SeqLim keeps the limit; null when the parameter has no declared limit
    long elements;        // 0 for a plain parameter, else the length of the protocol's array
    double scale;         // editor unit per protocol unit (0.001 for µs shown in ms)
    // Own accessors where the protocol's binding of limitTag does not serve; null takes that binding's.
    double (*get)(const MrProt& prot, const SeqLim& limits, long index);
    void (*set)(MrProt& prot, const SeqLim& limits, long index, double value);
    const OptionName* options; // selections: the option table; without one the ids are the protocol's numbers
    std::size_t optionCount;
    // The protocol numbers of the options the sequence declared, in declaration order (first = default); null reads
    // the option list of limitTag.
    void (*declaredOptions)(const SeqLim& limits, long index, std::vector<long>& values);
    // A fixed range for parameters without a declared limit: first, last, step in the protocol's unit (step 0: none).
    double fixedFirst, fixedLast, fixedStep;
    const char* label;
    const char* unit;
    bool needsSignal = false; // a setting of the first physiological signal, shown only while one is selected
    // Shown while this answers true, whatever the sequence declared: a setting of the protocol's own (its coil
    // elements, the transmitter) rather than of the sequence. Null: shown when declared.
    bool (*shownWhen)(const MrProt& prot, long index) = nullptr;
    // Hidden while this answers true: a setting that only one mode of another parameter uses, and that the protocol's
    // rules set aside in the others (the reference lines of parallel acquisition, 0 while it is off).
    bool (*hiddenWhen)(const MrProt& prot) = nullptr;

    // The value in the protocol's units, and its write followed by the values that depend on it.
    double read(const MrProt& prot, const SeqLim& limits, long index) const;
    void write(MrProt& prot, const SeqLim& limits, long index, double value) const;
    // The write alone, past every rule that keeps the protocol consistent.
    void writeOnly(MrProt& prot, const SeqLim& limits, long index, double value) const;

    bool hasOptionNames() const { return optionCount > 0; }
    // The protocol number of an option id and back; false for an id or number the table does not know.
    bool valueOf(unsigned id, long& value) const;
    bool idOf(long value, unsigned& id) const;

    const OptionName* optionById(unsigned id) const;
    const OptionName* optionByValue(long value) const;
    const OptionName* optionByName(const std::string& name) const;
};

// Every bound parameter, in the order the editor lists them.
const std::vector<ParameterBinding>& parameterBindings();
const ParameterBinding* findParameterBinding(const std::string& tag);
