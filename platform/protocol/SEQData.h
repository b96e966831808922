#pragma once
// What the framework hands the entry points besides protocol, limits and exports: the check mode of fSEQCheck and the
// feedback records of fSEQReceive.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

// The framework's check mode; the sequences do not use it.
enum class SEQCheckMode : int
{
    Normal = 0,
};

// One feedback record that arrives while the measurement runs: an identifier, the measurement time at which it came,
// and up to 32 numbers whose meaning the identifier gives (a slice position: position, normal, in-plane rotation).
// It lives in this header alone, so that the readers of feedback files need no library for it.
class SEQData
{
public:
    static constexpr std::size_t maxValues = 32;
    static constexpr std::size_t idSize = 32;

    SEQData() = default;

    // The identifier is cut to idSize - 1 characters.
    void setID(const char* id)
    {
        m_acID.fill('\0');
        if (id != nullptr) {
            std::memcpy(m_acID.data(), id, strnlen(id, idSize - 1));
        }
    }
    const char* getID() const { return m_acID.data(); }
    void setTime_us(long t) { m_lTime_us = t; }
    long getTime_us() const { return m_lTime_us; }
    // Stores at most maxValues numbers; returns false when some were dropped.
    bool setValues(const double* values, std::size_t count)
    {
        m_count = values != nullptr ? std::min(count, maxValues) : 0;
        std::copy(values, values + m_count, m_adValues.begin());
        return m_count == count;
    }
    std::size_t getCount() const { return m_count; }
    // Value i, 0 past the count.
    double getValue(std::size_t i) const { return i < m_count ? m_adValues[i] : 0.0; }

private:
    std::array<char, idSize> m_acID{};
    long m_lTime_us = 0;
    std::array<double, maxValues> m_adValues{};
    std::size_t m_count = 0;
};
