#pragma once
// The building blocks of a sequence that are prepared together and whose energy counts for the whole measurement.
// Blocks join when they are constructed with the list or through addToSBBList, and leave when they are destroyed.

#include "platform/system/Status.h"

#include <array>
#include <cstddef>

class MrProt;
class SeqLim;
class SeqExpo;
class SeqBuildBlock;

class SBBList
{
public:
    static constexpr std::size_t capacity = 64;

    SBBList() = default;
    SBBList(const SBBList&) = delete;
    SBBList& operator=(const SBBList&) = delete;
    ~SBBList();

    // Prepares every member in the order of joining and gives the measurement's energy (Ws): the sum over the members
    // of energy per request x requests per measurement x (repetitions + 1). The first member that fails stops it; the
    // list then holds that member's status and getpSBBLastPrep names it.
    bool prepSBBAll(MrProt* prot, SeqLim* lim, SeqExpo* expo, double* energy_Ws);

    // The member prepared last (the failing one after a failure), null before the first preparation.
    SeqBuildBlock* getpSBBLastPrep() const { return m_pSBBLastPrep; }
    Status getNLSStatus() const { return m_NLSStatus; }

    std::size_t size() const { return m_lCount; }
    SeqBuildBlock* at(std::size_t index) const { return index < m_lCount ? m_apMembers[index] : nullptr; }
    bool contains(const SeqBuildBlock* block) const;

    // Joining twice changes nothing; a full list refuses with a failure status.
    bool add(SeqBuildBlock* block);
    void remove(SeqBuildBlock* block);

    // Counts every change of membership of any list, destruction included: a value that a block saw before tells it
    // that no list has changed since.
    static unsigned long long membershipRevision() { return s_ullMembershipRevision; }

private:
    static unsigned long long s_ullMembershipRevision;

    std::array<SeqBuildBlock*, capacity> m_apMembers{};
    std::size_t m_lCount = 0;
    SeqBuildBlock* m_pSBBLastPrep = nullptr;
    Status m_NLSStatus = status::ok;
};
