#include "platform/system/MeasNucleus.h"

#include <cstring>

namespace {

struct Nucleus
{
    const char* name;
    double larmorConstant_HzPerT;
};

// Gyromagnetic ratios / 2 pi.
constexpr Nucleus nuclei[MeasNucleus::count] = {
    {MeasNucleus::hydrogenName, MeasNucleus::hydrogenLarmorConstHz},
    {"2H", 6535900.0},
    {"3He", -32434100.0},
    {"7Li", 16546000.0},
    {"13C", 10707700.0},
    {"17O", -5772000.0},
    {"19F", 40052000.0},
    {"23Na", 11262000.0},
    {"31P", 17235000.0},
    {"129Xe", -11777000.0},
};

long indexOf(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (long i = 0; i < MeasNucleus::count; ++i) {
        if (std::strcmp(nuclei[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

MeasNucleus::MeasNucleus(const char* name) : m_lIndex(indexOf(name)) {}

double MeasNucleus::getLarmorConstHz() const
{
    return isValid() ? nuclei[m_lIndex].larmorConstant_HzPerT : 0.0;
}

double MeasNucleus::larmorConstHzInTable(const char* name)
{
    const long i = indexOf(name);
    return i >= 0 ? nuclei[i].larmorConstant_HzPerT : 0.0;
}

const char* MeasNucleus::nameAt(int i)
{
    return nuclei[i].name;
}

double MeasNucleus::larmorConstHzAt(int i)
{
    return nuclei[i].larmorConstant_HzPerT;
}
