#pragma once
// The nuclei the system can measure, by name ("1H", "13C", ...), with their Larmor constants.

#include <cstddef>
#include <cstring>

class MeasNucleus
{
public:
    static constexpr int count = 10;
    // Protons: the first entry of the table, and the nucleus nearly every protocol measures.
    static constexpr const char* hydrogenName = "1H";
    static constexpr double hydrogenLarmorConstHz = 42577478.5;

    // An unknown name gives an invalid nucleus: index -1, Larmor constant 0.
    explicit MeasNucleus(const char* name = "1H");

    bool isValid() const { return m_lIndex >= 0; }
    long getIndex() const { return m_lIndex; }
    double getLarmorConstHz() const; // Hz/T, signed
    double getLarmorConstMHz() const { return getLarmorConstHz() * 1e-6; }

    // The Larmor constant of the nucleus of that name, as getLarmorConstHz of a nucleus made from it (0 for an unknown
    // name), without making one. The events ask for it several times a repetition: protons are recognised inline,
    // only other names are looked up in the table.
    static double larmorConstHzOf(const char* name)
    {
        return name != nullptr && std::strcmp(name, hydrogenName) == 0 ? hydrogenLarmorConstHz
                                                                       : larmorConstHzInTable(name);
    }
    static double larmorConstMHzOf(const char* name) { return larmorConstHzOf(name) * 1e-6; }

    // Entry i of the table (0 <= i < count).
    static const char* nameAt(int i);
    static double larmorConstHzAt(int i);

private:
    static double larmorConstHzInTable(const char* name);

    long m_lIndex;
};
