#pragma once
// The last answers of a pure search, keyed by its inputs bit for bit: a question asked again gets the answer computed
// before, exactly as the search would give it. The editor's trial preparations ask the gradient solvers the same
// questions over and over while it tries values that their lobes do not depend on. Fixed capacity, nothing allocated;
// the oldest answer makes way for a new one.

#include <array>
#include <cstddef>
#include <cstring>

template <std::size_t KeySize, class Answer, std::size_t Capacity> class RecentResults
{
public:
    // The inputs as numbers; longs and flags go in exactly (times on the raster are far below 2^53).
    using Key = std::array<double, KeySize>;

    // The answer remembered for exactly these inputs, else search() asked and its answer remembered.
    template <class Search> Answer answer(const Key& key, Search search)
    {
        if (const Answer* known = find(key))
            return *known;
        const Answer found = search();
        remember(key, found);
        return found;
    }

private:
    const Answer* find(const Key& key) const
    {
        for (std::size_t i = 0; i < m_used; ++i)
            if (std::memcmp(m_entries[i].key.data(), key.data(), sizeof(Key)) == 0)
                return &m_entries[i].answer;
        return nullptr;
    }

    void remember(const Key& key, const Answer& answer)
    {
        m_entries[m_next] = Entry{key, answer};
        m_next = (m_next + 1) % Capacity;
        if (m_used < Capacity)
            ++m_used;
    }

    struct Entry
    {
        Key key{};
        Answer answer{};
    };
    std::array<Entry, Capacity> m_entries{};
    std::size_t m_used = 0;
    std::size_t m_next = 0;
};
