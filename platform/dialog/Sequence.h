#pragma once
// The host's sequence object: it prepares a protocol with the loaded sequence's fSEQPrep on behalf of the editor, the
// limit searches and the conflict solvers. A preparation runs under a context word that fSEQPrep reads from SeqLim;
// the word is set for the call and put back afterwards.

#include "platform/system/EntryPoints.h"
#include "platform/system/Status.h"

// Bits of the preparation context.
namespace prep_context {
constexpr unsigned long normal = 0;          // a plain preparation, the measurement time estimated
constexpr unsigned long binarySearch = 0x1;  // a trial of a limit search or a solver
constexpr unsigned long mayChangeProt = 0x2; // the preparation may correct the protocol
constexpr unsigned long timeEstimate = 0x8;  // the host computes the estimated measurement time
} // namespace prep_context

// What the last preparation worked on.
struct SEQ_BUFF
{
    MrProt* prot = nullptr;
    SeqLim* limits = nullptr;
    SeqExpo* expo = nullptr;

    SeqExpo* getSeqExpo() const { return expo; }
    SeqLim* getSeqLim() const { return limits; }
    MrProt* getProt() const { return prot; }
};

class Sequence
{
public:
    Sequence(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepareEntry);

    // fSEQPrep with the given context; the status as fSEQPrep answered it.
    Status prepare(MrProt* prot, unsigned long context);
    // fSEQPrep as a trial of a binary search: non-zero when it prepared (judged by severity).
    int prepareForBinarySearch(MrProt* prot);

    Status lastStatus() const { return m_lastStatus; }
    long preparations() const { return m_preparations; } // how many times fSEQPrep ran
    SEQ_BUFF* getSEQ_BUFF() { return &m_buffer; }
    SeqLim& limits() const { return *m_buffer.limits; }
    SeqExpo& expo() const { return *m_buffer.expo; }

private:
    entry_points::Prep m_prepare;
    SEQ_BUFF m_buffer;
    Status m_lastStatus = status::ok;
    long m_preparations = 0;
};
