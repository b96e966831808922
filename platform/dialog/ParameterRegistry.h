#pragma once
// The parameters of one sequence's limits: the links by tag, with the protocol they edit and the sequence object
// that prepares it. One registry serves one SeqLim; the link finders reach it through the SeqLim they are given.

#include "platform/dialog/Sequence.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ParameterBinding;

// A tag as the operator or a sequence writes it: "te.2" is element 2 of "te"; "te" alone is element 0.
struct ParsedTag
{
    std::string base;
    long element = -1; // -1 when no element was written
    bool valid = true;
};
ParsedTag parseTag(const std::string& tag);

// The trial callbacks the sequence handed to fStdImagingInitPost.
struct TrialCallbacks
{
    TryProtFunction tryProt = nullptr;
    CalcTEMinFunction calcTEMin = nullptr;
    FillTimesFunction fillTimes = nullptr;
};

class ParameterRegistry
{
public:
    // Installs the stock links for limits and makes them findable through it.
    ParameterRegistry(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepare);
    ~ParameterRegistry();
    ParameterRegistry(const ParameterRegistry&) = delete;
    ParameterRegistry& operator=(const ParameterRegistry&) = delete;

    static ParameterRegistry* of(const SeqLim* limits);

    MrUILinkBase* find(const std::string& baseTag) const;
    MrUILinkBase* create(const std::string& tag, long position, LinkKind kind);
    const std::vector<std::unique_ptr<MrUILinkBase>>& links() const { return m_links; }

    void edit(MrProt& prot) { m_prot = &prot; }
    bool hasProtocol() const { return m_prot != nullptr; }
    MrProt& prot() const;
    SeqLim& limits() const { return m_limits; }
    Sequence& sequence() { return m_sequence; }
    TrialCallbacks& callbacks() { return m_callbacks; }

    // The trial every solver and tryProt use: the callback the sequence gave, else a binary-search preparation.
    // alTEMin (maxContrastsInTrial entries) is zeroed and receives the minimum TEs the trial reports (0: none).
    bool trial(MrProt& prot, TryProtFunction tryProt, long* alTEMin);

private:
    void installStockLinks();
    MrUILinkBase* add(std::unique_ptr<MrUILinkBase> link);

    SeqLim& m_limits;
    Sequence m_sequence;
    MrProt* m_prot = nullptr;
    TrialCallbacks m_callbacks;
    std::vector<std::unique_ptr<MrUILinkBase>> m_links;
    // The links by tag: the editor finds a link for every tag it reads, hundreds of times an edit.
    std::unordered_map<std::string, MrUILinkBase*> m_byTag;
};

// The stock handlers of a link bound to its protocol field.
void installStockHandlers(MrUILinkBase& link);

// The limits the sequence declared for a link (SeqLim's, or the fixed range of its binding), whatever handler the
// link carries now; false for a link without a binding or a declared limit.
template <class T> bool declaredLimits(MrUILinkLimited<T>& link, mrstd::vector<MrLimit<T>>& limits, long index);

// The framework's solve handler of each kind of link, with the trial callbacks handed to fStdImagingInitPost.
MrUILinkLimited<long>::PFctSolve standardSolveFor(MrUILinkLimited<long>*);
MrUILinkLimited<double>::PFctSolve standardSolveFor(MrUILinkLimited<double>*);
MrUILinkSelection<unsigned>::PFctSolve standardSolveFor(MrUILinkSelection<unsigned>*);
MrUILinkSelection<bool>::PFctSolve standardSolveFor(MrUILinkSelection<bool>*);
MrUILinkString::PFctSolve standardSolveFor(MrUILinkString*);
